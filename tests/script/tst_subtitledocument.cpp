// The subtitle import and export on the open script (names, Save's target, undo point, what a
// failed read leaves) and the command-line conversions to and from subtitle files.
#include "ScriptTestUtil.h"
#include "script/CaptionScript.h"
#include "script/ScriptDocument.h"
#include "script/SubtitleDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Fixtures are found under the folder that LUMIVANTA_FIXTURES names at build time.
QString Fixture(const QString& name) {
    return QStringLiteral(LUMIVANTA_FIXTURES "/") + name;
}
// The path of the built captioning program, run by the --convert tests.
const QString kProgram = QStringLiteral(LUMIVANTA_BINARY_DIR "/src/app/lumivanta-captioning");
} // namespace

// Tests the subtitle import and export as they act on a TScriptDocument: derived file names, the
// Save target, undo points, what a failed read leaves, and the program's --convert mode.
class TestSubtitleDocument : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before every test function. Each test therefore gets a new temporary
    // folder, and replacing the unique_ptr removes the previous test's folder.
    void init() { FDir = std::make_unique<QTemporaryDir>(); }
    void names();
    void importReplacesTheScriptAndItsSaveTarget();
    void unreadableFilesChangeNothing_data();
    void unreadableFilesChangeNothing();
    void aBadLineKeepsTheRowsAndTheNames();
    void exportWritesAtomically();
    void convert_data();
    void convert();
    void convertRefusesAPartialImport();

private:
    QString Path(const QString& name) const { return FDir->filePath(name); }
    std::unique_ptr<QTemporaryDir> FDir;
};

void TestSubtitleDocument::names() {
    // The extension is swapped for .lvc.
    QCOMPARE(SubtitleScriptName("/a/film.srt"), QStringLiteral("/a/film.lvc"));
    // A name without an extension gets .lvc appended. The dot in the folder name "a.b" is not
    // taken for one.
    QCOMPARE(SubtitleScriptName("/a.b/film"), QStringLiteral("/a.b/film.lvc"));
    QCOMPARE(SubtitleExportName("/a/show.lvc"), QStringLiteral("/a/show.srt"));
    // An empty name gives an empty name, not ".srt".
    QCOMPARE(SubtitleExportName(""), QString());
}

void TestSubtitleDocument::importReplacesTheScriptAndItsSaveTarget() {
    CaptionScript s;
    // QStringList(10) holds ten empty strings.
    QStringList reopen(10);
    TScriptDocument doc(s, reopen, Path("backups"));
    s.SetCell(CaptionScript::ColCaption, 1, "the show");
    // The Save target and the current name are both set to show.lvc, so 323..328 can see both move
    // to film.lvc.
    doc.SetSaveFileName(Path("show.lvc"));
    doc.SetCurrentScriptName(Path("show.lvc"));
    int undoPoints = 0;
    bool changedAtUndoPoint = false;
    QString captionAtUndoPoint;
    // The handler records what the script looked like at the moment the undo point was asked for,
    // before the import changed it.
    connect(&s, &CaptionScript::undoPointRequested, this, [&] {
        ++undoPoints;
        changedAtUndoPoint = s.Changed();
        captionAtUndoPoint = s.Cell(CaptionScript::ColCaption, 1);
    });
    // The fixture is copied into the temporary folder so that the derived film.lvc lands there and
    // not beside the fixtures.
    QVERIFY(QFile::copy(Fixture("srt_no_final_blank_line.srt"), Path("film.srt")));
    SubtitleFile::TImportResult r;
    QString error;
    QVERIFY(ImportSubtitleFile(doc, Path("film.srt"), &r, &error));
    QVERIFY(r.Complete);
    QVERIFY(error.isEmpty());
    // One undo point, of the script as it was, with the changed flag set first.
    QCOMPARE(undoPoints, 1);
    QVERIFY(changedAtUndoPoint);
    QCOMPARE(captionAtUndoPoint, QStringLiteral("the show"));
    QVERIFY(s.Changed());
    // This fixture imports as START AUTO on row 1, three subtitles on rows 2..4 and STOP AUTO on
    // row 5, with the current row left on STOP AUTO.
    QVERIFY(s.IsAutoStart(1));
    QCOMPARE(s.Cell(CaptionScript::ColCaption, 2), QStringLiteral("First"));
    QVERIFY(s.IsAutoStop(5));
    QCOMPARE(s.CurrentRow(), 5);
    // Save writes where the window caption says, never over the script that was open.
    QCOMPARE(doc.CurrentScriptName(), Path("film.lvc"));
    QCOMPARE(doc.SaveFileName(), Path("film.lvc"));
    // The import only names the new file; nothing is written until Save.
    QVERIFY(!QFileInfo::exists(Path("film.lvc")));
    QVERIFY(doc.Save());
    QVERIFY(QFileInfo::exists(Path("film.lvc")));
    // show.lvc was never created, so Save did not write the old name.
    QVERIFY(!QFileInfo::exists(Path("show.lvc")));
}

void TestSubtitleDocument::unreadableFilesChangeNothing_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("missing") << "missing.srt";
    QTest::newRow("WebVTT without header") << "vtt_missing_header.vtt";
    QTest::newRow("too large") << "big.srt";
    QTest::newRow("a folder") << "folder.srt";
}

void TestSubtitleDocument::unreadableFilesChangeNothing() {
    QFETCH(QString, file);
    // All four unreadable cases are set up for every row, and only the row's own file is imported.
    QVERIFY(QFile::copy(Fixture("vtt_missing_header.vtt"), Path("vtt_missing_header.vtt")));
    QFile big(Path("big.srt"));
    // resize makes a file one byte past kMaxFileBytes without writing its contents.
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(SubtitleFile::kMaxFileBytes + 1));
    big.close();
    // A folder named like a subtitle file stands in the way of a read.
    QVERIFY(QDir(FDir->path()).mkdir("folder.srt"));
    CaptionScript s;
    QStringList reopen(10);
    TScriptDocument doc(s, reopen, Path("backups"));
    s.SetCell(CaptionScript::ColCaption, 1, "the show");
    doc.SetSaveFileName(Path("show.lvc"));
    QString error;
    SubtitleFile::TImportResult r;
    QVERIFY(!ImportSubtitleFile(doc, Path(file), &r, &error));
    QVERIFY(!error.isEmpty());
    // Both the caption and the header row are as they were, so the failed read did not clear the
    // table.
    QCOMPARE(s.Cell(CaptionScript::ColCaption, 1), QStringLiteral("the show"));
    QCOMPARE(s.Cell(CaptionScript::ColCaption, 0), QStringLiteral("Caption"));
    QVERIFY(!s.Changed());
    QCOMPARE(doc.SaveFileName(), Path("show.lvc"));
    // The current name was never set here, and a failed import does not set it either.
    QCOMPARE(doc.CurrentScriptName(), QString());
}

void TestSubtitleDocument::aBadLineKeepsTheRowsAndTheNames() {
    CaptionScript s;
    QStringList reopen(10);
    TScriptDocument doc(s, reopen, Path("backups"));
    SubtitleFile::TImportResult r;
    QString error;
    // The import returns true although r.Complete is false: the rows before the bad line are kept.
    QVERIFY(ImportSubtitleFile(doc, Fixture("srt_missing_arrow.srt"), &r, &error));
    QVERIFY(!r.Complete);
    QCOMPARE(r.FailedLine, 6);
    QVERIFY(error.contains("srt_missing_arrow.srt"));
    QVERIFY(error.contains("Line 6"));
    QCOMPARE(s.Cell(CaptionScript::ColCaption, 2), QStringLiteral("First"));
    // Even a partial import renames the document after the subtitle file.
    QCOMPARE(doc.CurrentScriptName(), SubtitleScriptName(Fixture("srt_missing_arrow.srt")));
}

void TestSubtitleDocument::exportWritesAtomically() {
    CaptionScript s;
    // One row with a caption and no Timing, so it starts and ends at zero.
    s.SetCell(CaptionScript::ColCaption, 1, "one");
    QString error;
    QVERIFY(SubtitleFile::WriteSubtitleFile(s, Path("out.srt"), &error));
    // SRT output: number, time line with commas, text, empty line, all ended by CR LF.
    QCOMPARE(ReadAll(Path("out.srt")), QByteArray("1\r\n00:00:00,000 --> 00:00:00,000\r\none\r\n\r\n"));
    // The upper-case .VTT extension still selects WebVTT, with its header and full-stop times.
    QVERIFY(SubtitleFile::WriteSubtitleFile(s, Path("out.VTT"), &error));
    QVERIFY(ReadAll(Path("out.VTT")).startsWith("WEBVTT\r\n\r\n1\r\n00:00:00.000 --> 00:00:00.000\r\n"));
    // A missing folder makes the write fail with an "Unable to save file" message.
    QVERIFY(!SubtitleFile::WriteSubtitleFile(s, Path("no-folder/out.srt"), &error));
    QVERIFY(error.startsWith("Unable to save file"));
}

void TestSubtitleDocument::convert_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // Each row gives an input and an output name inside the temporary folder.
    QTest::newRow("SRT to script") << Fixture("srt_utf16le_bom.srt") << "a.lvc";
    QTest::newRow("WebVTT to script") << Fixture("vtt_identifiers_settings_notes.vtt") << "b.lvc";
    QTest::newRow("script to SRT") << Fixture("lvc_older_layout_with_timing.lvc") << "c.srt";
    QTest::newRow("script to WebVTT") << Fixture("lvc_older_layout_with_timing.lvc") << "d.vtt";
    QTest::newRow("SRT to WebVTT") << Fixture("srt_cp1252_accents.srt") << "e.vtt";
}

void TestSubtitleDocument::convert() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    // The program is built with this test (a dependency of its target): missing is a failure.
    QVERIFY2(QFileInfo::exists(kProgram), qPrintable(kProgram + QStringLiteral(" is not built")));
    QProcess p;
    // The program runs as "--convert in out"; the test waits up to 30 seconds and takes any exit
    // code other than 0 as failure, with stderr as the message.
    p.start(kProgram, {"--convert", in, Path(out)});
    QVERIFY(p.waitForFinished(30000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    // The same as the import or export done here.
    CaptionScript expected;
    QStringList reopen(10);
    TScriptDocument doc(expected, reopen, Path("backups"));
    // IsSubtitleFileName decides whether the input is imported as subtitles or loaded as a script.
    if (SubtitleFile::IsSubtitleFileName(in))
        QVERIFY(ImportSubtitleFile(doc, in, nullptr, nullptr));
    else
        QVERIFY(doc.LoadFromFile(in));
    if (SubtitleFile::IsSubtitleFileName(out)) {
        // A subtitle output must equal, byte for byte, what Export writes in the format its name
        // selects.
        QCOMPARE(ReadAll(Path(out)), SubtitleFile::Export(expected, SubtitleFile::FormatOf(out)));
    } else {
        CaptionScript got;
        // The loaded copy reuses the same list of ten strings and the same backups folder.
        TScriptDocument gotDoc(got, reopen, Path("backups"));
        QVERIFY(gotDoc.LoadFromFile(Path(out)));
        expected.SetFixedHeaders(); // the header row an import leaves empty comes back on load
        expected.CheckCaptions();
        // Row by row first, so a failure shows the first row that differs. The count comes after,
        // so rows only in got also fail.
        for (int r = 0; r < expected.RowCount(); ++r)
            QCOMPARE(RowOf(got, r), RowOf(expected, r));
        QCOMPARE(got.RowCount(), expected.RowCount());
    }
}

void TestSubtitleDocument::convertRefusesAPartialImport() {
    QVERIFY2(QFileInfo::exists(kProgram), qPrintable(kProgram + QStringLiteral(" is not built")));
    QProcess p;
    p.start(kProgram, {"--convert", Fixture("srt_two_text_lines.srt"), Path("x.lvc")});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(p.readAllStandardError().contains("Line 10"));
    QVERIFY(!QFileInfo::exists(Path("x.lvc")));
    // The same QProcess is started again once the first run has finished. A missing script also
    // exits with 2 and writes nothing.
    p.start(kProgram, {"--convert", Path("none.lvc"), Path("x.srt")});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(!QFileInfo::exists(Path("x.srt")));
}

QTEST_GUILESS_MAIN(TestSubtitleDocument)
#include "tst_subtitledocument.moc"
