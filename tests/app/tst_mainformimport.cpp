// File > Import Text and File > Export: text and spreadsheets through the main window, with
// the questions they ask, what they do to unsaved changes, the changed flag and undo.
#include "MainFormTestUtil.h"
#include "ScriptedPrompts.h"
#include "app/MainForm.h"
#include "script/ScriptSpreadsheet.h"
#include "show/Session.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Row 0 holds headers (Cell(7, 0) is "French"), so this starts at row 1: for a ten-line script
// with RowCount 11 it returns ten cells.
QStringList Column(const CaptionScript& s, int col) {
    QStringList cells;
    for (int r = 1; r < s.RowCount(); ++r)
        cells << s.Cell(col, r);
    return cells;
}

// True only when the file opens and every byte is written; a short write counts as failure.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// An unreadable file yields an empty array, so comparisons against expected content fail instead
// of stopping the run.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Looks one submenu deep only: the first action of the menu whose text is menu and that carries a
// submenu, then the item named text inside it; nullptr when either is missing.
QAction* Item(QMenu* file, const QString& menu, const QString& text) {
    for (QAction* a : file->actions())
        if (a->menu() && a->text() == menu)
            for (QAction* b : a->menu()->actions())
                if (b->text() == text) return b;
    return nullptr;
}
} // namespace

// init and cleanup give each test a fresh folder, session, window and empty answer queues, so
// files and answers never carry over.
class TstMainFormImport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { apptest::IsolateUserFolders(); }
    void init();
    void cleanup();
    void menuItemsAreAvailable();
    void textIntoCaptionsReplacesTheScript();
    void textIntoCaptionsOffersUnsavedChangesForSaving();
    void cancellingTheColumnChoiceChangesNothing();
    void textIntoALanguageColumnCanBeUndone();
    void textIntoANewColumn_data();
    void textIntoANewColumn();
    void textExport();
    void spreadsheetExportAsksBeforeOverwriting();
    void spreadsheetRoundTrip_data();
    void spreadsheetRoundTrip();
    void aWorkbookThatCannotBeReadChangesNothing();
    void anExportThatCannotBeWrittenSaysSo_data();
    void anExportThatCannotBeWrittenSaysSo();

private:
    // A ten-line script with a "French" column, opened from a file and edited (changed flag set),
    // in edit mode.
    void OpenTenLines();
    QString Path(const QString& name) const { return FDir->filePath(name); }

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TSession> FSession;
    std::unique_ptr<TMainForm> FForm;
    TScriptedPrompts::TShared FAnswers;
};

void TstMainFormImport::init() {
    FDir = std::make_unique<QTemporaryDir>();
    // Cleared before the prompts object is handed to the window, so every queue and record starts
    // empty.
    FAnswers = {};
    apptest::StartWindow(FSession, FForm, apptest::SessionOptions(*FDir),
                         std::make_unique<TScriptedPrompts>(FAnswers));
}

// Form first, since it was built on the session, and the folder last because both may still touch
// files in it.
void TstMainFormImport::cleanup() {
    FForm.reset();
    FSession.reset();
    FDir.reset();
}

// ten.lvc has lines "cap 1" to "cap 10"; the French column becomes index 7 with "fr 1" to "fr 10".
// SetChanged and AddToUndo make this an unsaved edit with its own undo step, and clearing
// Questions means tests see only the questions their own action asks.
void TstMainFormImport::OpenTenLines() {
    apptest::WriteNumberedScript(Path(QStringLiteral("ten.lvc")), 10, QStringLiteral("cap"));
    FAnswers.OpenAnswers = {Path(QStringLiteral("ten.lvc"))};
    FForm->Open1Click();
    FForm->EnterEditMode();
    CaptionScript& s = FSession->Script();
    s.AddLanguageColumn(QStringLiteral("French"));
    for (int r = 1; r <= 10; ++r)
        s.SetCell(7, r, QStringLiteral("fr %1").arg(r));
    s.SetChanged(true);
    s.AddToUndo();
    FAnswers.Questions.clear();
}

void TstMainFormImport::menuItemsAreAvailable() {
    FForm->EnterEditMode();
    // Four menu and item pairs; QVERIFY2 names the pair that is disabled.
    for (const QString menu : {QStringLiteral("Import Text"), QStringLiteral("Export")})
        for (const QString text : {QStringLiteral("Text"), QStringLiteral("Excel spreadsheet")}) {
            QAction* a = Item(FForm->File1, menu, text);
            QVERIFY(a);
            QVERIFY2(a->isEnabled(), qPrintable(menu + QLatin1Char('>') + text));
        }
}

void TstMainFormImport::textIntoCaptionsReplacesTheScript() {
    OpenTenLines();
    // With the flag cleared the import has nothing to offer for saving, checked by the empty
    // Questions below.
    FSession->Script().SetChanged(false);
    // CR LF lines; the tab inside "tw\to" is expected to vanish and the two bytes around "three"
    // to come back as the characters compared below.
    QVERIFY(WriteFile(Path(QStringLiteral("three.txt")), "one\r\ntw\to\r\n\x93three\x94\r\n"));
    FAnswers.OpenAnswers = {Path(QStringLiteral("three.txt"))};
    FAnswers.ChooseAnswers = {QStringLiteral("Caption")};
    FForm->ImportText1Click();
    QCOMPARE(FAnswers.OpenSpecs.last().Filter, QStringLiteral("Text Files (*.txt)"));
    // The column choice lists Caption, the existing French column and "New column".
    QCOMPARE(FAnswers.ChooseCaptions,
             QStringList{QStringLiteral(
                 "Please choose column to import to|Column|Caption|Caption,French,New column")});
    QVERIFY(FAnswers.Questions.isEmpty()); // nothing unsaved
    const CaptionScript& s = FSession->Script();
    // Three imported lines plus the header row give RowCount 4.
    QCOMPARE(s.RowCount(), 4);
    QCOMPARE(Column(s, CaptionScript::ColCaption),
             (QStringList{"one", "two", QStringLiteral("\u00A8three\u00A8")}));
    // Imported lines are numbered 1 to 3 and get the justification, brightness and speed values
    // compared on the following lines.
    QCOMPARE(Column(s, CaptionScript::ColLine), (QStringList{"1", "2", "3"}));
    QCOMPARE(Column(s, CaptionScript::ColJustification), (QStringList{"Left", "Left", "Left"}));
    QCOMPARE(Column(s, CaptionScript::ColBright), (QStringList{"100", "100", "100"}));
    QCOMPARE(Column(s, CaptionScript::ColSpeed), (QStringList{"35", "35", "35"}));
    // The French column survives with its header, but its cells are emptied.
    QCOMPARE(Column(s, 7), (QStringList{"", "", ""}));
    QCOMPARE(s.Cell(7, 0), QStringLiteral("French"));
    // A replaced script starts unchanged, as after opening a file.
    QVERIFY(!s.Changed());
}

// Replacing the script offers its unsaved changes for saving as Open does; Cancel keeps it.
void TstMainFormImport::textIntoCaptionsOffersUnsavedChangesForSaving() {
    OpenTenLines();
    QVERIFY(WriteFile(Path(QStringLiteral("three.txt")), "a\nb\nc\n"));
    FAnswers.OpenAnswers = {Path(QStringLiteral("three.txt"))};
    FAnswers.ChooseAnswers = {QStringLiteral("Caption")};
    // Cancel at the save question stops the import: still header plus ten lines, still changed.
    FAnswers.AskAnswers = {QMessageBox::Cancel};
    FForm->ImportText1Click();
    QCOMPARE(FAnswers.Questions, QStringList{QStringLiteral("Save Changes?")});
    QCOMPARE(FSession->Script().RowCount(), 11);
    QVERIFY(FSession->Script().Changed());

    FAnswers.OpenAnswers = {Path(QStringLiteral("three.txt"))};
    FAnswers.ChooseAnswers = {QStringLiteral("Caption")};
    // Yes writes the script back to ten.lvc, the file it was opened from, before replacing it.
    FAnswers.AskAnswers = {QMessageBox::Yes};
    FForm->ImportText1Click();
    QCOMPARE(FSession->Script().RowCount(), 4);
    // Saved before it was replaced.
    CaptionScript saved;
    QFile f(Path(QStringLiteral("ten.lvc")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Reading ten.lvc back proves the French edits reached disk, not only the in-memory script.
    QVERIFY(ScriptFile::LoadFromStream(saved, f));
    QCOMPARE(saved.RowCount(), 11);
    QCOMPARE(saved.Cell(7, 10), QStringLiteral("fr 10"));
}

void TstMainFormImport::cancellingTheColumnChoiceChangesNothing() {
    OpenTenLines();
    QVERIFY(WriteFile(Path(QStringLiteral("three.txt")), "a\nb\nc\n"));
    FAnswers.OpenAnswers = {Path(QStringLiteral("three.txt"))};
    // An empty answer is a cancelled column choice.
    FAnswers.ChooseAnswers = {QString()};
    const QStringList captions = Column(FSession->Script(), CaptionScript::ColCaption);
    FForm->ImportText1Click();
    QCOMPARE(Column(FSession->Script(), CaptionScript::ColCaption), captions);
    QCOMPARE(Column(FSession->Script(), 7).last(), QStringLiteral("fr 10"));
    // Cancelling the choice also means no save question was asked.
    QVERIFY(FAnswers.Questions.isEmpty());
}

// Twelve lines into "French" of a ten-line script: lines 1..10 filled, the rest dropped. The
// script stays marked as changed (closing asks to save it) and Undo brings the column back.
void TstMainFormImport::textIntoALanguageColumnCanBeUndone() {
    OpenTenLines();
    QByteArray text;
    for (int i = 1; i <= 12; ++i)
        text += "nouveau " + QByteArray::number(i) + "\r\n";
    QVERIFY(WriteFile(Path(QStringLiteral("twelve.txt")), text));
    FAnswers.OpenAnswers = {Path(QStringLiteral("twelve.txt"))};
    FAnswers.ChooseAnswers = {QStringLiteral("French")};
    FForm->ImportText1Click();
    const CaptionScript& s = FSession->Script();
    QCOMPARE(s.RowCount(), 11);
    QCOMPARE(s.Cell(7, 1), QStringLiteral("nouveau 1"));
    QCOMPARE(s.Cell(7, 10), QStringLiteral("nouveau 10"));
    QCOMPARE(s.Cell(CaptionScript::ColCaption, 4), QStringLiteral("cap 4"));
    // Filling a language column keeps the script, so there is nothing to offer for saving.
    QVERIFY(FAnswers.Questions.isEmpty());
    QVERIFY(s.Changed());
    // Undo returns to the step AddToUndo recorded in OpenTenLines.
    FForm->Undo1Click();
    QCOMPARE(s.Cell(7, 1), QStringLiteral("fr 1"));
    QCOMPARE(s.Cell(7, 10), QStringLiteral("fr 10"));
}

void TstMainFormImport::textIntoANewColumn_data() {
    // A typed name becomes the header; an empty answer, a cancelled name question, falls back to
    // "New column".
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("header");
    QTest::newRow("named") << "Deutsch"
                           << "Deutsch";
    QTest::newRow("name question cancelled") << ""
                                             << "New column";
}

void TstMainFormImport::textIntoANewColumn() {
    QFETCH(QString, answer);
    QFETCH(QString, header);
    OpenTenLines();
    QVERIFY(WriteFile(Path(QStringLiteral("two.txt")), "eins\nzwei\n"));
    FAnswers.OpenAnswers = {Path(QStringLiteral("two.txt"))};
    FAnswers.ChooseAnswers = {QStringLiteral("New column")};
    FAnswers.TextAnswers = {answer};
    FForm->ImportText1Click();
    QCOMPARE(FAnswers.TextPrompts, QStringList{QStringLiteral("Please enter name of new column|New column")});
    const CaptionScript& s = FSession->Script();
    // Nine columns: French sits at 7, so the new column is index 8.
    QCOMPARE(s.ColCount(), 9);
    QCOMPARE(s.Cell(8, 0), header);
    QCOMPARE(s.Cell(8, 1), QStringLiteral("eins"));
    QCOMPARE(s.Cell(8, 2), QStringLiteral("zwei"));
    // Only two lines came in, so row 3 of the new column stays empty.
    QCOMPARE(s.Cell(8, 3), QString());
    QVERIFY(s.Changed());
}

void TstMainFormImport::textExport() {
    OpenTenLines();
    // Caption 2 gets 0x1F characters around a word with a non-ASCII letter.
    FSession->Script().SetCell(CaptionScript::ColCaption, 2,
                               QStringLiteral("\x1F"
                                              "Caf\u00E9\x1F"));
    FAnswers.SaveAnswers = {Path(QStringLiteral("out.txt"))};
    FForm->ExportCaptionsToTextClick();
    QCOMPARE(FAnswers.SaveSpecs.last().Filter, QStringLiteral("Text File (*.txt)"));
    QCOMPARE(FAnswers.SaveSpecs.last().DefaultSuffix, QStringLiteral("txt"));
    const QByteArray bytes = ReadFile(Path(QStringLiteral("out.txt")));
    // Lines end CR LF, 0x1F passes through, and the accented letter is written as the single byte
    // 0xE9, not as UTF-8.
    QVERIFY(bytes.startsWith("cap 1\r\n\x1F"
                             "Caf\xE9\x1F\r\ncap 3\r\n"));
    QVERIFY(bytes.endsWith("cap 10\r\n"));
}

void TstMainFormImport::spreadsheetExportAsksBeforeOverwriting() {
    OpenTenLines();
    const QString path = Path(QStringLiteral("out.xls"));
    FAnswers.SaveAnswers = {path};
    FForm->Excel1Click();
    QVERIFY(FAnswers.Questions.isEmpty());
    // The save dialog's own overwrite check is off; the window asks instead, as the second export
    // shows.
    QVERIFY(!FAnswers.SaveSpecs.last().ConfirmOverwrite);
    const QByteArray first = ReadFile(path);
    QVERIFY(first.startsWith("\xD0\xCF\x11\xE0"));

    // Changes the script so that an overwrite would give different bytes.
    FSession->Script().SetCell(CaptionScript::ColCaption, 1, QStringLiteral("changed"));
    FAnswers.SaveAnswers = {path};
    FAnswers.AskAnswers = {QMessageBox::No};
    FForm->Excel1Click();
    // The question embeds the path and a lone \r between its two sentences.
    QCOMPARE(FAnswers.Questions, QStringList{QStringLiteral("File ") + path +
                                             QStringLiteral(" already exists\rOk to overwrite ?")});
    // No leaves the earlier file byte for byte.
    QCOMPARE(ReadFile(path), first);

    FAnswers.SaveAnswers = {path};
    FAnswers.AskAnswers = {QMessageBox::Yes};
    FForm->Excel1Click();
    // Yes writes the changed script over it.
    QVERIFY(ReadFile(path) != first);
}

void TstMainFormImport::spreadsheetRoundTrip_data() {
    QTest::addColumn<QString>("suffix");
    QTest::newRow("xls") << "xls";
    QTest::newRow("xlsx") << "xlsx";
}

// Exported and imported again, every cell comes back, header row included; the import
// neither renumbers nor touches the changed flag.
void TstMainFormImport::spreadsheetRoundTrip() {
    QFETCH(QString, suffix);
    OpenTenLines();
    CaptionScript& s = FSession->Script();
    // An empty line number, non-ASCII and 0x1F in a caption, and a renamed header in column 6 must
    // all come back exactly.
    s.SetCell(CaptionScript::ColLine, 3, QString());
    s.SetCell(CaptionScript::ColCaption, 4, QStringLiteral("\u00C9l\u00E8ve na\u00EFve \u20AC \x1Fit\x1F"));
    s.SetCell(6, 0, QStringLiteral("Englisch"));
    // Snapshot of every cell, row 0 included.
    std::vector<QStringList> before;
    for (int r = 0; r < s.RowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < s.ColCount(); ++c)
            row << s.Cell(c, r);
        before.push_back(row);
    }
    const QString path = Path(QStringLiteral("round.") + suffix);
    FAnswers.SaveAnswers = {path};
    FForm->Excel1Click();
    QVERIFY(QFile::exists(path));
    // Cleared so the final check shows the import itself leaves the flag alone and no save
    // question arises.
    s.SetChanged(false);
    // Something else in between, so the import has something to replace.
    s.SetRowCount(2);
    FAnswers.OpenAnswers = {path};
    FForm->ImportExcel1Click();
    QVERIFY(FAnswers.OpenSpecs.last().Filter.startsWith(QLatin1String("Excel spreadsheet (*.xls)")));
    QVERIFY(FAnswers.Messages.isEmpty());
    QCOMPARE(s.RowCount(), int(before.size()));
    for (int r = 0; r < s.RowCount(); ++r)
        for (int c = 0; c < s.ColCount(); ++c)
            QCOMPARE(s.Cell(c, r), before[size_t(r)].value(c));
    QVERIFY(!s.Changed());
}

void TstMainFormImport::aWorkbookThatCannotBeReadChangesNothing() {
    OpenTenLines();
    // Answering No does not lose the ten lines: the failed read leaves the script as it was.
    FAnswers.AskAnswers = {QMessageBox::No};
    // QFINDTESTDATA returns an empty string when the fixture is not found, hence the check.
    const QString bad = QFINDTESTDATA("../fixtures/xls_binary_not_a_workbook.xls");
    QVERIFY(!bad.isEmpty());
    FAnswers.OpenAnswers = {bad};
    FForm->ImportExcel1Click();
    QCOMPARE(FAnswers.Questions, QStringList{QStringLiteral("Save Changes?")});
    QCOMPARE(FAnswers.Messages.size(), 1);
    QVERIFY(FAnswers.Messages.first().contains(QLatin1String("not an Excel 97-2003 workbook")));
    QCOMPARE(FSession->Script().RowCount(), 11);
    QCOMPARE(FSession->Script().Cell(7, 10), QStringLiteral("fr 10"));
}

void TstMainFormImport::anExportThatCannotBeWrittenSaysSo_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("text") << "out.txt";
    QTest::newRow("xls") << "out.xls";
    QTest::newRow("xlsx") << "out.xlsx";
}

// A failed export is said, never passed over as if the file had been written.
void TstMainFormImport::anExportThatCannotBeWrittenSaysSo() {
    QFETCH(QString, name);
    // The folder does not exist, so writing fails for each of the three formats.
    const QString path = Path(QStringLiteral("missing/folder/") + name);
    FAnswers.SaveAnswers = {path};
    // Text goes through the text export; both spreadsheet suffixes go through the spreadsheet
    // export.
    if (name.endsWith(QLatin1String(".txt")))
        FForm->ExportCaptionsToTextClick();
    else
        FForm->Excel1Click();
    QCOMPARE(FAnswers.Messages.size(), 1);
    // The single message must name the path; QVERIFY2 prints it when it does not.
    QVERIFY2(FAnswers.Messages.first().contains(path), qPrintable(FAnswers.Messages.first()));
}

QTEST_MAIN(TstMainFormImport)
#include "tst_mainformimport.moc"
