// TMainForm: the video caption window. It is made once, hidden, and shown from the View menu;
// it copies the sign mimic after every roll step while it is visible, and what is typed in it
// (or replayed by its auto captioning) reaches the caption grid as the grid's own keys do.
#include "app/MainForm.h"

#include "editor/ui/CaptionGrid.h"
#include "media/ui/videocap.h"
#include "show/Session.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScopeGuard>

void TMainForm::ConnectVideoCaption() {
    const bool realTimers = dynamic_cast<const TSystemClock*>(&FSession.Clock()) != nullptr;
    // A top-level window of its own (it may stand full screen on another monitor), deleted with
    // the main window; an open video window does not keep the program running.
    FVideoCaption = new TVideoCaption(FSession.Clock(), realTimers, nullptr);
    FVideoCaption->setAttribute(Qt::WA_QuitOnClose, false);
    FVideoCaption->SelectedGridRow = [this] { return FSession.Script().CurrentRow(); };
    FVideoCaption->SelectGridRow = [this](int row) {
        if (row < 1 || row >= FSession.Script().RowCount()) return false;
        CaptionGrid->SelectScriptCell(FSession.Script().CurrentCol(), row);
        return true;
    };
    FVideoCaption->DeliverKeyToGrid = [this](Qt::Key key, Qt::KeyboardModifiers modifiers, bool replayed) {
        DeliverKeyToCaptionGrid(key, modifiers, replayed);
    };
    FVideoCaption->OpenScript = [this] { Open1Click(); };
    FVideoCaption->AskOpenFile = [this](const QString& title, const QString& filter) {
        TFileDialogSpec spec;
        spec.Title = title;
        spec.Filter = filter;
        return FPrompts->GetOpenFileName(FVideoCaption, spec);
    };
    FVideoCaption->AskSaveFile = [this](const QString& title, const QString& filter, const QString& suffix) {
        TFileDialogSpec spec;
        spec.Title = title;
        spec.Filter = filter;
        spec.DefaultSuffix = suffix;
        return FPrompts->GetSaveFileName(FVideoCaption, spec);
    };
    // Media messages do not take the keyboard from the show.
    FVideoCaption->ShowMessage = [this](const QString& text) {
        FPrompts->ShowNonBlockingMessage(FVideoCaption, text);
    };

    // The session may outlive this window: the hook only holds a guarded pointer.
    FSession.Mimic().SetRolledHook([window = QPointer<TVideoCaption>(FVideoCaption)](const QImage& sign) {
        if (window && window->isVisible()) window->CopySignImage(sign);
    });

    ShowVideoCaption1 = MakeAvailable(View1, QStringLiteral("Show Video Caption"));
    connect(ShowVideoCaption1, &QAction::triggered, this, &TMainForm::ShowVideoCaption1Click);
}

void TMainForm::ShowVideoCaption1Click() {
    LogFileAdd(QStringLiteral("ShowVideoCaption1Click"));
    FVideoCaption->show();
    FVideoCaption->raise();
    FVideoCaption->activateWindow();
}

void TMainForm::DeliverKeyToCaptionGrid(Qt::Key key, Qt::KeyboardModifiers modifiers, bool automatic) {
    if (automatic) ++FCueDepth;
    const auto done = qScopeGuard([this, automatic] {
        if (automatic) --FCueDepth;
    });
    // The window's key rules first, as for a key typed in the grid; the grid gets what they
    // pass on, without a second look by the window.
    if (!FormKeyDown(CaptionGrid, key, modifiers)) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        FKeySeen = true;
        QCoreApplication::sendEvent(CaptionGrid, &press);
        FKeySeen = false;
    }
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(CaptionGrid, &release);
}
