/*
 * Wraps a TViewerServer that lives on its own QThread: the constructor moves the server there and
 * mirrors its figures into atomics each time it signals, Start and Stop run on that thread and
 * block until they are done, and SetLanguages and SendToViewers are queued and return at once. The
 * destructor deletes the server on its own thread before ending that thread.
 */
#include "outputs/viewer/ViewerHost.h"


TViewerHost::TViewerHost(QObject* parent) : QObject(parent), FServer(new TViewerServer(FClock)) {
    FThread.setObjectName(QStringLiteral("Viewer server"));
    FServer->moveToThread(&FThread);
    // These run on the server's thread, where its figures may be read.
    connect(FServer, &TViewerServer::ViewersChanged, FServer, [this] {
        FViewers.store(FServer->ViewerCount());
        FDropped.store(FServer->DroppedCount());
        FRefused.store(FServer->RefusedCount());
        emit ViewersChanged();
    });
    connect(FServer, &TViewerServer::StateChanged, FServer, [this] {
        FPort.store(FServer->Port());
        emit StateChanged();
    });
    FThread.start();
}

TViewerHost::~TViewerHost() {
    // The delete must run before quit: once the thread's event loop has ended, nothing could run
    // the queued delete.
    QMetaObject::invokeMethod(FServer, [this] { delete FServer; }, Qt::BlockingQueuedConnection);
    FThread.quit();
    FThread.wait();
}

bool TViewerHost::Start(const QHostAddress& address, quint16 port, int maxViewers, QString* error) {
    bool ok = false;
    QString why;
    // The by-reference captures of ok and why stay valid because the blocking call waits for the
    // lambda to finish.
    QMetaObject::invokeMethod(
        FServer, [&] { Guarded([&] { ok = FServer->Start(address, port, maxViewers, &why); }); },
        Qt::BlockingQueuedConnection);
    if (ok) {
        FAddress = address;
        // Kept on the caller's thread for Address and MaxViewers, clamped as the server clamps it.
        FMaxViewers = qMax(1, maxViewers);
    } else if (error) {
        *error = why;
    }
    return ok;
}

void TViewerHost::Stop() {
    QMetaObject::invokeMethod(FServer, [this] { Guarded([this] { FServer->Stop(); }); },
                              Qt::BlockingQueuedConnection);
}

void TViewerHost::SetLanguages(const QStringList& headers) {
    // Headers is captured by value because the queued lambda runs after this call has returned.
    QMetaObject::invokeMethod(FServer, [this, headers] { Guarded([&] { FServer->SetLanguages(headers); }); },
                              Qt::QueuedConnection);
}

void TViewerHost::SendToViewers(const TOutputMessageSet& tx) {
    // The mirrored port skips the queued call while nothing listens; the server checks again on
    // its own thread.
    if (!IsRunning()) return;
    QMetaObject::invokeMethod(FServer, [this, tx] { Guarded([&] { FServer->SendToViewers(tx); }); },
                              Qt::QueuedConnection);
}
