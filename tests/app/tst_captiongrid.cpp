// The caption grid: the model over the script, the painting rules of its cells (colours and
// text positions read back from rendered pixels) and its column widths.
#include "editor/ui/CaptionGrid.h"
#include "script/CaptionScript.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {
// The character TextOut treats as a switch between upright and italic text; italicSpans and
// widestTextMatchesMeasuringEveryCell put it inside captions.
constexpr QChar kToggle(0x1F);
// The picture is filled with this before painting, so pixels still magenta were never painted and
// count neither as background nor as ink.
const QColor kMagenta(255, 0, 255);

// What Paint returns: the rendered image, the cell rectangle, the background sampled inside it and
// the horizontal extent of ink over the cell's rows.
struct TCellPicture {
    QImage Image;
    QRect Rect;
    QColor Background;
    // Columns holding pixels that differ from the background inside the rectangle's rows.
    int MinInk = INT_MAX;
    // MinInk stays INT_MAX and MaxInk stays -1 when only background was painted;
    // commentLineLeavesSetupCellsBlank reads MaxInk == -1 as an empty cell.
    int MaxInk = -1;
    // Searches the whole width of the image over the rectangle's rows, not only the rectangle, so
    // text running outside the cell still counts.
    bool HasColour(const QColor& c) const {
        for (int y = Rect.top(); y <= Rect.bottom(); ++y)
            for (int x = 0; x < Image.width(); ++x)
                if (Image.pixelColor(x, y) == c) return true;
        return false;
    }
};

// Paints one cell at Rect of a wider picture without clipping, so text that starts left of
// the cell can be seen.
TCellPicture Paint(const TCaptionGrid& grid, int col, int row, QRect rect, bool selected) {
    TCellPicture p;
    p.Rect = rect;
    // 200 extra pixels right of the cell leave room for text that runs past its right edge, and
    // the height ends at the rectangle's bottom row.
    p.Image = QImage(rect.right() + 200, rect.bottom() + 1, QImage::Format_RGB32);
    p.Image.fill(kMagenta);
    {
        QPainter painter(&p.Image);
        grid.CaptionGridDrawCell(painter, col, row, rect, selected);
    }
    // The background is sampled one pixel in from the left on the bottom row, where text is not
    // expected; for a rect (100,0,300,24) that is pixel (101,23).
    p.Background = p.Image.pixelColor(rect.left() + 1, rect.bottom());
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = 0; x < p.Image.width(); ++x) {
            const QColor c = p.Image.pixelColor(x, y);
            // Anti-aliased edges differ from the background too, so they widen MinInk and MaxInk
            // by a pixel or so; the position checks allow a few pixels for this.
            if (c != p.Background && c != kMagenta) {
                p.MinInk = std::min(p.MinInk, x);
                p.MaxInk = std::max(p.MaxInk, x);
            }
        }
    return p;
}

// Turns a settings colour reference into a QColor through ColourFromRef, for comparing with
// sampled pixels.
QColor Rgb(TColourRef ref) {
    return ColourFromRef(ref);
}
} // namespace

class TstCaptionGrid : public QObject {
    Q_OBJECT
private slots:
    void init();
    void modelFollowsScriptWithoutCopy();
    void ordinaryLineTextByJustification_data();
    void ordinaryLineTextByJustification();
    void centredTextWiderThanCellStartsLeftOfIt();
    void overlengthIgnoresJustification();
    void overlengthCommentPaintsAsComment();
    void commentAndMarkerLines_data();
    void commentAndMarkerLines();
    void commentLineLeavesSetupCellsBlank();
    void selectionColours();
    void coloursComeFromSettings();
    void italicSpans();
    void columnWidthRule_data();
    void columnWidthRule();
    void sizingFromContent();
    void widestTextMatchesMeasuringEveryCell();
    void hiddenColumnComesBackAtSavedWidth();
    void showModeHidesSetupColumnsAndSelectsRows();
    void headerOfCaptionColumns();

private:
    // The script is declared before the grid, so when the test object is destroyed the grid goes
    // first and never outlives the script it was built over.
    std::unique_ptr<CaptionScript> FScript;
    std::unique_ptr<TCaptionGrid> FGrid;
    int Row(const QString& caption, const QString& justification = QStringLiteral("Left"));
};

// The grid is destroyed before its script is replaced, since each grid is built over *FScript.
void TstCaptionGrid::init() {
    FGrid.reset();
    FScript = std::make_unique<CaptionScript>();
    FGrid = std::make_unique<TCaptionGrid>(*FScript);
    FGrid->resize(900, 400);
}

// Appends a line at index RowCount(), the next free row (row 0 holds column headings), numbers it
// with that index and returns it; with one existing row the first call returns 1.
int TstCaptionGrid::Row(const QString& caption, const QString& justification) {
    const int row = FScript->RowCount();
    FScript->SetCell(CaptionScript::ColLine, row, QString::number(row));
    FScript->SetCell(CaptionScript::ColJustification, row, justification);
    FScript->SetCell(CaptionScript::ColCaption, row, caption);
    return row;
}

// The model reads the script directly: inserting rows, setting a cell and writing a heading in row
// 0 each reach the model as its own signals. Script row r is model row r-1, since row 0 holds the
// headings.
void TstCaptionGrid::modelFollowsScriptWithoutCopy() {
    TCaptionGridModel& model = FGrid->GridModel();
    QCOMPARE(model.rowCount(), FScript->LineCount());
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy header(&model, &QAbstractItemModel::headerDataChanged);
    FScript->InsertRows(2, 3);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 1); // script row 2 is model row 1
    FScript->SetCell(CaptionScript::ColCaption, 3, QStringLiteral("Hello"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.data(model.index(2, CaptionScript::ColCaption)).toString(), QStringLiteral("Hello"));
    // Writing row 0 of column 7 names that column's heading and widens the model to 8 columns.
    FScript->SetCell(7, 0, QStringLiteral("French"));
    QVERIFY(header.count() >= 1);
    QCOMPARE(model.headerData(7, Qt::Horizontal).toString(), QStringLiteral("French"));
    QCOMPARE(model.columnCount(), 8);
}

void TstCaptionGrid::ordinaryLineTextByJustification_data() {
    QTest::addColumn<QString>("justification");
    QTest::newRow("Left") << QStringLiteral("Left");
    QTest::newRow("Centre") << QStringLiteral("Centre");
    QTest::newRow("Right") << QStringLiteral("Right");
    QTest::newRow("anything else") << QStringLiteral("Sideways");
}

// Ink position in a 300 px cell at x 100 tells the justification: Left starts 2-4 px in, Centre
// starts at 250 minus half the text width, Right ends within 4 px of x 400, and an unknown value
// is drawn as Left.
void TstCaptionGrid::ordinaryLineTextByJustification() {
    QFETCH(QString, justification);
    const QString text = QStringLiteral("Hello there");
    const int row = Row(text, justification);
    const QRect rect(100, 0, 300, 24);
    const TCellPicture p = Paint(*FGrid, CaptionScript::ColCaption, row, rect, false);
    QCOMPARE(p.Background, QColor(Qt::black));
    QVERIFY(p.HasColour(QColor(Qt::yellow)));
    const int width = QFontMetrics(FGrid->CellFont()).horizontalAdvance(text);
    // right is 400, one past rect.right() (399), so ink in the last column of the cell passes.
    const int right = rect.left() + rect.width();
    if (justification == QLatin1String("Centre")) {
        const int x = rect.left() + rect.width() / 2 - width / 2;
        QVERIFY2(p.MinInk >= x && p.MinInk <= x + 3, qPrintable(QString::number(p.MinInk)));
    } else if (justification == QLatin1String("Right")) {
        QVERIFY2(p.MaxInk <= right && p.MaxInk >= right - 4, qPrintable(QString::number(p.MaxInk)));
    } else {
        QVERIFY2(p.MinInk >= rect.left() + 2 && p.MinInk <= rect.left() + 4,
                 qPrintable(QString::number(p.MinInk)));
    }
}

// Centred text starts at the cell's centre minus half its width, without clamping to the cell: for
// a 60 px cell at 150 the centre is 180, so a caption wider than 60 px starts left of 150.
void TstCaptionGrid::centredTextWiderThanCellStartsLeftOfIt() {
    const int row =
        Row(QStringLiteral("A caption a good deal wider than its cell"), QStringLiteral("Centre"));
    const QRect rect(150, 0, 60, 24);
    const TCellPicture p = Paint(*FGrid, CaptionScript::ColCaption, row, rect, false);
    QVERIFY(p.MinInk < rect.left());
}

void TstCaptionGrid::overlengthIgnoresJustification() {
    // The width check is replaced so the test decides which captions are too wide: those
    // containing LONG.
    FGrid->SetIsStringTooWide([](const QString& s) { return s.contains(QLatin1String("LONG")); });
    // Centre is asked for so that a start 2-4 px from the left shows the justification was
    // ignored.
    const int row = Row(QStringLiteral("LONG caption"), QStringLiteral("Centre"));
    const QRect rect(100, 0, 300, 24);
    const TCellPicture p = Paint(*FGrid, CaptionScript::ColCaption, row, rect, false);
    QCOMPARE(p.Background, Rgb(TSettings::DefaultOverlength().Background)); // red
    QVERIFY(p.HasColour(Rgb(TSettings::DefaultOverlength().Text)));         // aqua
    QVERIFY2(p.MinInk >= rect.left() + 2 && p.MinInk <= rect.left() + 4,
             qPrintable(QString::number(p.MinInk)));
}

void TstCaptionGrid::overlengthCommentPaintsAsComment() {
    // Every caption counts as too wide, yet the comment prefix wins: the cell gets the comment
    // colours, not the overlength ones.
    FGrid->SetIsStringTooWide([](const QString&) { return true; });
    const int row = Row(QStringLiteral("CO: LONG note"));
    const TCellPicture p = Paint(*FGrid, CaptionScript::ColCaption, row, QRect(0, 0, 300, 24), false);
    QCOMPARE(p.Background, QColor(Qt::black));
    QVERIFY(p.HasColour(QColor(Qt::white)));
}

void TstCaptionGrid::commentAndMarkerLines_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("back");
    QTest::newRow("comment") << QStringLiteral("CO: act one") << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("auto start") << QStringLiteral("START AUTO") << QColor(0, 255, 0)
                                << QColor(0x80, 0x80, 0x80);
    QTest::newRow("auto stop") << QStringLiteral("STOP AUTO") << QColor(255, 0, 0)
                               << QColor(0x80, 0x80, 0x80);
}

// Comment and auto marker lines keep their own colours in both modes, selected or not, and draw
// their text from the left: a cell at x 40 gives ink at 42-44 although the line is Centre.
void TstCaptionGrid::commentAndMarkerLines() {
    QFETCH(QString, caption);
    QFETCH(QColor, text);
    QFETCH(QColor, back);
    const int row = Row(caption, QStringLiteral("Centre"));
    // Only the marker lines get Bright and Speed values of 0; the comment line leaves those cells
    // empty.
    if (!caption.startsWith(QLatin1String("CO:"))) {
        FScript->SetCell(CaptionScript::ColBright, row, QStringLiteral("0"));
        FScript->SetCell(CaptionScript::ColSpeed, row, QStringLiteral("0"));
    }
    for (bool showMode : {false, true}) {
        FGrid->SetShowMode(showMode);
        for (bool selected : {false, true}) {
            const TCellPicture p =
                Paint(*FGrid, CaptionScript::ColCaption, row, QRect(40, 0, 300, 24), selected);
            QCOMPARE(p.Background, back);
            QVERIFY(p.HasColour(text));
            // Raw text from the left, whatever the justification.
            QVERIFY2(p.MinInk >= 42 && p.MinInk <= 44, qPrintable(QString::number(p.MinInk)));
        }
    }
}

// A comment line paints nothing in the line number and setup columns even when they hold values
// (MaxInk stays -1), while an ordinary line's number does draw ink.
void TstCaptionGrid::commentLineLeavesSetupCellsBlank() {
    const int row = Row(QStringLiteral("CO: note"));
    FScript->SetCell(CaptionScript::ColBright, row, QStringLiteral("100"));
    for (int col : {int(CaptionScript::ColLine), int(CaptionScript::ColBright)}) {
        const TCellPicture p = Paint(*FGrid, col, row, QRect(0, 0, 80, 24), false);
        QCOMPARE(p.MaxInk, -1);
    }
    const int ordinary = Row(QStringLiteral("text"));
    QVERIFY(Paint(*FGrid, CaptionScript::ColLine, ordinary, QRect(0, 0, 80, 24), false).MaxInk >= 0);
}

void TstCaptionGrid::selectionColours() {
    const int row = Row(QStringLiteral("Selected line"));
    // Compared with the grid's own highlight colour rather than a fixed value, so the check does
    // not depend on the palette.
    const QColor highlight = FGrid->HighlightColour();
    // Edit mode: the highlight in every painted column.
    QCOMPARE(Paint(*FGrid, CaptionScript::ColCaption, row, QRect(0, 0, 200, 24), true).Background, highlight);
    QCOMPARE(Paint(*FGrid, CaptionScript::ColLine, row, QRect(0, 0, 60, 24), true).Background, highlight);
    // Show mode: the caption columns show it, the line number and setup cells do not.
    FGrid->SetShowMode(true);
    QCOMPARE(Paint(*FGrid, CaptionScript::ColCaption, row, QRect(0, 0, 200, 24), true).Background, highlight);
    const TCellPicture line = Paint(*FGrid, CaptionScript::ColLine, row, QRect(0, 0, 60, 24), true);
    QCOMPARE(line.Background, Rgb(TSettings::DefaultShowMode().Background));
    QVERIFY(line.HasColour(Rgb(TSettings::DefaultShowMode().Text)));
}

void TstCaptionGrid::coloursComeFromSettings() {
    TSettings s;
    // A colour reference keeps blue in its high byte and red in its low byte: 0x00FF8000 is
    // compared below as RGB (0x00,0x80,0xFF) and 0x00400000 as (0x00,0x00,0x40).
    s.Caption = {0x00FF8000, 0x00202020};  // blue-ish text on dark grey
    s.ShowMode = {0x0000FF00, 0x00400000}; // green on dark blue
    FGrid->ApplySettings(s);
    const int row = Row(QStringLiteral("Coloured"));
    TCellPicture p = Paint(*FGrid, CaptionScript::ColCaption, row, QRect(0, 0, 200, 24), false);
    QCOMPARE(p.Background, QColor(0x20, 0x20, 0x20));
    QVERIFY(p.HasColour(QColor(0x00, 0x80, 0xFF)));
    FGrid->SetShowMode(true);
    p = Paint(*FGrid, CaptionScript::ColCaption, row, QRect(0, 0, 200, 24), false);
    QCOMPARE(p.Background, QColor(0x00, 0x00, 0x40));
    QVERIFY(p.HasColour(QColor(0x00, 0xFF, 0x00)));
}

// TextOut returns the x where drawing ended: each upright piece advances by its width, each italic
// piece by its italic width plus half the font's point size. For one, two, three at x 10 that is
// 10 + one + two + gap + three.
void TstCaptionGrid::italicSpans() {
    const QFont font = FGrid->CellFont();
    QFont italic(font);
    italic.setItalic(true);
    const QFontMetrics up(font), it(italic);
    // Integer division: a 9-point font gives a gap of 4 px, a 10-point font 5 px.
    const int gap = font.pointSize() / 2;
    QImage image(600, 30, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setPen(Qt::yellow);
    const QString text =
        QStringLiteral("one") + kToggle + QStringLiteral("two") + kToggle + QStringLiteral("three");
    const int end = TCaptionGrid::TextOut(painter, font, 10, 2, text);
    QCOMPARE(end, 10 + up.horizontalAdvance(QStringLiteral("one")) +
                      it.horizontalAdvance(QStringLiteral("two")) + gap +
                      up.horizontalAdvance(QStringLiteral("three")));
    // A toggle without a partner makes the rest italic.
    const int open =
        TCaptionGrid::TextOut(painter, font, 0, 2, QStringLiteral("a") + kToggle + QStringLiteral("bc"));
    QCOMPARE(open,
             up.horizontalAdvance(QStringLiteral("a")) + it.horizontalAdvance(QStringLiteral("bc")) + gap);
    // No toggle: one upright piece.
    QCOMPARE(TCaptionGrid::TextOut(painter, font, 5, 2, QStringLiteral("plain")),
             5 + up.horizontalAdvance(QStringLiteral("plain")));
}

// Up to 400 px the width is the widest text plus 20 (0 gives 20, 400 gives 420); anything wider is
// capped at 620, so 401 jumps straight to 620.
void TstCaptionGrid::columnWidthRule_data() {
    QTest::addColumn<int>("widest");
    QTest::addColumn<int>("width");
    QTest::newRow("empty") << 0 << 20;
    QTest::newRow("400 px") << 400 << 420;
    QTest::newRow("401 px") << 401 << 620;
    QTest::newRow("900 px") << 900 << 620;
}

void TstCaptionGrid::columnWidthRule() {
    QFETCH(int, widest);
    QFETCH(int, width);
    QCOMPARE(ColumnWidthFromContent(widest), width);
}

// A caption grown word by word until it is wider than 401 px pushes the caption column to the 620
// cap, while the cue column gets its widest text plus 20. The heading CUE counts as content
// alongside the CLEAR cue.
void TstCaptionGrid::sizingFromContent() {
    const QFontMetrics fm(FGrid->CellFont());
    QString wide = QStringLiteral("word");
    while (fm.horizontalAdvance(wide) <= 401)
        wide += QStringLiteral(" word");
    Row(wide);
    Row(QStringLiteral("short"));
    FScript->SetCell(CaptionScript::ColCue, 2, QStringLiteral("CLEAR"));
    FGrid->SetColumnWidthsFromContent();
    QCOMPARE(FGrid->columnWidth(CaptionScript::ColCaption), 620);
    const int cueWidest =
        std::max(fm.horizontalAdvance(QStringLiteral("CUE")), fm.horizontalAdvance(QStringLiteral("CLEAR")));
    QCOMPARE(FGrid->columnWidth(CaptionScript::ColCue), cueWidest + 20);
    QCOMPARE(FGrid->SavedColumnWidths()[CaptionScript::ColCue], cueWidest + 20);
    // In show mode the setup columns are hidden again afterwards.
    FGrid->SetShowMode(true);
    FGrid->SetColumnWidthsFromContent();
    for (int col : TCaptionGrid::ShowModeHiddenColumns())
        QVERIFY(FGrid->isColumnHidden(col));
    // ColTiming is not among the columns show mode hides and must stay visible after sizing.
    QVERIFY(!FGrid->isColumnHidden(CaptionScript::ColTiming));
}

void TstCaptionGrid::widestTextMatchesMeasuringEveryCell() {
    // Texts with kerning pairs, accents, italic toggles and varied lengths; sizing skips most
    // cells and must still find the widest one.
    const QString pieces[] = {QStringLiteral("AV"),
                              "To",
                              "Wa",
                              "ll",
                              "ii",
                              "WW",
                              "mm",
                              QString::fromUtf8("\xc3\xa9t\xc3\xa9"),
                              "fi",
                              "..",
                              "Yo",
                              "1",
                              "0"};
    // A fixed-seed linear congruential generator makes the 400 captions the same on every run, so
    // a failure can be repeated.
    quint32 seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int row = 1; row <= 400; ++row) {
        QString text;
        const int n = 1 + int(next() % 12);
        for (int i = 0; i < n; ++i)
            text += pieces[next() % 13];
        // Every seventh row gets a toggle after its first character, so toggles land inside
        // measured text.
        if (row % 7 == 0) text.insert(1, kToggle);
        // row % 3 spreads the rows over the caption column and the two after it, about a third of
        // the rows in each.
        FScript->SetCell(int(row % 3) + CaptionScript::ColCaption, row, text);
    }
    const QFontMetrics fm(FGrid->CellFont());
    for (int col = CaptionScript::ColCaption; col < CaptionScript::ColCaption + 3; ++col) {
        // The reference measures every cell of the column with plain horizontalAdvance, row 0
        // included; WidestText must give exactly this maximum.
        int brute = 0;
        for (int row = 0; row < FScript->RowCount(); ++row)
            brute = std::max(brute, fm.horizontalAdvance(FScript->Cell(col, row)));
        QCOMPARE(FGrid->WidestText(col), brute);
    }
}

// A width set before hiding must come back on showing, although other columns were resized
// meanwhile; resizing a visible column (ColLine to 90) is also recorded in SavedColumnWidths.
void TstCaptionGrid::hiddenColumnComesBackAtSavedWidth() {
    FGrid->setColumnWidth(CaptionScript::ColCue, 77);
    FGrid->HideColumn(CaptionScript::ColCue);
    FGrid->setColumnWidth(CaptionScript::ColLine, 90);
    FGrid->setColumnWidth(CaptionScript::ColCaption, 333);
    FGrid->ShowColumn(CaptionScript::ColCue);
    QCOMPARE(FGrid->columnWidth(CaptionScript::ColCue), 77);
    QCOMPARE(FGrid->SavedColumnWidths()[CaptionScript::ColLine], 90);
}

// Show mode hides the setup columns and selects whole rows; script row 3 becomes view row 2 and
// the current column goes to 0. Leaving show mode shows the columns again and restores contiguous
// cell selection.
void TstCaptionGrid::showModeHidesSetupColumnsAndSelectsRows() {
    for (int i = 0; i < 5; ++i)
        Row(QStringLiteral("line %1").arg(i));
    FGrid->SetShowMode(true);
    for (int col : TCaptionGrid::ShowModeHiddenColumns())
        QVERIFY(FGrid->isColumnHidden(col));
    QCOMPARE(FGrid->selectionBehavior(), QAbstractItemView::SelectRows);
    FScript->SetCurrentRow(3);
    QCOMPARE(FGrid->currentIndex().row(), 2);
    QVERIFY(FGrid->selectionModel()->isRowSelected(2, QModelIndex()));
    QCOMPARE(FScript->CurrentCol(), 0);
    FGrid->SetShowMode(false);
    for (int col : TCaptionGrid::ShowModeHiddenColumns())
        QVERIFY(!FGrid->isColumnHidden(col));
    QCOMPARE(FGrid->selectionBehavior(), QAbstractItemView::SelectItems);
    QCOMPARE(FGrid->selectionMode(), QAbstractItemView::ContiguousSelection);
}

// Caption column headers take the show-mode background and the caption text colour from settings,
// while the line number header keeps black with yellow text. Each is sampled 2 px right of its
// section's left edge and 3 px above the bottom.
void TstCaptionGrid::headerOfCaptionColumns() {
    TSettings s;
    s.ShowMode = {0x0000FFFF, 0x00400000}; // header background: the show-mode background
    s.Caption = {0x00FFFFFF, 0x00000000};  // header text: the caption colour
    FGrid->ApplySettings(s);
    for (int i = 0; i < 4; ++i)
        Row(QStringLiteral("line"));
    // The header is grabbed from the shown widget, so the test waits for it to be exposed first.
    FGrid->show();
    QVERIFY(QTest::qWaitForWindowExposed(FGrid.get()));
    QHeaderView* header = FGrid->horizontalHeader();
    const QImage image = header->grab().toImage();
    const int captionLeft = header->sectionViewportPosition(CaptionScript::ColCaption);
    // The show-mode background 0x00400000 is read back as RGB (0x00,0x00,0x40).
    QCOMPARE(image.pixelColor(captionLeft + 2, image.height() - 3), QColor(0x00, 0x00, 0x40));
    const int lineLeft = header->sectionViewportPosition(CaptionScript::ColLine);
    QCOMPARE(image.pixelColor(lineLeft + 2, image.height() - 3), QColor(Qt::black));
    bool white = false, yellow = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // White counts only right of the caption section's start and yellow only left of it,
            // so each colour is found in its own header.
            if (x > captionLeft && c == QColor(Qt::white)) white = true;
            if (x < captionLeft && c == QColor(Qt::yellow)) yellow = true;
        }
    QVERIFY(white);
    QVERIFY(yellow);
}

QTEST_MAIN(TstCaptionGrid)
#include "tst_captiongrid.moc"
