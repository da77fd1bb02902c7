#pragma once
// The audience viewer's server on a thread of its own. Hundreds of viewers cost hundreds of
// socket writes per caption: done on the window's thread they would hold up the other outputs
// and the show by tens of milliseconds on a busy PC. The host hands each message set over as a
// queued call (no locks: the server's state is touched only on its thread) and keeps a copy of
// the figures the window shows, updated by the server.

#include "outputs/viewer/ViewerServer.h"
#include "support/Clock.h"

#include <QHostAddress>
#include <QObject>
#include <QThread>

#include <atomic>

class TViewerHost : public QObject {
    Q_OBJECT
public:
    explicit TViewerHost(QObject* parent = nullptr);
    ~TViewerHost() override;

    // As TViewerServer::Start and Stop; they wait for the server's thread (listening is quick).
    bool Start(const QHostAddress& address, quint16 port, int maxViewers, QString* error = nullptr);
    void Stop();
    // Handed over to the server's thread; they return at once.
    void SetLanguages(const QStringList& headers);
    void SendToViewers(const TOutputMessageSet& tx);

    bool IsRunning() const { return FPort.load() != 0; }
    quint16 Port() const { return FPort.load(); }
    QHostAddress Address() const { return FAddress; }
    int MaxViewers() const { return FMaxViewers; }
    int ViewerCount() const { return FViewers.load(); }
    quint64 DroppedCount() const { return FDropped.load(); }
    quint64 RefusedCount() const { return FRefused.load(); }
    QStringList ViewerUrls() const { return TViewerServer::UrlsFor(FAddress, Port()); }

signals:
    void StateChanged();
    void ViewersChanged();

private:
    QThread FThread;
    TSystemClock FClock;
    TViewerServer* FServer;
    QHostAddress FAddress;
    int FMaxViewers = TViewerServer::kDefaultMaxViewers;
    std::atomic<quint16> FPort{0};
    std::atomic<int> FViewers{0};
    std::atomic<quint64> FDropped{0};
    std::atomic<quint64> FRefused{0};
};
