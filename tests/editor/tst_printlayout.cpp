// The printout without a window: text lines, margins, pagination (against a line-by-line
// model), the pages a job prints, and whole printouts written to PDF and read back with
// pdftotext.
#include "editor/PrintLayout.h"
#include "script/CaptionScript.h"

#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Fills rows 1 to 3 and sets five rows, so with row 0 as the header BuildPrintLines sees four
// lines, the fourth of them empty. The cell right of the caption on row 3 shows that only the
// caption column reaches the printout.
CaptionScript& ThreeLineScript(CaptionScript& s) {
    // Three lines plus the trailing empty line; the Line column holds numbers unlike positions.
    s.SetCell(CaptionScript::ColLine, 1, QStringLiteral("10"));
    s.SetCell(CaptionScript::ColCaption, 1, QStringLiteral("Hello there"));
    s.SetCell(CaptionScript::ColLine, 2, QStringLiteral("x7"));
    s.SetCell(CaptionScript::ColCaption, 2, QStringLiteral("CO:a comment"));
    // The two 0x1F characters around the word are expected unchanged in the printed line, as
    // lines_data shows.
    s.SetCell(CaptionScript::ColCaption, 3, QStringLiteral("an \x1Fitalic\x1F word"));
    s.SetCell(CaptionScript::ColCaption + 1, 3, QStringLiteral("not printed"));
    s.SetRowCount(5);
    return s;
}

// The printed pages' text, one string per page (pdftotext separates pages by form feeds).
QStringList PdfPages(const QString& pdf) {
    // Runs pdftotext with -layout and "-" as the output, so the text comes back on standard output
    // and no file is left behind.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // A failed or timed-out run returns one marker string. The page-count and header checks in
    // pdf() then fail instead of passing on nothing.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {QStringLiteral("<pdftotext failed>")};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    // The form feed after the last page leaves an empty last element, which is dropped so the list
    // length equals the PDF's page count.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

// The "Page N" header a page's text carries.
int HeaderNumber(const QString& pageText) {
    // The pattern is built once and reused across calls. -1 for a missing header can never equal
    // page + 1, which is at least 1.
    static const QRegularExpression re(QStringLiteral("Page (\\d+)"));
    const auto m = re.match(pageText);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Draws the pages of layout in the order that sequence lists them into an A4 PDF at 300 dots per
// inch with zero page margins.
void PrintToPdf(const QString& path, const TPrintLayout& layout, const QList<int>& sequence) {
    QPdfWriter writer(path);
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QVERIFY(PrintPages(writer, layout, sequence));
}

} // namespace

class TestPrintLayout : public QObject {
    Q_OBJECT
private slots:
    // Checked once before any test, because pdf() reads every printout back through this tool.
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("pdftotext (poppler-utils) is needed: run scripts/install-deps.sh");
    }

    // Each expected line is the caption followed by one space, so the trailing empty line becomes
    // a lone space.
    void lines_data() {
        QTest::addColumn<bool>("numbers");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("plain") << false
                               << QStringList{QStringLiteral("Hello there "), QStringLiteral("CO:a comment "),
                                              QStringLiteral("an \x1Fitalic\x1F word "), QStringLiteral(" ")};
        // The numbers are the line positions 1 to 4, not the Line column's "10" and "x7". The
        // empty fourth line still gets its number, so it ends in two spaces.
        QTest::newRow("numbered") << true
                                  << QStringList{QStringLiteral("1 ---- Hello there "),
                                                 QStringLiteral("2 ---- CO:a comment "),
                                                 QStringLiteral("3 ---- an \x1Fitalic\x1F word "),
                                                 QStringLiteral("4 ----  ")};
    }
    void lines() {
        QFETCH(bool, numbers);
        QFETCH(QStringList, expected);
        CaptionScript s;
        QCOMPARE(BuildPrintLines(ThreeLineScript(s), numbers), expected);
    }

    // In the wide-borders row, 600 dots an inch make half an inch 300. The left border of 400 is
    // kept and the top of 100 is raised to 300. The right is 5100 - 400 - 4000 = 700, which is
    // kept, and the bottom is 3300 - 100 - 3000 = 200, which is raised to 300.
    void margins_data() {
        QTest::addColumn<TPageGeometry>("geometry");
        QTest::addColumn<TPageMargins>("margins");
        // The reference A4 sheet: 40-dot borders raised to half an inch, the 186-dot bottom kept.
        QTest::newRow("reference") << TPageGeometry::Reference() << TPageMargins{150, 150, 150, 186};
        // Borders wider than half an inch are kept; the horizontal half inch is used on all sides.
        QTest::newRow("wide borders") << TPageGeometry{600, 300, {5100, 3300}, {400, 100, 4000, 3000}}
                                      << TPageMargins{400, 300, 700, 300};
        // At 72 dots an inch, half an inch is 36, so a sheet with no border gets 36 on every side.
        QTest::newRow("no borders") << TPageGeometry{72, 72, {612, 792}, {0, 0, 612, 792}}
                                    << TPageMargins{36, 36, 36, 36};
    }
    // Besides the margins themselves, the text rectangle must be exactly the paper less those
    // margins. The right and bottom are worked out from QRect's width and height.
    void margins() {
        QFETCH(TPageGeometry, geometry);
        QFETCH(TPageMargins, margins);
        QCOMPARE(PrintMargins(geometry), margins);
        const QRect text = PrintTextRect(geometry);
        QCOMPARE(text.left(), margins.Left);
        QCOMPARE(text.top(), margins.Top);
        QCOMPARE(geometry.Paper.width() - text.left() - text.width(), margins.Right);
        QCOMPARE(geometry.Paper.height() - text.top() - text.height(), margins.Bottom);
    }

    // start and end are 1-based and count only when range is set; "all" passes 2 to 2 to show they
    // are ignored. The expected pages are 0-based, a range is clipped to the page count, a start
    // after the end prints nothing, and 0 copies print as one.
    void sequence_data() {
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("range");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("all") << 3 << false << 2 << 2 << 1 << false << QList<int>{0, 1, 2};
        QTest::newRow("range") << 5 << true << 2 << 4 << 1 << false << QList<int>{1, 2, 3};
        QTest::newRow("range past the end") << 3 << true << 2 << 9 << 1 << false << QList<int>{1, 2};
        QTest::newRow("start after end") << 3 << true << 3 << 2 << 1 << false << QList<int>{};
        QTest::newRow("copies collated") << 2 << false << 1 << 1 << 3 << true << QList<int>{0, 1, 0, 1, 0, 1};
        QTest::newRow("copies uncollated")
            << 2 << false << 1 << 1 << 3 << false << QList<int>{0, 0, 0, 1, 1, 1};
        QTest::newRow("range copies") << 4 << true << 2 << 3 << 2 << true << QList<int>{1, 2, 1, 2};
        QTest::newRow("no copies is one") << 1 << false << 1 << 1 << 0 << false << QList<int>{0};
    }
    void sequence() {
        QFETCH(int, pages);
        QFETCH(bool, range);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(QList<int>, expected);
        QCOMPARE(PrintPageSequence(pages, range, start, end, copies, collate), expected);
    }

    // Pagination against a model that places the lines one by one down the text area and
    // starts a new page when the next line would cross its bottom.
    void paginationMatchesLineByLineModel() {
        // The seed comes from the global generator and goes into the failure message, so a failing
        // round can be replayed with the same numbers.
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator rng(seed);
        for (int round = 0; round < 2000; ++round) {
            const int lineCount = rng.bounded(0, 400);
            const int textHeight = rng.bounded(1, 4000);
            const int lineHeight = rng.bounded(1, 600);
            QList<TPrintPage> model;
            int y = 0;
            for (int line = 0; line < lineCount; ++line) {
                // A new page starts only when the current page already holds a line. A line taller
                // than the text area, say 150 high in 100, then sits alone on its own page instead
                // of opening empty pages.
                if (model.isEmpty() || (y + lineHeight > textHeight && model.last().LineCount > 0)) {
                    model.append({line, 0});
                    y = 0;
                }
                model.last().LineCount++;
                y += lineHeight;
            }
            if (model.isEmpty()) model.append({0, 0});
            // To match the model, each page must take textHeight / lineHeight lines rounded down,
            // but at least one. For example, 1000 high with 300-high lines places lines at 0, 300
            // and 600, and the fourth would end at 1200, so three lines go on each page.
            const QList<TPrintPage> got =
                PaginatePrintLines(lineCount, PrintLinesPerPage(textHeight, lineHeight));
            if (got != model)
                QFAIL(qPrintable(QStringLiteral("seed %1 round %2: %3 lines of %4 in %5: %6 pages, model %7")
                                     .arg(seed)
                                     .arg(round)
                                     .arg(lineCount)
                                     .arg(lineHeight)
                                     .arg(textHeight)
                                     .arg(got.size())
                                     .arg(model.size())));
        }
    }

    // The page sequence against a model that prints copy by copy (collated) or page by page.
    void sequenceMatchesModel() {
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator rng(seed);
        for (int round = 0; round < 2000; ++round) {
            // start and end run up to 34 against at most 29 pages, and copies includes 0. This
            // covers empty, reversed and overlong ranges as well as the zero-copies rule.
            const int pages = rng.bounded(1, 30);
            const bool range = rng.bounded(2);
            const int start = rng.bounded(0, 35), end = rng.bounded(0, 35);
            const int copies = rng.bounded(0, 5);
            const bool collate = rng.bounded(2);
            QList<int> wanted;
            // wanted holds the 0-based indices of the pages whose 1-based number falls in the
            // range, or of every page when no range is set.
            for (int p = 1; p <= pages; ++p)
                if (!range || (p >= start && p <= end)) wanted.append(p - 1);
            QList<int> model;
            // Fewer than one copy prints one copy, as the "no copies is one" row expects.
            const int n = std::max(copies, 1);
            if (collate)
                for (int c = 0; c < n; ++c)
                    model += wanted;
            else
                for (int p : wanted)
                    for (int c = 0; c < n; ++c)
                        model.append(p);
            if (PrintPageSequence(pages, range, start, end, copies, collate) != model)
                QFAIL(qPrintable(QStringLiteral("seed %1 round %2").arg(seed).arg(round)));
        }
    }

    // With 200 lines, the page count must be a whole-page split at the layout's own line height,
    // and no page may run past the bottom of the text area.
    void layoutFillsPages() {
        QStringList lines;
        for (int i = 1; i <= 200; ++i)
            lines << QStringLiteral("line %1 ").arg(i);
        const TPrintLayout layout = LayoutPrintLines(lines, DefaultPrintFont(), TPageGeometry::Reference());
        // 14.25 points at 300 dots per inch: about 59 dots a line; the reference text area is
        // 3171 dots high.
        QCOMPARE(layout.TextRect, QRect(150, 150, 2180, 3171));
        // The bounds allow for font metrics that differ between systems, while still rejecting a
        // line height far from 14.25 points.
        QVERIFY(layout.LineHeight >= 55 && layout.LineHeight <= 75);
        // At 59 dots a line, 3171 / 59 = 53 lines fit on a page, so 200 lines need (200 + 52) / 53
        // = 4 pages.
        const int perPage = 3171 / layout.LineHeight;
        QCOMPARE(layout.PageCount(), (200 + perPage - 1) / perPage);
        // The last line of each page ends inside the text area.
        for (const TPrintPage& page : layout.Pages)
            QVERIFY(page.LineCount * layout.LineHeight <= layout.TextRect.height());
    }

    // Whole printouts: page count, headers, text, line numbers, ranges and copies, as a PDF
    // reader sees them.
    void pdf_data() {
        QTest::addColumn<bool>("numbers");
        QTest::addColumn<bool>("range");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::newRow("all pages") << false << false << 1 << 1 << 1 << false;
        QTest::newRow("numbered") << true << false << 1 << 1 << 1 << false;
        QTest::newRow("pages 2 to 3") << true << true << 2 << 3 << 1 << false;
        QTest::newRow("two collated copies") << false << false << 1 << 1 << 2 << true;
        QTest::newRow("two copies of page 3 uncollated") << false << true << 3 << 4 << 2 << false;
    }
    // 120 captions and a trailing empty line fill three pages at about 53 lines a page. The range
    // 3 to 4 in the last row is therefore clipped to the third page, which is printed twice.
    void pdf() {
        QFETCH(bool, numbers);
        QFETCH(bool, range);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, copies);
        QFETCH(bool, collate);
        CaptionScript s;
        for (int row = 1; row <= 120; ++row) {
            s.SetCell(CaptionScript::ColLine, row, QStringLiteral("L%1").arg(row));
            s.SetCell(CaptionScript::ColCaption, row, QStringLiteral("Caption number %1").arg(row));
        }
        s.SetRowCount(122); // a trailing empty line
        const TPrintLayout layout =
            LayoutPrintLines(BuildPrintLines(s, numbers), DefaultPrintFont(), TPageGeometry::Reference());
        // The ranged rows ask for pages 2 to 4, so fewer than three pages would leave them without
        // meaning.
        QVERIFY(layout.PageCount() >= 3);
        const QList<int> sequence = PrintPageSequence(layout.PageCount(), range, start, end, copies, collate);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        PrintToPdf(path, layout, sequence);
        const QStringList pages = PdfPages(path);
        // Every entry of the sequence, repeats from copies included, must come out as one PDF
        // page.
        QCOMPARE(pages.size(), sequence.size());
        for (int i = 0; i < sequence.size(); ++i) {
            const int page = sequence.at(i);
            // The header carries the 1-based number of the layout page, not the page's place in
            // the printout, so copies repeat the same number.
            QCOMPARE(HeaderNumber(pages.at(i)), page + 1);
            const TPrintPage& p = layout.Pages.at(page);
            // Every line of the page is there, in order, and nothing of other pages.
            QStringList text;
            for (const QString& l : pages.at(i).split(QLatin1Char('\n'))) {
                QString t = l.trimmed();
                // The header's "Page N" ends whichever text line it was laid out on. Cutting it
                // off leaves only caption text to compare.
                t.remove(QRegularExpression(QStringLiteral("\\s*Page \\d+$")));
                // Empty lines are left out on both sides, since an empty caption line prints
                // nothing pdftotext can show.
                if (!t.isEmpty()) text << t;
            }
            QStringList expected;
            for (int k = 0; k < p.LineCount; ++k) {
                // Trimming drops the space every built line ends with, which pdftotext does not
                // keep.
                const QString t = layout.Lines.at(p.FirstLine + k).trimmed();
                if (!t.isEmpty()) expected << t;
            }
            QCOMPARE(text, expected);
            // When numbered, a page's first line carries its position in the whole script, not a
            // count that restarts on each page.
            if (numbers && p.LineCount > 0)
                QVERIFY(text.first().startsWith(QString::number(p.FirstLine + 1) + QStringLiteral(" ---- ")));
        }
    }
};

QTEST_MAIN(TestPrintLayout)
#include "tst_printlayout.moc"
