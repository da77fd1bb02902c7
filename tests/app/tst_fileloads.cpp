// The main window's file commands where they could lose work: loads and inserts that fail,
// a changed script about to be replaced (from the menu or by a remote LOAD), saves that had to
// replace characters or could not write the script's file, and the saved log file.
#include "MainFormTestUtil.h"
#include "ScriptedPrompts.h"
#include "app/MainForm.h"
#include "script/ScriptFile.h"
#include "show/Session.h"
#include "support/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

namespace {
void WriteScript(const QString& path, int lines, const QString& prefix) {
    apptest::WriteNumberedScript(path, lines, prefix);
}

// Returns an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one. The tests use it for byte-for-byte comparisons of scripts, backups and logs.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Collects the caption cell of rows 1 to RowCount() - 1. Row 0 is skipped because the scripts keep
// their column headers there, so a one-line script gives one caption.
QStringList Captions(const CaptionScript& s) {
    QStringList captions;
    for (int r = 1; r < s.RowCount(); ++r)
        captions << s.Cell(CaptionScript::ColCaption, r);
    return captions;
}

// The window title is this prefix followed by the open script's path. Comparing the title with
// prefix + path shows whether a load took over the title.
const QString kCaptionPrefix = QStringLiteral("Lumivanta Captioning - ");
} // namespace

// Each slot runs against a fresh temporary folder, session, window and answer record. Cleanup
// drops them in the reverse of the order they are made.
class TstFileLoads : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void aCommandLineScriptThatCannotBeReadIsNotTheSaveTarget();
    void aFailedLoadOrInsertChangesNothing_data();
    void aFailedLoadOrInsertChangesNothing();
    void replacingAChangedScriptAsksFirst_data();
    void replacingAChangedScriptAsksFirst();
    void anUnchangedScriptIsReplacedWithoutAQuestion();
    void aRemoteLoadBacksUpUnsavedChangesWithoutAsking();
    void aRemoteLoadThatCannotBackUpLoadsNothing();
    void aSaveThatReplacesCharactersSaysWhere();
    void aTimedBackupWhoseSaveFailsStillWritesTheBackup();
    void aFailedLogCopyKeepsTheChosenFile();

private:
    // Starts the window through apptest::StartWindow, with session options rooted in the temporary
    // folder and scripted prompts that answer from FAnswers.
    void MakeForm();
    // Opens Lines lines of "old" from "a.lvc", edits line 2 and leaves line 3 current, in
    // edit mode, with the changed flag set.
    void OpenAndEdit();
    // Builds a path inside this slot's temporary folder, so no slot sees another's files.
    QString Path(const QString& name) const { return FDir->filePath(name); }

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TSession> FSession;
    std::unique_ptr<TMainForm> FForm;
    // Shared with the scripted prompts. A test queues answers (OpenAnswers, AskAnswers,
    // SaveAnswers) before a command and reads what was shown (Messages, Questions, OpenSpecs,
    // NonBlocking) afterwards.
    TScriptedPrompts::TShared FAnswers;
};

// Calls apptest::IsolateUserFolders once, before any slot makes a session.
void TstFileLoads::initTestCase() {
    apptest::IsolateUserFolders();
}

// Gives each slot a new folder and a reset answer record, so queued answers or recorded prompts
// from the previous slot cannot leak into this one.
void TstFileLoads::init() {
    FDir = std::make_unique<QTemporaryDir>();
    FAnswers = {};
}

// Drops the window before the session it was built on, and the session before the folder that
// holds its settings, log and backups.
void TstFileLoads::cleanup() {
    FForm.reset();
    FSession.reset();
    FDir.reset();
}

// Builds the session by hand rather than through MakeForm, so the command-line script can be a
// path whose load fails. Checks that the failure leaves the untitled document as the save target,
// with a clear flag and one message.
void TstFileLoads::aCommandLineScriptThatCannotBeReadIsNotTheSaveTarget() {
    // A regular file that opens and cannot be read.
    const QString unreadable = QStringLiteral("/proc/self/mem");
    TSessionOptions options;
    options.SettingsFile = Path(QStringLiteral("settings.ini"));
    options.LogFolder = Path(QStringLiteral("log"));
    options.BackupFolder = Path(QStringLiteral("backups"));
    options.CuePorts = TCueInputPorts::Loopback();
    FSession = std::make_unique<TSession>(options);
    FSession->StartLog();
    FForm = std::make_unique<TMainForm>(*FSession, unreadable, std::make_unique<TScriptedPrompts>(FAnswers));
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    // The command-line script is loaded by the start-up step that runs after the first showing, so
    // the test waits for show mode before it looks at the outcome.
    QTRY_VERIFY(FForm->GoToShow1->isChecked());
    // The error comes from that delayed step, hence QTRY_COMPARE. Exactly one message naming the
    // path is expected.
    QTRY_COMPARE(FAnswers.Messages, QStringList{QStringLiteral("Unable to open file \"") + unreadable + '"'});
    // The save target stays the default name, so a later Save cannot write over the path that
    // failed to load.
    QCOMPARE(FSession->Document().SaveFileName(), QStringLiteral("Untitled.lvc"));
    QVERIFY(FForm->windowTitle() != kCaptionPrefix + unreadable);
    QVERIFY(!FSession->Script().Changed());
}

void TstFileLoads::MakeForm() {
    apptest::StartWindow(FSession, FForm, apptest::SessionOptions(*FDir),
                         std::make_unique<TScriptedPrompts>(FAnswers));
}

void TstFileLoads::OpenAndEdit() {
    WriteScript(Path(QStringLiteral("a.lvc")), 4, QStringLiteral("old"));
    FAnswers.OpenAnswers = {Path(QStringLiteral("a.lvc"))};
    // Open1Click takes its file from the queued OpenAnswers. The freshly started script has no
    // changes, so no answer is queued for a question.
    FForm->Open1Click();
    FForm->EnterEditMode();
    FSession->Script().SetCell(CaptionScript::ColCaption, 2, QStringLiteral("edited"));
    // Row 3 is left current so the tests can check that a failed command does not move it.
    FSession->Script().SetCurrentCell(CaptionScript::ColCaption, 3);
    QVERIFY(FSession->Script().Changed());
    // Clears the records this setup left, so each test compares only the questions and dialogs of
    // its own command. Messages is left as it is.
    FAnswers.Questions.clear();
    FAnswers.OpenSpecs.clear();
}

// Four commands times two kinds of bad path give eight rows, each named after its command and
// kind.
void TstFileLoads::aFailedLoadOrInsertChangesNothing_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("aFolder"); // a folder opens but cannot be read; else the file is missing
    for (const char* command : {"Open", "Reopen", "Open backups", "Insert Captions"}) {
        QTest::addRow("%s, missing file", command) << QString::fromLatin1(command) << false;
        QTest::addRow("%s, unreadable", command) << QString::fromLatin1(command) << true;
    }
}

// Checks each of the four commands twice on a bad path: once with the changed flag set and once
// with it clear. The script, its current row, save target, title, mode and flag must come out as
// they went in.
void TstFileLoads::aFailedLoadOrInsertChangesNothing() {
    QFETCH(QString, command);
    QFETCH(bool, aFolder);
    MakeForm();
    OpenAndEdit();
    const QString bad = Path(aFolder ? QStringLiteral("folder.lvc") : QStringLiteral("gone.lvc"));
    // The directory is created only for the unreadable case. The missing case relies on gone.lvc
    // never being written.
    if (aFolder) QVERIFY(QDir().mkpath(bad));
    // Snapshots the captions and the title, so the checks below can show that nothing of the
    // edited script was touched.
    const QStringList captions = Captions(FSession->Script());
    const QString title = FForm->windowTitle();
    QCOMPARE(title, kCaptionPrefix + Path(QStringLiteral("a.lvc")));
    FAnswers.OpenAnswers = {bad};
    // The answer is queued for every command. Insert Captions asks nothing here, so for that row
    // the answer stays unused.
    FAnswers.AskAnswers = {QMessageBox::No}; // "Save Changes?": go on without saving
    // Open and Open backups take the bad path from OpenAnswers; Reopen is handed it directly.
    if (command == QLatin1String("Open"))
        FForm->Open1Click();
    else if (command == QLatin1String("Reopen"))
        FForm->ReOpenClick(bad);
    else if (command == QLatin1String("Open backups"))
        FForm->Openbackups1Click();
    else
        FForm->InsertCaptions1Click();
    // Exactly one message quoting the path, whichever command failed.
    QCOMPARE(FAnswers.Messages, QStringList{QStringLiteral("Unable to open file \"") + bad + '"'});
    // Only the question before replacing the script; no renumbering after a failed insert.
    const QStringList asked = command == QLatin1String("Insert Captions")
                                  ? QStringList()
                                  : QStringList{QStringLiteral("Save Changes?")};
    QCOMPARE(FAnswers.Questions, asked);
    QCOMPARE(Captions(FSession->Script()), captions);
    // The current row stays at 3, where OpenAndEdit left it.
    QCOMPARE(FSession->Script().CurrentRow(), 3);
    QCOMPARE(FSession->Document().SaveFileName(), Path(QStringLiteral("a.lvc")));
    QCOMPARE(FForm->windowTitle(), title);
    QVERIFY(FSession->Script().Changed());
    QVERIFY(!FSession->ShowMode());
    QVERIFY(FForm->isEnabled());
    // Nor when the flag was clear.
    FSession->Script().SetChanged(false);
    // The earlier answer was consumed, so the bad path is queued again. No AskAnswers entry is
    // needed, because with the flag clear nothing is asked.
    FAnswers.OpenAnswers = {bad};
    if (command == QLatin1String("Open"))
        FForm->Open1Click();
    else if (command == QLatin1String("Reopen"))
        FForm->ReOpenClick(bad);
    else if (command == QLatin1String("Open backups"))
        FForm->Openbackups1Click();
    else
        FForm->InsertCaptions1Click();
    // Two messages in all: the first round's and this one's.
    QCOMPARE(FAnswers.Messages.size(), 2);
    QVERIFY(!FSession->Script().Changed());
    QCOMPARE(Captions(FSession->Script()), captions);
    QCOMPARE(FSession->Document().SaveFileName(), Path(QStringLiteral("a.lvc")));
}

// Nine rows: three commands, each with Yes, No and Cancel. Only Yes saves a.lvc, and only Cancel
// stops b.lvc from loading. Insert Captions is left out because it adds to the script rather than
// replacing it.
void TstFileLoads::replacingAChangedScriptAsksFirst_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("loaded");
    for (const char* command : {"Open", "Reopen", "Open backups"}) {
        QTest::addRow("%s, Yes", command)
            << QString::fromLatin1(command) << int(QMessageBox::Yes) << true << true;
        QTest::addRow("%s, No", command)
            << QString::fromLatin1(command) << int(QMessageBox::No) << false << true;
        QTest::addRow("%s, Cancel", command)
            << QString::fromLatin1(command) << int(QMessageBox::Cancel) << false << false;
    }
}

// Opens and edits a.lvc, then replaces it with the six-line b.lvc through one of three commands.
// The Save Changes? answer must decide both what reaches a.lvc on disk and whether b.lvc is
// loaded.
void TstFileLoads::replacingAChangedScriptAsksFirst() {
    QFETCH(QString, command);
    QFETCH(int, answer);
    QFETCH(bool, saved);
    QFETCH(bool, loaded);
    MakeForm();
    OpenAndEdit();
    const QString other = Path(QStringLiteral("b.lvc"));
    WriteScript(other, 6, QStringLiteral("new"));
    // Takes the raw bytes of a.lvc before the command, so No and Cancel can be shown to leave the
    // file unchanged byte for byte.
    const QByteArray before = ReadAll(Path(QStringLiteral("a.lvc")));
    FAnswers.OpenAnswers = {other};
    FAnswers.AskAnswers = {QMessageBox::StandardButton(answer)};
    if (command == QLatin1String("Open"))
        FForm->Open1Click();
    else if (command == QLatin1String("Reopen"))
        FForm->ReOpenClick(other);
    else
        FForm->Openbackups1Click();
    // Exactly one question, whatever the answer.
    QCOMPARE(FAnswers.Questions, QStringList{QStringLiteral("Save Changes?")});
    // Cancel: not even the file dialog.
    if (command != QLatin1String("Reopen")) QCOMPARE(FAnswers.OpenSpecs.size(), loaded ? 1 : 0);
    // Parses a.lvc back with ScriptFile::LoadFromStream to see which caption reached disk. The
    // inner block closes the file before it is read again.
    CaptionScript onDisk;
    {
        QFile f(Path(QStringLiteral("a.lvc")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(ScriptFile::LoadFromStream(onDisk, f));
    }
    // Yes wrote the edit. No and Cancel leave the caption WriteScript made, "old 2".
    QCOMPARE(onDisk.Cell(CaptionScript::ColCaption, 2),
             saved ? QStringLiteral("edited") : QStringLiteral("old 2"));
    if (!saved) QCOMPARE(ReadAll(Path(QStringLiteral("a.lvc"))), before);
    // Six lines means b.lvc replaced the script; four means a.lvc is still in it.
    QCOMPARE(FSession->Script().LineCount(), loaded ? 6 : 4);
    QCOMPARE(FSession->Document().SaveFileName(),
             Path(loaded ? QStringLiteral("b.lvc") : QStringLiteral("a.lvc")));
    // After Cancel, both the edit and the changed flag are still there.
    if (!loaded) {
        QCOMPARE(FSession->Script().Cell(CaptionScript::ColCaption, 2), QStringLiteral("edited"));
        QVERIFY(FSession->Script().Changed());
    }
}

void TstFileLoads::anUnchangedScriptIsReplacedWithoutAQuestion() {
    MakeForm();
    OpenAndEdit();
    // With the flag cleared, Reopen loads b.lvc's six lines and records no question.
    FSession->Script().SetChanged(false);
    WriteScript(Path(QStringLiteral("b.lvc")), 6, QStringLiteral("new"));
    FForm->ReOpenClick(Path(QStringLiteral("b.lvc")));
    QVERIFY(FAnswers.Questions.isEmpty());
    QCOMPARE(FSession->Script().LineCount(), 6);
}

// A LOAD arriving on the remote-control port in show mode must not stop on a question. The unsaved
// edit goes to backup 0, and the log records where.
void TstFileLoads::aRemoteLoadBacksUpUnsavedChangesWithoutAsking() {
    MakeForm();
    OpenAndEdit();
    FForm->EnterShowMode();
    const QString other = Path(QStringLiteral("remote.lvc"));
    WriteScript(other, 6, QStringLiteral("remote"));
    // The backup must not exist beforehand, or the test could not tell that the load wrote it.
    const QString backup = FSession->Document().BackupFileName(0);
    QVERIFY(!QFile::exists(backup));
    // Connects to the session's remote-control port on the local host and sends LOAD with the path
    // between the framing bytes shown. It expects the one-byte reply, then waits until the script
    // has the given number of lines, since that may change only after the reply.
    const auto load = [&](const QString& path, int lines) {
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, FSession->CueInputs().RemoteControl().LocalPort());
        QVERIFY(client.waitForConnected(3000));
        client.write("\x02LOAD" + path.toLocal8Bit() + '\x04');
        // Either the reply is already buffered or the socket waits up to 100 ms; QTRY_VERIFY
        // retries until it arrives.
        QTRY_VERIFY(client.bytesAvailable() > 0 || client.waitForReadyRead(100));
        QCOMPARE(client.readAll(), QByteArray("\x06"));
        QTRY_COMPARE(FSession->Script().LineCount(), lines);
    };
    load(other, 6);
    QVERIFY(FAnswers.Questions.isEmpty());
    QVERIFY(FAnswers.Messages.isEmpty());
    // The edited script is in backup 0, and the log says so.
    CaptionScript kept;
    {
        QFile f(backup);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(ScriptFile::LoadFromStream(kept, f));
    }
    QCOMPARE(kept.Cell(CaptionScript::ColCaption, 2), QStringLiteral("edited"));
    // Four lines: the backup holds a.lvc's script with its edit, not the remote one.
    QCOMPARE(kept.LineCount(), 4);
    // The log is closed so its file can be read, then started again with LogFileInitialise for the
    // rest of the test.
    FSession->Log().Close();
    QVERIFY(ReadAll(FSession->Log().LogPath())
                .contains(("unsaved changes backed up to " + backup).toLocal8Bit()));
    FSession->Log().LogFileInitialise();
    // Nothing unsaved: no further backup.
    FSession->Script().SetChanged(false);
    WriteScript(Path(QStringLiteral("third.lvc")), 2, QStringLiteral("third"));
    load(Path(QStringLiteral("third.lvc")), 2);
    // A second backup would leave a file at slot 1, as the timed backup shows; none may appear.
    QVERIFY(!QFile::exists(FSession->Document().BackupFileName(1)));
    QVERIFY(FAnswers.Questions.isEmpty());
}

// When the backup folder cannot be made, the remote LOAD leaves the edited script, its flag and
// its save target in place. It reports only through a non-blocking notice, with no question or
// message.
void TstFileLoads::aRemoteLoadThatCannotBackUpLoadsNothing() {
    MakeForm();
    OpenAndEdit();
    FForm->EnterShowMode();
    // The backup folder cannot be made: a file stands in its place.
    const QString backups = FSession->Document().BackupFolder();
    // The folder does not exist yet, so the plain file created below takes its name.
    QVERIFY(!QFileInfo::exists(backups));
    {
        QFile blocker(backups);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const QString other = Path(QStringLiteral("remote.lvc"));
    WriteScript(other, 6, QStringLiteral("remote"));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, FSession->CueInputs().RemoteControl().LocalPort());
    QVERIFY(client.waitForConnected(3000));
    client.write("\x02LOAD" + other.toLocal8Bit() + '\x04');
    QTRY_VERIFY(client.bytesAvailable() > 0 || client.waitForReadyRead(100));
    // The command still gets the same reply byte; the refusal shows only in the notice.
    QCOMPARE(client.readAll(), QByteArray("\x06"));
    // The notice comes after the reply, hence the wait. It names the path that was not loaded.
    QTRY_COMPARE(FAnswers.NonBlocking.size(), 1);
    QVERIFY(FAnswers.NonBlocking.at(0).contains(other));
    QVERIFY(FAnswers.Questions.isEmpty());
    QVERIFY(FAnswers.Messages.isEmpty());
    QCOMPARE(FSession->Script().LineCount(), 4);
    QCOMPARE(FSession->Script().Cell(CaptionScript::ColCaption, 2), QStringLiteral("edited"));
    QVERIFY(FSession->Script().Changed());
    QCOMPARE(FSession->Document().SaveFileName(), Path(QStringLiteral("a.lvc")));
}

void TstFileLoads::aSaveThatReplacesCharactersSaysWhere() {
    MakeForm();
    OpenAndEdit();
    CaptionScript& s = FSession->Script();
    // Adds a language column after the seven fixed columns, at index 7, which the two SetCell
    // calls below write into.
    QVERIFY(s.AddLanguageColumn(QStringLiteral("Greek")));
    // Eight characters go into row 3 and one into row 4. That is nine characters in two cells, the
    // first at column 7, row 3, which both the notice and the log line count.
    s.SetCell(7, 3, QString::fromUtf8("\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1"));
    s.SetCell(7, 4, QString::fromUtf8("\u0416"));
    // The save still succeeds. Only a non-blocking notice is shown, and no message.
    QVERIFY(FForm->Save1Click());
    QCOMPARE(FAnswers.NonBlocking,
             QStringList{TScriptDocument::ReplacedCharactersMessage(Path(QStringLiteral("a.lvc")), 9, 3)});
    // The notice names the line of the first replaced character.
    QVERIFY(FAnswers.NonBlocking.at(0).contains(QLatin1String("line 3")));
    QVERIFY(FAnswers.Messages.isEmpty());
    FSession->Log().Close();
    QVERIFY(ReadAll(FSession->Log().LogPath())
                .contains("9 characters in 2 cells written as best fit or \"?\"; the first at 7, 3"));
    FSession->Log().LogFileInitialise();
    // A script the file holds whole says nothing.
    s.SetCell(7, 3, QStringLiteral("Kalimera"));
    s.SetCell(7, 4, QString());
    FAnswers.NonBlocking.clear();
    QVERIFY(FForm->Save1Click());
    // A second save, of text the file holds whole, raises no notice.
    QVERIFY(FAnswers.NonBlocking.isEmpty());
}

// The script's own file cannot be written, yet the timed backup still writes backup 0, and one
// notice names both paths.
void TstFileLoads::aTimedBackupWhoseSaveFailsStillWritesTheBackup() {
    MakeForm();
    OpenAndEdit();
    // The script's folder is gone.
    const QString folder = Path(QStringLiteral("show"));
    QVERIFY(QDir().mkpath(folder));
    // The save name points into the folder, which is then deleted, so the save fails for want of a
    // folder.
    FSession->Document().SetSaveFileName(folder + QStringLiteral("/show.lvc"));
    QVERIFY(QDir(folder).removeRecursively());
    FForm->Timer1Timer();
    QCOMPARE(FAnswers.NonBlocking.size(), 1);
    const QString backup = FSession->Document().BackupFileName(0);
    QVERIFY(FAnswers.NonBlocking.at(0).contains(folder + QStringLiteral("/show.lvc")));
    QVERIFY(FAnswers.NonBlocking.at(0).contains(backup));
    CaptionScript kept;
    {
        QFile f(backup);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(ScriptFile::LoadFromStream(kept, f));
    }
    QCOMPARE(kept.Cell(CaptionScript::ColCaption, 2), QStringLiteral("edited"));
    QVERIFY(FSession->Script().Changed()); // not saved where the user expects it
    // The next one rotates as usual.
    FForm->Timer1Timer();
    QVERIFY(QFile::exists(FSession->Document().BackupFileName(1)));
}

// When copying the log to the chosen file fails, that file keeps its old contents and no stray
// copy is left beside it.
void TstFileLoads::aFailedLogCopyKeepsTheChosenFile() {
    MakeForm();
    const QString target = Path(QStringLiteral("chosen.txt"));
    {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("kept by the user\n");
    }
    // The log file cannot be read: the copy fails.
    QVERIFY(QFile::remove(FSession->Log().LogPath()));
    FAnswers.SaveAnswers = {target};
    FForm->SaveLogFileClick();
    QCOMPARE(FAnswers.Messages,
             QStringList{QStringLiteral("Unable to save the log file to \"%1\"").arg(target)});
    QCOMPARE(ReadAll(target), QByteArray("kept by the user\n"));
    // Only chosen.txt matches chosen*, so no partial or temporary copy was left in the folder.
    QCOMPARE(QDir(FDir->path()).entryList({QStringLiteral("chosen*")}, QDir::Files),
             QStringList{"chosen.txt"});
    // The log is still open after the failure, so logging goes on.
    QVERIFY(FSession->Log().IsOpen());
    // A copy that succeeds replaces the file.
    LogFileAdd(QStringLiteral("marker entry"));
    FAnswers.SaveAnswers = {target};
    FForm->SaveLogFileClick();
    // Still one message: the copy that succeeds adds none.
    QCOMPARE(FAnswers.Messages.size(), 1);
    QVERIFY(ReadAll(target).contains("marker entry"));
    QVERIFY(!ReadAll(target).contains("kept by the user"));
}

QTEST_MAIN(TstFileLoads)
#include "tst_fileloads.moc"
