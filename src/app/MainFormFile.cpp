// TMainForm: the file commands (Open, Open backups, reopen, Insert Captions, Save, Save As),
// the timed backup and the log commands of the Help menu.
#include "app/MainForm.h"

#include "editor/ScriptCommands.h"
#include "editor/ui/CaptionGrid.h"
#include "show/Session.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
TFileDialogSpec OpenScriptSpec(const QString& title) {
    TFileDialogSpec spec;
    spec.Title = title;
    spec.Filter = QStringLiteral("VELANTIDE caption files (*.lvc)");
    return spec;
}

TFileDialogSpec SaveScriptSpec(const QString& fileName) {
    TFileDialogSpec spec;
    spec.Title = QStringLiteral("Save As");
    spec.Filter = QStringLiteral("Velantide File (*.lvc)");
    spec.FileName = fileName.isEmpty() ? QStringLiteral("Untitled.lvc") : fileName;
    spec.DefaultSuffix = QStringLiteral("lvc");
    return spec;
}
} // namespace

// Returns a callback that the document calls while reading. Byte counts are divided by 100 so they
// fit the bar's int range. For example, with size 1,000,000 and position 250,000 the maximum is
// 10000 and the value is 2500, which is 25 percent.
std::function<void(qint64, qint64)> TMainForm::LoadProgress() {
    return [this](qint64 position, qint64 size) {
        // Clamped to INT_MAX so a file bigger than about 200 GB still gives a valid maximum
        // instead of an overflowed int.
        const int maximum = static_cast<int>(std::min<qint64>(size / 100, INT_MAX));
        // Clamped to the maximum so a position reported past the size never puts the bar beyond
        // its end.
        const int value = static_cast<int>(std::min<qint64>(position / 100, maximum));
        if (LoadProgressBar->maximum() != maximum) LoadProgressBar->setMaximum(maximum);
        // An unchanged value skips both setValue and the repaint, so small steps within one
        // hundred bytes cost nothing.
        if (LoadProgressBar->value() == value) return;
        // Painted at once (no events run while the script is half read), once per percent.
        const auto percent = [maximum](int v) { return maximum > 0 ? qint64(v) * 100 / maximum : 0; };
        const bool paint = percent(value) != percent(LoadProgressBar->value());
        LoadProgressBar->setValue(value);
        if (paint) LoadProgressBar->repaint();
    };
}

// Must be paired with EndFileWork. FFileWork tells Timer1Timer not to back up mid-read. The bar is
// reset to 0..1 until the first progress call sets the real maximum. The menu bar and central
// widget are disabled so no command can run while the script is half read.
void TMainForm::BeginFileWork() {
    FFileWork = true;
    CaptionGrid->setFocus();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LoadProgressBar->setRange(0, 1);
    LoadProgressBar->setValue(0);
    LoadProgressPanel->show();
    // Lays the newly shown panel out at once so the repaint below draws it at its final place,
    // since no events run before the blocking read.
    centralWidget()->layout()->activate();
    LoadProgressPanel->repaint();
    menuBar()->setEnabled(false);
    centralWidget()->setEnabled(false);
}

// Undoes BeginFileWork. restoreOverrideCursor pops the one cursor BeginFileWork pushed, and
// FFileWork is cleared last, once the window is usable again.
void TMainForm::EndFileWork() {
    LoadProgressPanel->hide();
    menuBar()->setEnabled(true);
    centralWidget()->setEnabled(true);
    QApplication::restoreOverrideCursor();
    CaptionGrid->setFocus();
    FFileWork = false;
}

// Loads a script with the progress panel shown. On success it sets the current cell to column 0 in
// show mode, or the caption column in edit mode, on row 1, and re-enters the mode. It never sets
// the Save target; each caller does that itself after a true result.
bool TMainForm::LoadFromFile(const QString& fileName) {
    LogFileAdd(QStringLiteral("LoadFromFile"), fileName);
    BeginFileWork();
    QString error;
    const bool ok = FSession.Document().LoadFromFile(fileName, LoadProgress(), &error);
    // Column widths are fitted only to a script that loaded, and still inside the file work so the
    // grid is disabled meanwhile.
    if (ok) CaptionGrid->SetColumnWidthsFromContent();
    // Runs before the message box so the cursor and controls are back when the error is shown.
    EndFileWork();
    if (!ok) {
        // The script, its current line and its Save target are as they were.
        FPrompts->ShowMessage(this, error);
        return false;
    }
    FSession.Script().SetCurrentCell(ShowMode() ? 0 : CaptionScript::ColCaption, 1);
    ReenterCurrentMode();
    return true;
}

// Cancelling the save question or the dialog leaves everything unchanged. The dialog's folder and
// name are remembered before loading, so the next Open starts there even if this load fails.
void TMainForm::Open1Click() {
    LogFileAdd(QStringLiteral("Open1Click"));
    if (!AskSaveChanges()) return;
    TFileDialogSpec spec = OpenScriptSpec(QStringLiteral("Open"));
    spec.Directory = FOpenDialogDir;
    spec.FileName = FOpenDialogFileName;
    const QString path = FPrompts->GetOpenFileName(this, spec);
    if (path.isEmpty()) return;
    FOpenDialogFileName = path;
    FOpenDialogDir = QFileInfo(path).absolutePath();
    // A failed load returns before the Save target, the script name, the changed flag and the undo
    // history are touched.
    if (!LoadFromFile(path)) return;
    // Save writes back to the opened file.
    FSession.Document().SetSaveFileName(path);
    FSession.Document().SetCurrentScriptName(path);
    FSession.Script().SetChanged(true);
    FSession.Script().AddToUndo();
}

// Like Open but starting in the backup folder, which is created first so the dialog can open in
// it. It neither marks the script changed nor records an undo step.
void TMainForm::Openbackups1Click() {
    LogFileAdd(QStringLiteral("Openbackups1Click"));
    if (!AskSaveChanges()) return;
    const QString rememberedName = FOpenDialogFileName;
    TFileDialogSpec spec = OpenScriptSpec(QStringLiteral("Open"));
    // mkpath succeeds when the folder already exists, so this is harmless on every call after the
    // first.
    QDir().mkpath(FSession.Document().BackupFolder());
    spec.Directory = FSession.Document().BackupFolder();
    spec.DefaultSuffix = QStringLiteral("lvc");
    const QString path = FPrompts->GetOpenFileName(this, spec);
    if (!path.isEmpty() && LoadFromFile(path)) {
        FSession.Document().SetSaveFileName(path);
        FSession.Document().SetCurrentScriptName(path);
    }
    // The Open dialog's remembered file and folder are put back, so browsing backups does not move
    // where the next Open starts. An empty remembered name gives an empty folder.
    FOpenDialogFileName = rememberedName;
    FOpenDialogDir = rememberedName.isEmpty() ? QString() : QFileInfo(rememberedName).absolutePath();
}

// Runs each time the File menu is about to show, so the ReOpen list is rebuilt from the document's
// list on every opening. Each entry's caption is its index, ": " and the path.
void TMainForm::File1Click() {
    LogFileAdd(QStringLiteral("File1Click"));
    ReOpen1->clear();
    const QStringList& list = FSession.Document().ReOpenList();
    for (int i = 0; i < list.size(); ++i) {
        const QString caption = QStringLiteral("%1: %2").arg(i).arg(list.at(i));
        // The ampersands are doubled only in a copy of the text, so a path containing & shows
        // literally instead of as a shortcut letter, while the caption kept for the path stays
        // unchanged.
        QAction* item = ReOpen1->addAction(QString(caption).replace(QLatin1Char('&'), QLatin1String("&&")));
        item->setData(caption);
        // Empty entries and files that no longer exist stay in the menu but are hidden.
        item->setVisible(!list.at(i).isEmpty() && QFileInfo::exists(list.at(i)));
        // The path is cut out after the first ": ". For "2: /a/b.lvc" the separator is at index 1,
        // so mid(3) gives "/a/b.lvc". The index prefix never holds ": ", so a path containing one
        // survives.
        connect(item, &QAction::triggered, this,
                [this, caption] { ReOpenClick(caption.mid(caption.indexOf(QLatin1String(": ")) + 2)); });
    }
}

void TMainForm::ReOpenClick(const QString& path) {
    LogFileAdd(QStringLiteral("ReOpenClick"), path);
    // The short-circuit loads only when the save question was not cancelled, and sets the Save
    // target only after a load that succeeded.
    if (!AskSaveChanges() || !LoadFromFile(path)) return;
    FSession.Document().SetSaveFileName(path);
    FSession.Document().SetCurrentScriptName(path);
    FSession.Script().SetChanged(true);
    FSession.Script().AddToUndo();
}

// Inserts the chosen file's captions at the current row. The script is kept, so unsaved changes
// are not asked about. A successful insert is followed by renumbering, which asks the user first,
// and by re-entering the current mode.
void TMainForm::InsertCaptions1Click() {
    LogFileAdd(QStringLiteral("InsertCaptions1Click"));
    TFileDialogSpec spec = OpenScriptSpec(QStringLiteral("Open"));
    spec.Directory = FOpenDialogDir;
    const QString path = FPrompts->GetOpenFileName(this, spec);
    if (path.isEmpty()) return;
    BeginFileWork();
    QString error;
    const bool ok =
        FSession.Document().InsertCaptions(path, FSession.Script().CurrentRow(), LoadProgress(), &error);
    EndFileWork();
    if (!ok) {
        // Nothing was inserted: no renumbering, and the changed flag stays as it was.
        FPrompts->ShowMessage(this, error);
        return;
    }
    Autonumberlines1Click(true);
    ReenterCurrentMode();
}

// With fromMenu false the confirm function stays empty and is handed on as such. With true it asks
// the renumber question, and only Ok counts as yes.
void TMainForm::Autonumberlines1Click(bool fromMenu) {
    LogFileAdd(QStringLiteral("Autonumberlines1Click"));
    std::function<bool()> confirm;
    if (fromMenu)
        confirm = [this] {
            return FPrompts->Ask(this, TScriptCommands::RenumberQuestion(),
                                 QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Warning) == QMessageBox::Ok;
        };
    FCommands->Autonumberlines(confirm);
}

// Returns true only when the script was written. With no Save target yet it asks for one, and a
// cancelled dialog returns false without changing anything.
bool TMainForm::Save1Click() {
    LogFileAdd(QStringLiteral("Save1Click"));
    TScriptDocument& document = FSession.Document();
    if (document.SaveFileName().isEmpty()) {
        const QString path = FPrompts->GetSaveFileName(this, SaveScriptSpec(QString()));
        if (path.isEmpty()) return false;
        // The chosen name is stored before saving, so it stays the Save target even when the write
        // below fails.
        document.SetSaveFileName(path);
    }
    QString error;
    if (!document.Save(&error)) {
        // Said out loud: a save that fails quietly loses the captioner's work.
        FPrompts->ShowMessage(this, error);
        return false;
    }
    return true;
}

// Writes to the new path first. The Save target and script name change only after that write
// succeeds, so a failed Save As leaves Save pointing at the old file.
void TMainForm::SaveAs1Click() {
    LogFileAdd(QStringLiteral("SaveAs1Click"));
    TScriptDocument& document = FSession.Document();
    const QString path = FPrompts->GetSaveFileName(this, SaveScriptSpec(document.SaveFileName()));
    if (path.isEmpty()) return;
    QString error;
    if (!document.SaveToFile(path, &error)) {
        FPrompts->ShowMessage(this, error);
        return;
    }
    document.SetSaveFileName(path);
    document.SetCurrentScriptName(path);
}

void TMainForm::Timer1Timer() {
    // Never while a file is being read or the window closes.
    if (FFileWork || FSession.Closing()) return;
    QString error;
    // The current mode is handed to the backup. A failure is reported without a modal box, so the
    // timer's caller is not held waiting.
    if (!FSession.Document().TimedBackup(ShowMode(), &error))
        FPrompts->ShowNonBlockingMessage(this, QStringLiteral("Timed backup failed: ") + error);
}

// Copies the log to a chosen text file and then starts the log anew. LogFileInitialise runs on
// every path, including a cancelled dialog and a failed copy.
void TMainForm::SaveLogFileClick() {
    LogFileAdd(QStringLiteral("SaveLogFileClick"));
    TFileDialogSpec spec;
    spec.Title = QStringLiteral("Save Log File");
    spec.Filter = QStringLiteral("Log Files (Text) (*.txt)");
    spec.DefaultSuffix = QStringLiteral("txt");
    const QString target = FPrompts->GetSaveFileName(this, spec);
    TLog& log = FSession.Log();
    QString failure;
    if (!target.isEmpty()) {
        // The log is closed before its file is read and is re-initialised after the copy.
        log.Close();
        // Written beside the chosen file and renamed over it only once complete, so a failed
        // copy leaves a file that was there before as it was.
        QFile source(log.LogPath());
        QSaveFile copy(target);
        if (!source.open(QIODevice::ReadOnly))
            failure = source.errorString();
        else if (!copy.open(QIODevice::WriteOnly))
            failure = copy.errorString();
        // Copies in 64 KiB blocks. An empty block ends the loop as end of file. A read error, or a
        // write shorter than its block, ends it with a failure message.
        while (failure.isEmpty()) {
            const QByteArray block = source.read(64 * 1024);
            if (source.error() != QFileDevice::NoError)
                failure = source.errorString();
            else if (block.isEmpty())
                break;
            else if (copy.write(block) != block.size())
                failure = copy.errorString();
        }
        // commit is tried only after a clean copy; its own failure is caught here too.
        if (failure.isEmpty() && !copy.commit()) failure = copy.errorString();
        // Discards the partly written file so the rename over the target never happens.
        if (!failure.isEmpty()) copy.cancelWriting();
    }
    log.LogFileInitialise();
    if (!failure.isEmpty()) {
        // Logged after LogFileInitialise, so the failure is the first entry of the new log.
        LogFileAdd(QStringLiteral("SaveLogFileClick"), target + QStringLiteral(": ") + failure);
        FPrompts->ShowMessage(this, QStringLiteral("Unable to save the log file to \"%1\"").arg(target));
    }
}

// Hands a copy of the log to the desktop mail helper found on the PATH. There are three outcomes:
// the copy fails, no helper is found, or the helper is started detached. Each outcome
// re-initialises the log afterwards.
void TMainForm::EmailLogFile1Click() {
    LogFileAdd(QStringLiteral("EmailLogFile1Click"));
    TLog& log = FSession.Log();
    log.Close();
    // The mail program reads the attachment after this returns, and the log is started anew
    // below: it gets a copy of its own.
    const QString attachment =
        QFileInfo(log.LogPath()).absolutePath() + QStringLiteral("/LumivantaCapLog-mail.txt");
    // QFile::copy does not overwrite an existing file, so a copy left from an earlier mail is
    // removed first.
    QFile::remove(attachment);
    const bool copied = QFile::copy(log.LogPath(), attachment);
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (!copied) {
        FPrompts->ShowMessage(this, QStringLiteral("Unable to prepare the log file for e-mail."));
    } else if (program.isEmpty()) {
        FPrompts->ShowMessage(this,
                              QStringLiteral("No e-mail program could be started: xdg-email (package "
                                             "xdg-utils) is not installed.\nThe log file is \"%1\"; please "
                                             "attach it to an e-mail to technical support.")
                                  .arg(attachment));
    } else {
        const QStringList arguments = {
            QStringLiteral("--subject"),
            QStringLiteral("Velantide Log File"),
            QStringLiteral("--body"),
            QStringLiteral("Please enter a description of the problem encountered here."),
            QStringLiteral("--attach"),
            attachment};
        // startDetached does not wait for the mail program; only a failure to start it is
        // reported.
        if (!QProcess::startDetached(program, arguments))
            FPrompts->ShowMessage(this,
                                  QStringLiteral("Unable to start the e-mail program \"%1\".").arg(program));
    }
    log.LogFileInitialise();
}
