// TMainForm: the two text relays (StreamCast and the Jotwell notetaker), the update check, the
// help folder, the support page and the About box. The relays type into the quick-text box as
// the keyboard would, with the window's key preview off.
#include "app/MainForm.h"

#include "editor/ui/CaptionGrid.h"
#include "livetext/Jotwell.h"
#include "livetext/Streamcast.h"
#include "livetext/ui/Jotwell.h"
#include "livetext/ui/Streamcast.h"
#include "show/Session.h"
#include "support/HelpFiles.h"
#include "support/Updates.h"
#include "support/ui/About.h"
#include "support/ui/TechSupport.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QNetworkInformation>

namespace {
// False only when the system says for certain that there is no network connection.
bool SystemHasNetworkConnection() {
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return true;
    QNetworkInformation* info = QNetworkInformation::instance();
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}
} // namespace

void TMainForm::ConnectRelays() {
    ProgramFolder = ProgramFilesFolder(QCoreApplication::applicationDirPath());
    OpenFolder = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    // The quick-text box as the relays' keyboard.
    TRelayTarget target;
    target.SetKeyPreview = [this](bool on) { SetKeyPreview(on); };
    target.MoveCaretToEnd = [this] { QuickText->end(false); };
    target.TypeCharacter = [this](QChar ch) {
        // As the keyboard types at the caret: the box's change handler sends an overflowing
        // line. A typed CR (and TAB) is discarded, as the box discards them from the keyboard.
        if (ch == QChar(0x0D) || ch == QChar(0x09)) return;
        if (ch == QChar(0x08))
            QuickText->backspace();
        else
            QuickText->insert(QString(ch));
    };
    target.QuickTextKeyDown = [this](int key) {
        if (key == 13) {
            QuickTextEnter();
        } else if (key == 39) {
            LogFileAdd(QStringLiteral("QuickTextKeyDown"), QString::number(39));
            CaptionGrid->setFocus();
        }
    };

    FStreamCast = new TStreamCast(this);
    FStreamCast->SetTarget(target);
    FStreamCast->SetIsShowMode([this] { return ShowMode(); });
    FStreamCast->SetServiceUrl(FSession.Settings().StreamCastServiceURL);
    connect(FStreamCast, &TStreamCast::message, this,
            [this](const QString& text) { FPrompts->ShowNonBlockingMessage(this, text); });
    FStreamCastForm = new TStreamCastForm(*FStreamCast, this);
    connect(FStreamCastForm, &TStreamCastForm::serviceUrlChanged, this,
            [this](const QString& url) { FSession.Settings().StreamCastServiceURL = url; });
    connect(MakeAvailable(View1, QStringLiteral("Show StreamCast")), &QAction::triggered, this,
            &TMainForm::ShowStreamCast1Click);

    FJotwell = new TJotwell(this);
    FJotwell->SetTarget(target);
    FJotwellForm = new TJotwellForm(*FJotwell, this);
    connect(MakeAvailable(Communications1, QStringLiteral("Show Jotwell")), &QAction::triggered, this,
            &TMainForm::ShowJotwellClick);

    FUpdateCheck = new TUpdateCheck(this);
    TUpdateOptions& options = FUpdateCheck->Options();
    // This build's date: when the program file was made (its link time), as a UTC day.
    options.LocalBuildDate = QFileInfo(QCoreApplication::applicationFilePath()).lastModified().toUTC().date();
    options.DownloadFolder = QDir::tempPath();
    options.HasInternetConnection = SystemHasNetworkConnection;
    connect(FUpdateCheck, &TUpdateCheck::message, this,
            [this](const QString& text) { FPrompts->ShowNonBlockingMessage(this, text); });
    connect(FUpdateCheck, &TUpdateCheck::checkFinished, this,
            [this](int result, const QString& errorClass, const QString& errorMessage) {
                if (!FUpdateFromMenu) {
                    // At start-up only an available update shows, in the caption; failures are logged.
                    if (!errorClass.isEmpty())
                        LogFileAdd(QStringLiteral("UpdateAvailable"), TUpdateCheck::ErrorText(errorClass, errorMessage));
                    else if (result == 1)
                        setWindowTitle(QStringLiteral("**** UPDATE AVAILABLE ****"));
                    return;
                }
                if (!errorClass.isEmpty()) {
                    FPrompts->ShowNonBlockingMessage(this, TUpdateCheck::ErrorText(errorClass, errorMessage));
                } else if (result == 0) {
                    FPrompts->ShowNonBlockingMessage(this, TUpdateCheck::UpToDateMessage());
                } else if (result == 1) {
                    FPrompts->ShowNonBlockingMessage(
                        this, QStringLiteral("Downloading Update; it is checked against its published SHA-256 "
                                             "checksum and its folder opened when it has arrived."));
                    FUpdateCheck->DownloadUpdate();
                }
            });
    connect(FUpdateCheck, &TUpdateCheck::downloadFinished, this,
            [this](const QString& path, const QString& errorClass, const QString& errorMessage) {
                if (path.isEmpty()) {
                    FPrompts->ShowNonBlockingMessage(this, TUpdateCheck::ErrorText(errorClass, errorMessage));
                    return;
                }
                // The update is offered, not run: its folder opens for the operator to install it.
                OpenFolder(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
                FPrompts->ShowNonBlockingMessage(
                    this, QStringLiteral("The update has been downloaded and its SHA-256 checksum agrees: ") +
                              QDir::toNativeSeparators(path));
            });
    connect(MakeAvailable(Help1, QStringLiteral("Check for Updates")), &QAction::triggered, this,
            &TMainForm::CheckforUpdates1Click);
    connect(MakeAvailable(Help1, QStringLiteral("Launch Help")), &QAction::triggered, this,
            &TMainForm::LaunchHelp1Click);
    connect(MakeAvailable(Help1, QStringLiteral("Technical Support")), &QAction::triggered, this,
            &TMainForm::TechnicalSupport1Click);
    FAboutBox = new TAboutBox(this);
    connect(MakeAvailable(Help1, QStringLiteral("About")), &QAction::triggered, this, &TMainForm::About1Click);
}

void TMainForm::ShowStreamCast1Click() {
    LogFileAdd(QStringLiteral("ShowStreamCast1Click"));
    FStreamCastForm->show();
    FStreamCastForm->raise();
}

void TMainForm::ShowJotwellClick() {
    LogFileAdd(QStringLiteral("ShowJotwellClick"));
    FJotwellForm->show();
    FJotwellForm->raise();
}

void TMainForm::StartupUpdateCheck() {
    FUpdateCheck->Options().ServerUrl = FSession.Settings().UpdateServerURL;
    // Without an update server nothing is asked and nothing is looked up.
    if (!FUpdateCheck->Configured()) return;
    FUpdateFromMenu = false;
    FUpdateCheck->UpdateAvailable();
}

void TMainForm::CheckforUpdates1Click() {
    LogFileAdd(QStringLiteral("CheckforUpdates1Click"));
    FUpdateCheck->Options().ServerUrl = FSession.Settings().UpdateServerURL;
    if (!FUpdateCheck->Configured()) {
        FPrompts->ShowNonBlockingMessage(this, TUpdateCheck::NotConfiguredMessage());
        return;
    }
    if (FUpdateCheck->Busy()) return;
    FUpdateFromMenu = true;
    FUpdateCheck->UpdateAvailable();
}

void TMainForm::LaunchHelp1Click() {
    const QString folder = HelpFolderPath(ProgramFolder);
    LogFileAdd(QStringLiteral("LaunchHelp1Click"), folder);
    if (!OpenFolder(QUrl::fromLocalFile(folder)))
        LogFileAdd(QStringLiteral("LaunchHelp1Click"), QStringLiteral("the file manager did not open"));
}

void TMainForm::TechnicalSupport1Click() {
    LogFileAdd(QStringLiteral("TechnicalSupport1Click"));
    if (!FTechnicalSupport) FTechnicalSupport = new TTechnicalSupport(SupportPagePath(ProgramFolder), this);
    FTechnicalSupport->show();
    FTechnicalSupport->raise();
}

void TMainForm::About1Click() {
    LogFileAdd(QStringLiteral("About1Click"));
    FAboutBox->show();
    FAboutBox->raise();
}
