// File > Import Text > "Subtitle Workshop" and File > Export > "Subtitle Workshop" in the real
// window: the items, the dialogs they ask, the script and window caption an import leaves,
// undoing it, and what the operator is told when a file is damaged or cannot be written.
#include "MainFormTestUtil.h"
#include "ScriptedPrompts.h"
#include "app/MainForm.h"
#include "editor/ui/CaptionGrid.h"
#include "script/SubtitleFile.h"
#include "show/Session.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Walks the File menu's top-level actions to the submenu with the given title and returns that
// submenu's "Subtitle Workshop" item. The first match wins, and it returns nullptr when either the
// submenu or the item is absent.
QAction* SubtitleItem(QMenu* file, const QString& submenu) {
    for (QAction* a : file->actions())
        if (a->menu() && a->menu()->title() == submenu)
            for (QAction* item : a->menu()->actions())
                if (item->text() == QStringLiteral("Subtitle Workshop")) return item;
    return nullptr;
}

// An unopenable file reads as an empty array, so a failed export shows up as a mismatch in the
// caller's comparison rather than stopping here.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fixtures folder macro is a string literal that the preprocessor joins with "/", and the name
// is appended at run time.
QString Fixture(const char* name) {
    return QStringLiteral(LUMIVANTA_FIXTURES "/") + QLatin1String(name);
}
} // namespace

// Each test gets a fresh folder, session and window from init. The prompts object is built on
// FAnswers, so a test queues dialog answers there and afterwards reads back the dialog specs and
// messages it recorded.
class TstMainFormSubtitles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { apptest::IsolateUserFolders(); }
    void init();
    void cleanup();
    void itemsAreAvailable();
    void importFromTheMenuThenUndo();
    void cancelledImportChangesNothing();
    void damagedFileSaysWhereItStopped();
    void unreadableFileChangesNothing();
    void exportProposesTheScriptName();
    void exportThatCannotWriteSaysSo();

private:
    QString Path(const QString& name) const { return FDir->filePath(name); }
    void ImportFromMenu(const QString& path);

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TSession> FSession;
    std::unique_ptr<TMainForm> FForm;
    TScriptedPrompts::TShared FAnswers;
};

void TstMainFormSubtitles::init() {
    FDir = std::make_unique<QTemporaryDir>();
    // Clears answers and records left by the previous test before the new prompts object shares
    // them.
    FAnswers = {};
    apptest::StartWindow(FSession, FForm, apptest::SessionOptions(*FDir),
                         std::make_unique<TScriptedPrompts>(FAnswers));
    // The three-line script gives four rows, row 0 being the header, which is why undo later
    // expects four rows. Its name is set as both the save name and the script name, so export has
    // a name to propose.
    apptest::WriteNumberedScript(Path("show.lvc"), 3, "show");
    QVERIFY(FForm->LoadFromFile(Path("show.lvc")));
    FSession->Document().SetSaveFileName(Path("show.lvc"));
    FSession->Document().SetCurrentScriptName(Path("show.lvc"));
    FForm->EnterEditMode();
}

// The window goes before the session it was started with, and the folder goes last.
void TstMainFormSubtitles::cleanup() {
    FForm.reset();
    FSession.reset();
    FDir.reset();
}

// The path is the answer to the next open dialog, and an empty path stands for cancelling it. The
// checks that follow assume trigger() has finished the import by the time it returns.
void TstMainFormSubtitles::ImportFromMenu(const QString& path) {
    FAnswers.OpenAnswers = {path};
    QAction* item = SubtitleItem(FForm->File1, "Import Text");
    QVERIFY(item);
    item->trigger();
}

void TstMainFormSubtitles::itemsAreAvailable() {
    for (const char* submenu : {"Import Text", "Export"}) {
        QAction* item = SubtitleItem(FForm->File1, QString::fromLatin1(submenu));
        QVERIFY2(item, submenu);
        QVERIFY2(item->isEnabled(), submenu);
        QVERIFY(item->toolTip() != TMainForm::NotAvailableYet());
    }
}

void TstMainFormSubtitles::importFromTheMenuThenUndo() {
    // The fixture is copied into the temporary folder because the import's save name is derived
    // beside it, as film.lvc.
    QVERIFY(QFile::copy(Fixture("srt_no_final_blank_line.srt"), Path("film.srt")));
    ImportFromMenu(Path("film.srt"));
    QCOMPARE(FAnswers.OpenSpecs.size(), 1);
    QVERIFY(FAnswers.OpenSpecs[0].Filter.contains("*.srt"));
    QVERIFY(FAnswers.OpenSpecs[0].Filter.contains("*.vtt"));
    QCOMPARE(FAnswers.Messages, QStringList());
    const CaptionScript& s = FSession->Script();
    QCOMPARE(s.RowCount(), 7);
    QVERIFY(s.IsAutoStart(1));
    QCOMPARE(s.Cell(CaptionScript::ColTiming, 2), QStringLiteral("3.500"));
    QCOMPARE(s.Cell(CaptionScript::ColCaption, 4), QStringLiteral("Third"));
    QVERIFY(s.IsAutoStop(5));
    QVERIFY(s.Changed());
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Lumivanta Captioning - ") + Path("film.lvc"));
    QCOMPARE(FSession->Document().SaveFileName(), Path("film.lvc"));
    // The script that was open comes back with one undo.
    FForm->Undo1Click();
    QCOMPARE(FSession->Script().Cell(CaptionScript::ColCaption, 1), QStringLiteral("show 1"));
    QCOMPARE(FSession->Script().RowCount(), 4);
}

void TstMainFormSubtitles::cancelledImportChangesNothing() {
    ImportFromMenu(QString());
    QCOMPARE(FSession->Script().Cell(CaptionScript::ColCaption, 1), QStringLiteral("show 1"));
    QCOMPARE(FSession->Document().SaveFileName(), Path("show.lvc"));
    QCOMPARE(FAnswers.Messages, QStringList());
}

void TstMainFormSubtitles::damagedFileSaysWhereItStopped() {
    ImportFromMenu(Fixture("srt_missing_arrow.srt"));
    QCOMPARE(FAnswers.Messages.size(), 1);
    QVERIFY(FAnswers.Messages[0].contains("Line 6"));
    QVERIFY(FAnswers.Messages[0].contains("no STOP AUTO line"));
    QCOMPARE(FSession->Script().Cell(CaptionScript::ColCaption, 2), QStringLiteral("First"));
    QVERIFY(FForm->isEnabled());
}

void TstMainFormSubtitles::unreadableFileChangesNothing() {
    ImportFromMenu(Fixture("vtt_missing_header.vtt"));
    QCOMPARE(FAnswers.Messages.size(), 1);
    QVERIFY(FAnswers.Messages[0].contains("no WEBVTT header"));
    QCOMPARE(FSession->Script().Cell(CaptionScript::ColCaption, 1), QStringLiteral("show 1"));
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Lumivanta Captioning - ") + Path("show.lvc"));
}

void TstMainFormSubtitles::exportProposesTheScriptName() {
    // Row 1's timing of 1.500 is what makes the expected cue 1 end at 1,490, 10 ms before cue 2
    // starts at 1,500. The "^" in row 2 is exported as the three bytes shown.
    FSession->Script().SetCell(CaptionScript::ColTiming, 1, "   1.500");
    FSession->Script().SetCell(CaptionScript::ColCaption, 2, "la ^ la");
    FAnswers.SaveAnswers = {Path("out.srt")};
    SubtitleItem(FForm->File1, "Export")->trigger();
    QCOMPARE(FAnswers.SaveSpecs.size(), 1);
    // The proposed name comes from the script name set in init, with .lvc replaced by .srt.
    QCOMPARE(FAnswers.SaveSpecs[0].FileName, Path("show.srt"));
    QVERIFY(FAnswers.SaveSpecs[0].Filter.contains("*.vtt"));
    QCOMPARE(FAnswers.Messages, QStringList());
    QCOMPARE(ReadAll(Path("out.srt")), SubtitleFile::ExportSrt(FSession->Script()));
    QVERIFY(ReadAll(Path("out.srt"))
                .startsWith("1\r\n00:00:00,000 --> 00:00:01,490\r\nshow 1\r\n\r\n"
                            "2\r\n00:00:01,500 --> 00:00:01,500\r\nla \xE2\x99\xAA la\r\n"));
}

void TstMainFormSubtitles::exportThatCannotWriteSaysSo() {
    // The folder does not exist, so the write fails and exactly one message is expected.
    FAnswers.SaveAnswers = {Path("no-folder/out.srt")};
    SubtitleItem(FForm->File1, "Export")->trigger();
    QCOMPARE(FAnswers.Messages.size(), 1);
    QVERIFY(FAnswers.Messages[0].startsWith("Unable to save file"));
}

QTEST_MAIN(TstMainFormSubtitles)
#include "tst_mainformsubtitles.moc"
