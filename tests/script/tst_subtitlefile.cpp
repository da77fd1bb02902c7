// SubRip and WebVTT import and export: the table an import builds, the timing arithmetic, the
// markup, the encodings, damaged and hostile files, and randomised checks against plain models
// written here (start times to Timing cells, Timing cells to start and end times) and against
// the program's own writer (script -> file -> script).
#include "ScriptTestUtil.h"
#include "script/CaptionScript.h"
#include "script/SubtitleFile.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>

using namespace SubtitleFile;

namespace {

// The italic toggle character captions use; <i> and </i> both become it on import.
const QString kToggle = QString(QChar(0x1F));
// The music note, which import turns into "^" and export turns back.
const QString kNote = QString(QChar(0x266A));

QString Fixture(const char* name) {
    // LUMIVANTA_FIXTURES is the fixture folder given at build time.
    return QStringLiteral(LUMIVANTA_FIXTURES "/") + QLatin1String(name);
}

QString FixtureText(const char* name) {
    QString text, error;
    // On a failed read the error is only printed and the text comes back empty.
    if (!ReadSubtitleText(Fixture(name), text, &error)) qWarning() << error;
    return text;
}

// A subtitle row as an import makes it: Line, CUE, Justification, Bright, Speed, Timing, Caption.
QStringList SubtitleRow(const QString& line, const QString& timing, const QString& caption) {
    // Every imported subtitle gets Left, 30 and 50 and an empty CUE; only Line, Timing and Caption
    // come from the file.
    return {line, "", "Left", "30", "50", timing, caption};
}
QStringList MarkerRow(const QString& marker) {
    // START AUTO and STOP AUTO rows have no line number and 0 in Bright and Speed.
    return {"", "", "", "0", "0", "", marker};
}
QStringList EmptyRow() {
    // Seven empty cells, as an import leaves in the header row and the row after STOP AUTO.
    return QStringList(7);
}

// A fresh seed per run, printed with every failure; SUBTITLE_SEED=n repeats a run.
quint32 Seed() {
    bool ok = false;
    // toUInt fails on an unset or non-numeric variable. Only then does the global generator pick
    // the seed, so SUBTITLE_SEED=0 still fixes the seed to 0.
    const quint32 fixed = qEnvironmentVariable("SUBTITLE_SEED").toUInt(&ok);
    return ok ? fixed : QRandomGenerator::global()->generate();
}

QStringList FixedHeadersRow() {
    return CaptionScript::FixedHeaders();
}

// The start times of an export, as written.
QStringList StartTimes(const QByteArray& file) {
    // Splits the export at CR LF and keeps what stands before " --> " on each time line. For
    // example "00:00:02,000 --> 00:00:02,000" gives "00:00:02,000".
    QStringList starts;
    for (const QString& line : QString::fromUtf8(file).split(QStringLiteral("\r\n")))
        if (line.contains(QStringLiteral(" --> "))) starts << line.section(QStringLiteral(" --> "), 0, 0);
    return starts;
}

QList<QStringList> Rows(const CaptionScript& s) {
    // Every row, the header row included.
    QList<QStringList> rows;
    for (int r = 0; r < s.RowCount(); ++r)
        rows << RowOf(s, r);
    return rows;
}

// The plain model of the Timing cells an import writes: the first subtitle's start is not
// used; each later subtitle's start minus the one before (0 before the second) goes into the
// line before it; a lone subtitle keeps 0.000.
QStringList ModelTimings(const QList<qint64>& starts) {
    // The sign is taken first and the rest is formatted from the absolute value. -1500 ms
    // therefore reads "-1.500", not "-1.-500".
    auto fmt = [](qint64 ms) {
        const QString sign = ms < 0 ? "-" : "";
        ms = std::llabs(ms);
        return sign + QString::number(ms / 1000) + "." + QString::number(ms % 1000).rightJustified(3, '0');
    };
    QStringList timings(starts.size());
    // A lone subtitle gets "0.000". With two or more, the last entry stays empty because nothing
    // follows it.
    if (starts.size() == 1) timings[0] = "0.000";
    qint64 previous = 0;
    for (int k = 1; k < starts.size(); ++k) {
        timings[k - 1] = fmt(starts[k] - previous);
        previous = starts[k];
    }
    return timings;
}

QString PlainSrtTime(qint64 ms) {
    char buf[40];
    // 3723456 ms gives "01:02:03,456". Hours are not wrapped at 24.
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d,%03d", int(ms / 3600000), int(ms / 60000 % 60),
                  int(ms / 1000 % 60), int(ms % 1000));
    return QString::fromLatin1(buf);
}

QString RandomCaption(QRandomGenerator& rng, EFormat format) {
    // Characters the 8-bit clean-up keeps as they are, italic toggles, the music note's "^",
    // lone line breaks (written as spaces), and for WebVTT the characters it must escape.
    QString alphabet = QStringLiteral("abcXYZ 019.,!?-:;()/\u00e9\u00fc\u00df\u00c5^");
    // Only WebVTT gets &, < and >, which its export must escape.
    if (format == EFormat::Vtt) alphabet += QStringLiteral("&<>");
    QString s;
    // 0..29 characters. About one in forty is a toggle and one in forty a line break, so captions
    // often leave an italic span open.
    const int n = rng.bounded(0, 30);
    for (int i = 0; i < n; ++i) {
        const int pick = rng.bounded(0, 40);
        if (pick == 0)
            s += kToggle;
        else if (pick == 1)
            s += QLatin1Char('\n');
        else
            s += alphabet.at(rng.bounded(0, int(alphabet.size())));
    }
    // A text line of blanks only would read as the empty line that ends a block.
    if (!s.isEmpty() && s.trimmed().isEmpty()) s = QStringLiteral("x");
    return s;
}

} // namespace

class TestSubtitleFile : public QObject {
    Q_OBJECT
private slots:
    void importTwoBlocks();
    void importOneBlockKeepsZeroTiming();
    void importEmptiesHeaderAndKeepsColumnCount();
    void gapIsWholeSecondsAndMilliseconds_data();
    void gapIsWholeSecondsAndMilliseconds();
    void srtTimes_data();
    void srtTimes();
    void vttTimes_data();
    void vttTimes();
    void srtMarkup_data();
    void srtMarkup();
    void vttMarkup_data();
    void vttMarkup();
    void exportTimesAndText();
    void exportIsUtf8WithCrLfWithoutBom();
    void exportWebVtt();
    void damagedFilesStopAtTheBadLine_data();
    void damagedFilesStopAtTheBadLine();
    void lastBlockWithoutEmptyLineStaysInTheRun_data();
    void lastBlockWithoutEmptyLineStaysInTheRun();
    void encodings_data();
    void encodings();
    void webVttBlocks();
    void webVttWithoutHeaderChangesNothing();
    void oversizedFileIsRefusedUnread();
    void longLinesAreCut();
    void randomStartTimesAgainstModel_data();
    void randomStartTimesAgainstModel();
    void randomTimingCellsAgainstModel_data();
    void randomTimingCellsAgainstModel();
    void randomScriptsRoundTrip_data();
    void randomScriptsRoundTrip();
};

// An import lays the table out as an empty header row, START AUTO, the subtitles, STOP AUTO and
// one empty row. The first start (1.000) is not used, and row 2's Timing is the second start,
// 3.500.
void TestSubtitleFile::importTwoBlocks() {
    CaptionScript s;
    const QString text = "1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\n\r\n"
                         "2\r\n00:00:03,500 --> 00:00:04,000\r\nTwo\r\n\r\n";
    const TImportResult r = ImportSrt(s, text);
    QVERIFY(r.Complete);
    QCOMPARE(r.Subtitles, 2);
    const QList<QStringList> expected = {EmptyRow(),
                                         MarkerRow("START AUTO"),
                                         SubtitleRow("1", "3.500", "One"),
                                         SubtitleRow("2", "", "Two"),
                                         MarkerRow("STOP AUTO"),
                                         EmptyRow()};
    QCOMPARE(Rows(s), expected);
    QVERIFY(s.IsAutoStart(1));
    QVERIFY(s.IsAutoStop(4));
    // After a complete import the current row is the STOP AUTO row.
    QCOMPARE(s.CurrentRow(), 4);
}

void TestSubtitleFile::importOneBlockKeepsZeroTiming() {
    CaptionScript s;
    // LF-only breaks are accepted, and the file's own number 7 is kept as the Line.
    QVERIFY(ImportSrt(s, u"7\n00:01:00,000 --> 00:01:02,000\nOnly\n\n").Complete);
    QCOMPARE(RowOf(s, 2), SubtitleRow("7", "0.000", "Only"));
    QVERIFY(s.IsAutoStop(3));
    // Five rows: header, START AUTO, the subtitle, STOP AUTO and the empty row.
    QCOMPARE(s.RowCount(), 5);
}

void TestSubtitleFile::importEmptiesHeaderAndKeepsColumnCount() {
    CaptionScript s;
    // The language column is column 7, filled before the import so the test can see it emptied.
    s.AddLanguageColumn("French");
    s.SetCell(7, 1, "Bonjour");
    s.SetCell(CaptionScript::ColCue, 1, "12");
    QVERIFY(ImportSrt(s, u"1\n00:00:01,000 --> 00:00:02,000\nOne\n\n").Complete);
    // The language column itself stays, though its header and cells are emptied.
    QCOMPARE(s.ColCount(), 8);
    for (int c = 0; c < 8; ++c)
        QCOMPARE(s.Cell(c, 0), QString());
    QCOMPARE(s.Cell(7, 2), QString());
    QCOMPARE(s.Cell(CaptionScript::ColCue, 2), QString());
}

void TestSubtitleFile::gapIsWholeSecondsAndMilliseconds_data() {
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("timing");
    // 00:01:15,200 is 75 s and 200 ms, written "75.200". The first subtitle's 9 s start plays no
    // part.
    QTest::newRow("75.2 s") << "00:01:15,200"
                            << "75.200";
    QTest::newRow("5 ms") << "00:00:00,005"
                          << "0.005";
    QTest::newRow("an hour less 1 ms") << "00:59:59,999"
                                       << "3599.999";
    QTest::newRow("last moment of the day") << "23:59:59,999"
                                            << "86399.999";
    // Two fraction digits are tenths and hundredths: ",5" is 500 ms, not 5 ms.
    QTest::newRow("two-digit fraction") << "00:00:02,5"
                                        << "2.500";
}

void TestSubtitleFile::gapIsWholeSecondsAndMilliseconds() {
    QFETCH(QString, second);
    QFETCH(QString, timing);
    CaptionScript s;
    const QString text = "1\n00:00:09,000 --> 00:00:10,000\nA\n\n2\n" + second + " --> " + second + "\nB\n\n";
    QVERIFY(ImportSrt(s, text).Complete);
    QCOMPARE(s.Cell(CaptionScript::ColTiming, 2), timing);
}

void TestSubtitleFile::srtTimes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("ms");
    // 1 h + 2 min + 3 s + 456 ms = 3600000 + 120000 + 3000 + 456 = 3723456.
    QTest::newRow("comma") << "01:02:03,456" << true << qint64(3723456);
    QTest::newRow("full stop") << "01:02:03.456" << true << qint64(3723456);
    // Single-digit fields are accepted, and ",4" is 400 ms, giving 3723400.
    QTest::newRow("short fields") << "1:2:3,4" << true << qint64(3723400);
    QTest::newRow("no fraction") << "00:00:07" << true << qint64(7000);
    QTest::newRow("blanks around") << "  00:00:01,000 " << true << qint64(1000);
    // SRT times must lie within one day, so hour 24 is refused. So is a twenty-digit hour, which
    // must fail rather than overflow.
    QTest::newRow("hour 24") << "24:00:00,000" << false << qint64(0);
    QTest::newRow("huge hour") << "99999999999999999999:00:00,000" << false << qint64(0);
    QTest::newRow("minute 60") << "00:60:00,000" << false << qint64(0);
    QTest::newRow("second 60") << "00:00:60,000" << false << qint64(0);
    // More than three fraction digits, a sign, too few fields or trailing text all fail.
    QTest::newRow("four-digit fraction") << "00:00:01,0001" << false << qint64(0);
    QTest::newRow("minus") << "-00:00:01,000" << false << qint64(0);
    QTest::newRow("letters") << "aa:bb:cc,ddd" << false << qint64(0);
    QTest::newRow("no seconds") << "00:01" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("trailing text") << "00:00:01,000x" << false << qint64(0);
}

void TestSubtitleFile::srtTimes() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, ms);
    // got starts at -1, and its value is only checked when parsing succeeds.
    qint64 got = -1;
    QCOMPARE(ParseSrtTime(text, got), ok);
    if (ok) QCOMPARE(got, ms);
}

void TestSubtitleFile::vttTimes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("ms");
    // WebVTT is stricter than SRT: only a full stop before the fraction, exactly three fraction
    // digits and two-digit minutes.
    QTest::newRow("with hours") << "01:02:03.456" << true << qint64(3723456);
    // Hours may be left out: 2 min 3.456 s = 123456 ms.
    QTest::newRow("without hours") << "02:03.456" << true << qint64(123456);
    // Unlike SRT, hours may pass 24 (100 h = 360000000 ms), but a seven-digit hour is refused.
    QTest::newRow("hours past a day") << "100:00:00.000" << true << qint64(360000000);
    QTest::newRow("comma") << "00:00:01,000" << false << qint64(0);
    QTest::newRow("one-digit minutes") << "1:02.000" << false << qint64(0);
    QTest::newRow("two-digit fraction") << "00:01.00" << false << qint64(0);
    QTest::newRow("seven-digit hours") << "1000000:00:00.000" << false << qint64(0);
    QTest::newRow("minute 60") << "60:00.000" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
}

void TestSubtitleFile::vttTimes() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, ms);
    qint64 got = -1;
    QCOMPARE(ParseVttTime(text, got), ok);
    if (ok) QCOMPARE(got, ms);
}

void TestSubtitleFile::srtMarkup_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("caption");
    // Only lower-case i, b, u and font tags are markup. Font and b/u tags vanish, i becomes the
    // toggle, and an unclosed or capital tag stays as text.
    QTest::newRow("colour tag in the middle") << "Before <font color=#ff0000>red</font> after"
                                              << "Before red after";
    QTest::newRow("italics") << "<i>So</i> it goes" << kToggle + "So" + kToggle + " it goes";
    QTest::newRow("bold and underline") << "<b>B</b> <u>U</u>"
                                        << "B U";
    QTest::newRow("unclosed colour tag stays") << "a <font color=#fff"
                                               << "a <font color=#fff";
    QTest::newRow("capital tags are text") << "<I>x</I>"
                                           << "<I>x</I>";
    // The note becomes "^", and characters outside Windows-1252 become "?".
    QTest::newRow("music note") << kNote + " la la " + kNote << "^ la la ^";
    QTest::newRow("accents kept") << QString::fromUtf8("Café Grüße") << QString::fromUtf8("Café Grüße");
    QTest::newRow("not in the code page") << QString::fromUtf8("Ж") << "?";
    // The same typographic clean-up applies as in the text import: right quote to apostrophe,
    // ellipsis to three dots.
    QTest::newRow("typographic") << QString::fromUtf8("it\u2019s \u2026") << "it's ...";
}

void TestSubtitleFile::srtMarkup() {
    QFETCH(QString, line);
    QFETCH(QString, caption);
    QCOMPARE(SrtCaptionText(line), caption);
}

void TestSubtitleFile::vttMarkup_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    // Voice and class tags are dropped with their annotations, and <i.x> with a class still
    // toggles italics.
    QTest::newRow("voice and class") << "<v Bob>Hi</v> <c.red>there</c>"
                                     << "Hi there";
    QTest::newRow("italic with class") << "<i.x>So</i> it" << kToggle + "So" + kToggle + " it";
    // A timestamp tag inside a cue is removed.
    QTest::newRow("timestamp tag") << "one <00:00:01.500>two"
                                   << "one two";
    // Named and numeric entities are decoded. U+263A, outside Windows-1252, becomes "?", and an
    // unknown entity stays as written.
    QTest::newRow("entities") << "a &amp; b &lt;c&gt; &#233; &#x263A; &bogus;"
                              << QString::fromUtf8("a & b <c> é ? &bogus;");
    // A "<" that starts no tag is kept.
    QTest::newRow("lone angle") << "a < b"
                                << "a < b";
}

void TestSubtitleFile::vttMarkup() {
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QCOMPARE(VttCaptionText(text), caption);
}

void TestSubtitleFile::exportTimesAndText() {
    CaptionScript s;
    // Row 2's Timing has leading blanks and still reads as 2 s. Rows 3 and 5 have no Timing and
    // count as zero. Marker rows are not exported, and row 7, past STOP AUTO, still is.
    FillScript(s, {{"Line", "CUE", "Justification", "Bright", "Speed", "Timing", "Caption"},
                   {"", "", "", "0", "0", "", "START AUTO"},
                   {"1", "", "Left", "100", "35", "   2.000", "Two " + kToggle + "word" + kToggle + " here"},
                   {"2", "", "Left", "100", "35", "", kToggle + "open to the end"},
                   {"3", "", "Left", "100", "35", "1.5", "CO: a comment ^"},
                   {"", "", "", "0", "0", "", "STOP AUTO"},
                   {"4", "", "Left", "100", "35", "", ""}});
    const QString out = QString::fromUtf8(ExportSrt(s));
    const QString expected = "1\r\n00:00:00,000 --> 00:00:01,990\r\nTwo <i>word</i> here\r\n\r\n"
                             "2\r\n00:00:02,000 --> 00:00:02,000\r\n<i>open to the end</i>\r\n\r\n"
                             "3\r\n00:00:02,000 --> 00:00:03,490\r\nCO: a comment " +
                             kNote +
                             "\r\n\r\n"
                             "4\r\n00:00:03,500 --> 00:00:03,500\r\n\r\n\r\n";
    QCOMPARE(out, expected);
}

void TestSubtitleFile::exportIsUtf8WithCrLfWithoutBom() {
    CaptionScript s;
    // The caption holds a line break and a "^", which the expected bytes show as a space and as
    // the UTF-8 music note.
    FillScript(s, {FixedHeadersRow(), {"1", "", "Left", "100", "35", "", QString::fromUtf8("^ Café\nbis")}});
    const QByteArray bytes = ExportSrt(s);
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(bytes, QByteArray("1\r\n00:00:00,000 --> 00:00:00,000\r\n\xE2\x99\xAA Caf\xC3\xA9 bis\r\n\r\n"));
}

void TestSubtitleFile::exportWebVtt() {
    CaptionScript s;
    FillScript(s, {FixedHeadersRow(),
                   {"1", "", "Left", "100", "35", "3600.25", "a<b & c>d -->"},
                   {"2", "", "Left", "100", "35", "", kToggle + "^"}});
    const QByteArray expected = "WEBVTT\r\n\r\n"
                                "1\r\n00:00:00.000 --> 01:00:00.240\r\na&lt;b &amp; c&gt;d --&gt;\r\n\r\n"
                                "2\r\n01:00:00.250 --> 01:00:00.250\r\n<i>\xE2\x99\xAA</i>\r\n\r\n";
    QCOMPARE(ExportVtt(s), expected);
}

void TestSubtitleFile::damagedFilesStopAtTheBadLine_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("failedLine");
    // A value of -1 means not checked, for the random fixture whose failing line is not fixed.
    QTest::addColumn<int>("subtitlesKept"); // complete subtitle rows before the bad one
    QTest::newRow("missing arrow") << "srt_missing_arrow.srt" << 6 << 1;
    QTest::newRow("two text lines") << "srt_two_text_lines.srt" << 10 << 2;
    QTest::newRow("hour beyond the day") << "srt_hour_beyond_day.srt" << 10 << 2;
    QTest::newRow("binary garbage") << "srt_binary_garbage.srt" << -1 << -1;
    QTest::newRow("WebVTT missing arrow") << "vtt_missing_arrow.vtt" << 8 << 1;
}

void TestSubtitleFile::damagedFilesStopAtTheBadLine() {
    QFETCH(QString, fixture);
    QFETCH(int, failedLine);
    QFETCH(int, subtitlesKept);
    // QFINDTESTDATA looks for the fixture relative to the test's source and build folders, and
    // returns an empty string if none is found.
    const QString path = QFINDTESTDATA(QStringLiteral("../fixtures/") + fixture);
    QVERIFY(!path.isEmpty());
    QString text, error;
    QVERIFY(ReadSubtitleText(path, text, &error));
    CaptionScript s;
    const TImportResult r = Import(s, text, FormatOf(path, text));
    QVERIFY(!r.Complete);
    // The table has already been replaced with the rows read before the bad line.
    QVERIFY(r.TableReplaced);
    QVERIFY(!r.Error.isEmpty());
    if (failedLine > 0) QCOMPARE(r.FailedLine, failedLine);
    // The error starts with "Line N: " for the line that failed.
    QVERIFY(r.Error.startsWith(QStringLiteral("Line %1: ").arg(r.FailedLine)));
    // Started as an automatic run, never stopped: no STOP AUTO line anywhere.
    QVERIFY(s.IsAutoStart(1));
    for (int row = 2; row < s.RowCount(); ++row)
        QVERIFY2(!s.IsAutoStop(row), qPrintable(QString::number(row)));
    // With no STOP AUTO, the current row stays on the START AUTO row.
    QCOMPARE(s.CurrentRow(), 1);
    if (subtitlesKept < 0) return;
    // The subtitles before the bad one are there in full.
    for (int k = 0; k < subtitlesKept; ++k) {
        QCOMPARE(s.Cell(CaptionScript::ColLine, k + 2), QString::number(k + 1));
        QVERIFY(!s.Cell(CaptionScript::ColCaption, k + 2).isEmpty());
    }
    // Row 2's Timing is the second start when a second subtitle was kept (3.000 in these
    // fixtures), and "0.000" when only one was kept.
    QCOMPARE(s.Cell(CaptionScript::ColTiming, 2), QString(subtitlesKept >= 2 ? "3.000" : "0.000"));
}

void TestSubtitleFile::lastBlockWithoutEmptyLineStaysInTheRun_data() {
    QTest::addColumn<QString>("fixture");
    QTest::newRow("no final empty line") << "srt_no_final_blank_line.srt";
    QTest::newRow("extra empty lines at the end") << "srt_extra_blank_lines_at_end.srt";
}

// Both fixtures must give the same three subtitles with STOP AUTO after them, whether the file has
// no final empty line or several.
void TestSubtitleFile::lastBlockWithoutEmptyLineStaysInTheRun() {
    QFETCH(QString, fixture);
    const QString path = QFINDTESTDATA(QStringLiteral("../fixtures/") + fixture);
    QString text;
    QVERIFY(ReadSubtitleText(path, text, nullptr));
    CaptionScript s;
    QVERIFY(ImportSrt(s, text).Complete);
    const QList<QStringList> expected = {EmptyRow(),
                                         MarkerRow("START AUTO"),
                                         SubtitleRow("1", "3.500", "First"),
                                         SubtitleRow("2", "2.500", "Second"),
                                         SubtitleRow("3", "", "Third"),
                                         MarkerRow("STOP AUTO"),
                                         EmptyRow()};
    QCOMPARE(Rows(s), expected);
}

void TestSubtitleFile::encodings_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("first");
    // The same content in five encodings must read the same, and UTF-16 BE cut short still imports
    // completely.
    QTest::newRow("UTF-16 LE with BOM") << "srt_utf16le_bom.srt" << QString::fromUtf8("Café ^");
    QTest::newRow("UTF-16 BE cut short") << "srt_utf16be_truncated.srt" << QString::fromUtf8("Café ^");
    QTest::newRow("UTF-8 with BOM") << "srt_utf8_bom.srt" << QString::fromUtf8("Café ^");
    QTest::newRow("UTF-8 without BOM") << "srt_utf8_without_bom.srt" << QString::fromUtf8("Café ^");
    QTest::newRow("Windows-1252") << "srt_cp1252_accents.srt" << QString::fromUtf8("Café ^");
}

void TestSubtitleFile::encodings() {
    QFETCH(QString, fixture);
    QFETCH(QString, first);
    const QString path = QFINDTESTDATA(QStringLiteral("../fixtures/") + fixture);
    QString text;
    QVERIFY(ReadSubtitleText(path, text, nullptr));
    CaptionScript s;
    QVERIFY(ImportSrt(s, text).Complete);
    // Row 2's note came back as "^", and row 3's italic span became a toggled pair.
    QCOMPARE(s.Cell(CaptionScript::ColCaption, 2), first);
    QCOMPARE(s.Cell(CaptionScript::ColCaption, 3), kToggle + QString::fromUtf8("Grüße") + kToggle);
    QCOMPARE(s.Cell(CaptionScript::ColTiming, 2), QStringLiteral("3.500"));
    QVERIFY(s.IsAutoStop(4));
}

void TestSubtitleFile::webVttBlocks() {
    const QString path = QFINDTESTDATA("../fixtures/vtt_identifiers_settings_notes.vtt");
    QString text;
    QVERIFY(ReadSubtitleText(path, text, nullptr));
    // A .txt name does not prevent the text from being recognised as WebVTT.
    QCOMPARE(FormatOf(QStringLiteral("x.txt"), text), EFormat::Vtt);
    CaptionScript s;
    const TImportResult r = ImportVtt(s, text);
    QVERIFY2(r.Complete, qPrintable(r.Error));
    // Cue identifiers, settings and NOTE blocks leave no trace in the rows. Entities and italic
    // tags are turned into caption text as in vttMarkup.
    const QList<QStringList> expected = {
        EmptyRow(),
        MarkerRow("START AUTO"),
        SubtitleRow("1", "3.250", "Hello & welcome"),
        SubtitleRow("2", "1.750", kToggle + "Two" + kToggle + " lines of <text>"),
        SubtitleRow("3", "", QString::fromUtf8("^ Café")),
        MarkerRow("STOP AUTO"),
        EmptyRow()};
    QCOMPARE(Rows(s), expected);
}

void TestSubtitleFile::webVttWithoutHeaderChangesNothing() {
    const QString path = QFINDTESTDATA("../fixtures/vtt_missing_header.vtt");
    QString text;
    QVERIFY(ReadSubtitleText(path, text, nullptr));
    // The name still marks the file as WebVTT, though it lacks the header line.
    QCOMPARE(FormatOf(path, text), EFormat::Vtt);
    CaptionScript s;
    s.SetCell(CaptionScript::ColCaption, 1, "keep me");
    const TImportResult r = ImportVtt(s, text);
    QVERIFY(!r.Complete);
    QVERIFY(!r.TableReplaced);
    QCOMPARE(r.FailedLine, 1);
    QCOMPARE(s.Cell(CaptionScript::ColCaption, 1), QStringLiteral("keep me"));
    QCOMPARE(s.Cell(CaptionScript::ColCaption, 0), QStringLiteral("Caption"));
}

void TestSubtitleFile::oversizedFileIsRefusedUnread() {
    QTemporaryDir dir;
    const QString path = dir.filePath("big.srt");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.resize(kMaxFileBytes + 1)); // sparse: costs no disk
    f.close();
    QString text = "untouched", error;
    QVERIFY(!ReadSubtitleText(path, text, &error));
    // A refused file leaves the text argument as it was.
    QCOMPARE(text, QStringLiteral("untouched"));
    QVERIFY(error.contains("too large"));
    // A missing file fails with an "Unable to open file" message.
    QVERIFY(!ReadSubtitleText(dir.filePath("missing.srt"), text, &error));
    QVERIFY(error.startsWith("Unable to open file"));
}

void TestSubtitleFile::longLinesAreCut() {
    // A subtitle number and a caption of a million characters each, and a time line as long.
    const QString huge(1000000, QLatin1Char('9'));
    CaptionScript s;
    const QString text = huge + "\n00:00:01,000 --> 00:00:02,000\n" + huge + "\n\n2\n" + huge + "\nx\n\n";
    const TImportResult r = ImportSrt(s, text);
    QVERIFY(!r.Complete);
    QCOMPARE(r.FailedLine, 6);
    // The error stays short even though the bad line is a million characters long.
    QVERIFY(r.Error.size() < 300);
    // The first block is kept, with its number and caption cut to kMaxCellLength.
    QCOMPARE(s.Cell(CaptionScript::ColLine, 2).size(), kMaxCellLength);
    QCOMPARE(s.Cell(CaptionScript::ColCaption, 2).size(), kMaxCellLength);
    QCOMPARE(VttCaptionText(huge).size(), kMaxCellLength);
}

void TestSubtitleFile::randomStartTimesAgainstModel_data() {
    QTest::addColumn<int>("format");
    // This data function also serves randomTimingCellsAgainstModel and randomScriptsRoundTrip.
    QTest::newRow("SRT") << int(EFormat::Srt);
    QTest::newRow("WebVTT") << int(EFormat::Vtt);
}

void TestSubtitleFile::randomStartTimesAgainstModel() {
    QFETCH(int, format);
    const quint32 seed = Seed();
    QRandomGenerator rng(seed);
    const QByteArray seedText = "seed " + QByteArray::number(seed);
    // Each of 200 rounds builds 1..39 subtitles with a first start under 100 s.
    for (int round = 0; round < 200; ++round) {
        const int n = rng.bounded(1, 40);
        QList<qint64> starts;
        qint64 t = rng.bounded(0, 100000);
        for (int k = 0; k < n; ++k) {
            // Mostly forward, now and then backwards (subtitles out of order).
            t += rng.bounded(0, 8) == 0 ? -qint64(rng.bounded(0, 5000)) : qint64(rng.bounded(0, 120000));
            // Starts stay between 0 and 23:59:59.999, since SRT refuses hour 24.
            t = std::clamp<qint64>(t, 0, 86399999);
            starts << t;
        }
        QString text;
        // A NOTE block after the header must be skipped by the import.
        if (format == int(EFormat::Vtt)) text = "WEBVTT\n\nNOTE from the test\n\n";
        for (int k = 0; k < n; ++k) {
            // Ends are 1.5 s after the start and clamped to the same day; the model does not use
            // them.
            const qint64 end = std::min<qint64>(starts[k] + 1500, 86399999);
            if (format == int(EFormat::Srt)) {
                text += QString::number(k + 1) + "\r\n" + PlainSrtTime(starts[k]) + " --> " +
                        PlainSrtTime(end) + "\r\ncue " + QString::number(k) + "\r\n\r\n";
            } else {
                // Hours written or not, identifiers and settings now and then.
                auto vtt = [&](qint64 ms) {
                    // For example 65000 ms becomes "00:01:05.000" and, half the time under an
                    // hour, "01:05.000".
                    QString s = PlainSrtTime(ms).replace(',', '.');
                    return ms < 3600000 && rng.bounded(0, 2) ? s.mid(3) : s;
                };
                // An optional cue identifier before the time line, and an optional setting after
                // the end time.
                if (rng.bounded(0, 2)) text += "id-" + QString::number(k) + "\n";
                text += vtt(starts[k]) + " --> " + vtt(end) + (rng.bounded(0, 2) ? " align:end" : "") +
                        "\ncue " + QString::number(k) + "\n\n";
            }
        }
        CaptionScript s;
        const TImportResult r = Import(s, text, EFormat(format));
        QVERIFY2(r.Complete, QByteArray(seedText + " " + r.Error.toUtf8()).constData());
        QCOMPARE(r.Subtitles, n);
        // The expected Timing cells, worked out from the starts alone.
        const QStringList model = ModelTimings(starts);
        for (int k = 0; k < n; ++k) {
            QVERIFY2(s.Cell(CaptionScript::ColTiming, k + 2) == model[k],
                     QByteArray(seedText + " round " + QByteArray::number(round) + " line " +
                                QByteArray::number(k + 1) + ": " +
                                s.Cell(CaptionScript::ColTiming, k + 2).toUtf8() + " != " + model[k].toUtf8())
                         .constData());
            QVERIFY2(s.Cell(CaptionScript::ColCaption, k + 2) == "cue " + QString::number(k),
                     QByteArray(seedText).constData());
        }
        // Rows are header, START AUTO and n subtitles, so STOP AUTO is row n + 2.
        QVERIFY2(s.IsAutoStop(n + 2), QByteArray(seedText).constData());
    }
}

void TestSubtitleFile::randomTimingCellsAgainstModel_data() {
    randomStartTimesAgainstModel_data();
}

void TestSubtitleFile::randomTimingCellsAgainstModel() {
    QFETCH(int, format);
    const quint32 seed = Seed();
    QRandomGenerator rng(seed);
    const QByteArray seedText = "seed " + QByteArray::number(seed);
    // The export read by a plain parser: "n", "start --> end", text, empty; times as numbers.
    const QString sep = format == int(EFormat::Vtt) ? "\\." : ",";
    const QRegularExpression timeLine("^(\\d{2,}):(\\d{2}):(\\d{2})" + sep +
                                      "(\\d{3}) --> (\\d{2,}):(\\d{2}):(\\d{2})" + sep + "(\\d{3})$");
    for (int round = 0; round < 200; ++round) {
        CaptionScript s;
        QList<qint64> durations; // the model's milliseconds per exported line
        QList<int> exportedRows;
        const int lines = rng.bounded(1, 30);
        for (int row = 1; row <= lines; ++row) {
            qint64 ms = 0;
            QString cell;
            // Empty, "n/a" and negative cells all count as zero here. "1e12" counts as a full day
            // (86400000 ms), and the rest are 0..9 ms or up to ten minutes written with leading
            // blanks.
            switch (rng.bounded(0, 8)) {
            case 0:
                cell = "";
                break;
            case 1:
                cell = "n/a";
                break;
            case 2:
                cell = "-" + QString::number(rng.bounded(1, 100));
                break;
            case 3:
                cell = "1e12";
                ms = 86400000;
                break;
            case 4:
                ms = rng.bounded(0, 10);
                cell = QString::asprintf("%.3f", ms / 1000.0);
                break;
            default:
                ms = rng.bounded(0, 600000);
                cell = QString::asprintf("%8.3f", ms / 1000.0);
                break;
            }
            // About one row in ten is a START AUTO or STOP AUTO marker. Markers are not exported,
            // and their Timing adds nothing to the running time.
            const bool marker = rng.bounded(0, 10) == 0;
            s.SetCell(CaptionScript::ColLine, row, QString::number(row));
            s.SetCell(CaptionScript::ColTiming, row, cell);
            s.SetCell(CaptionScript::ColCaption, row,
                      marker ? (rng.bounded(0, 2) ? "START AUTO" : "STOP AUTO")
                             : "line " + QString::number(row));
            if (!marker) {
                durations << ms;
                exportedRows << row;
            }
        }
        const QStringList out = QString::fromUtf8(Export(s, EFormat(format))).split("\r\n");
        // WebVTT output opens with "WEBVTT" and an empty line, so its first block starts at index
        // 2. Every block then takes four entries: number, times, text and empty.
        int at = format == int(EFormat::Vtt) ? 2 : 0;
        qint64 running = 0;
        for (int k = 0; k < durations.size(); ++k, at += 4) {
            // Blocks are numbered 1, 2, 3 in output order, whatever the script row numbers are.
            QVERIFY2(out.value(at) == QString::number(k + 1), QByteArray(seedText).constData());
            const QRegularExpressionMatch m = timeLine.match(out.value(at + 1));
            QVERIFY2(m.hasMatch(), QByteArray(seedText + " " + out.value(at + 1).toUtf8()).constData());
            // Groups i..i+3 are hours, minutes, seconds and milliseconds: 01:00:00.240 gives
            // ((1*60+0)*60+0)*1000+240 = 3600240.
            auto ms = [&](int i) {
                return ((m.captured(i).toLongLong() * 60 + m.captured(i + 1).toLongLong()) * 60 +
                        m.captured(i + 2).toLongLong()) *
                           1000 +
                       m.captured(i + 3).toLongLong();
            };
            const qint64 start = running;
            running += durations[k];
            // A zero duration ends at its start. Otherwise the end is 10 ms before the next start
            // but never before this start, so a 5 ms line ends where it starts.
            const qint64 end = durations[k] == 0 ? running : std::max(start, running - 10);
            QVERIFY2(ms(1) == start && ms(5) == end,
                     QByteArray(seedText + " round " + QByteArray::number(round) + " line " +
                                QByteArray::number(k + 1) + ": " + out.value(at + 1).toUtf8())
                         .constData());
            // The text keeps the script's own row number, which can skip numbers where markers
            // were.
            QVERIFY2(out.value(at + 2) == "line " + QString::number(exportedRows[k]),
                     QByteArray(seedText).constData());
            QVERIFY2(out.value(at + 3).isEmpty(), QByteArray(seedText).constData());
        }
        // After the last block only the empty string after the final CR LF is left.
        QVERIFY2(at == out.size() - 1 && out.last().isEmpty(), QByteArray(seedText).constData());
    }
}

void TestSubtitleFile::randomScriptsRoundTrip_data() {
    randomStartTimesAgainstModel_data();
}

void TestSubtitleFile::randomScriptsRoundTrip() {
    QFETCH(int, format);
    const quint32 seed = Seed();
    QRandomGenerator rng(seed);
    const QByteArray seedText = "seed " + QByteArray::number(seed);
    // 300 rounds of 1..24 rows with a random caption and Timing; Bright is set so that these are
    // not empty rows.
    for (int round = 0; round < 300; ++round) {
        CaptionScript original;
        QStringList captions;
        QList<qint64> durations;
        const int lines = rng.bounded(1, 25);
        for (int row = 1; row <= lines; ++row) {
            // Up to 24 lines of under 50 minutes: the run stays within a day, as SRT times must.
            const qint64 ms = rng.bounded(0, 4) == 0 ? 0 : rng.bounded(1, 3000000);
            const QString caption = RandomCaption(rng, EFormat(format));
            // A zero duration is written as an empty cell, the others as "%8.3f" with leading
            // blanks.
            original.SetCell(CaptionScript::ColTiming, row,
                             ms ? QString::asprintf("%8.3f", ms / 1000.0) : "");
            original.SetCell(CaptionScript::ColCaption, row, caption);
            original.SetCell(CaptionScript::ColBright, row, "100");
            captions << caption;
            durations << ms;
        }
        const QByteArray file = Export(original, EFormat(format));
        CaptionScript back;
        // DecodeText turns the exported bytes into text for Import.
        const TImportResult r = Import(back, DecodeText(file), EFormat(format));
        QVERIFY2(r.Complete, QByteArray(seedText + " " + r.Error.toUtf8() + "\n" + file).constData());
        // Four more rows than lines: header, START AUTO, STOP AUTO and the empty row after it.
        QCOMPARE(back.RowCount(), lines + 4);
        QVERIFY(back.IsAutoStart(1));
        QVERIFY(back.IsAutoStop(lines + 2));
        for (int k = 0; k < lines; ++k) {
            // Line breaks became spaces; a span left open came back closed.
            QString caption = captions[k];
            caption.replace(QLatin1Char('\n'), QLatin1Char(' '));
            if (caption.count(kToggle) % 2) caption += kToggle;
            // Each subtitle but the last gets back its own duration, since the next start minus
            // this start is exactly that. 1500 ms reads "1.500", and zero reads "0.000". The last
            // stays empty, except a lone subtitle, which gets "0.000".
            const QString timing =
                k + 1 < lines ? QString::asprintf("%lld.%03lld", durations[k] / 1000, durations[k] % 1000)
                : lines == 1  ? QStringLiteral("0.000")
                              : QString();
            // The expected row uses the import's Left, 30 and 50, not the Bright of 100 set above.
            const QStringList expected = SubtitleRow(QString::number(k + 1), timing, caption);
            QVERIFY2(RowOf(back, k + 2) == expected,
                     QByteArray(seedText + " round " + QByteArray::number(round) + " line " +
                                QByteArray::number(k + 1) + ": " + RowOf(back, k + 2).join('|').toUtf8() +
                                " != " + expected.join('|').toUtf8())
                         .constData());
        }
        // And out again: every subtitle starts when it did. The empty line an import leaves
        // after STOP AUTO goes out too, as an empty subtitle at the last one's start.
        QStringList again = StartTimes(Export(back, EFormat(format)));
        // One more start than lines, and it equals the last subtitle's start.
        QVERIFY2(again.size() == lines + 1 && again.last() == again.at(lines - 1),
                 QByteArray(seedText).constData());
        again.removeLast();
        // With that extra start removed, the second export's starts match the first export's.
        QVERIFY2(again == StartTimes(file), QByteArray(seedText).constData());
    }
}

QTEST_GUILESS_MAIN(TestSubtitleFile)
#include "tst_subtitlefile.moc"
