#pragma once
// The printout of a script: the text lines (the first caption column, optionally numbered), how
// they fall onto pages of a printer's geometry, the "Page N" header of every page, which pages a
// print job sends in which order, and the drawing of one page. No widgets: the print window
// (editor/ui/print) shows the result in a preview and hands it to a printer, and tests print it
// to a PDF file.
//
// Every position is in dots of the page geometry's printer, measured from the sheet's top-left
// corner. Drawing onto another device scales the page uniformly to fit that device's sheet.

#include <QFont>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class CaptionScript;
class QPagedPaintDevice;
class QPainter;

// A printer's page: its resolution, the whole sheet and the area it can print on, in dots.
struct TPageGeometry {
    int DpiX = 300;
    int DpiY = 300;
    QSize Paper{2480, 3507};
    QRect Printable{40, 40, 2400, 3281};

    // What the preview assumes before it has asked a printer: A4 at 300 dots per inch.
    static TPageGeometry Reference() { return {}; }
    bool operator==(const TPageGeometry&) const = default;
};

struct TPageMargins {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TPageMargins&) const = default;
};

// The margins of the printed text: the printer's own unprintable borders, each raised to at
// least half an inch (the horizontal half inch, DpiX / 2, on all four sides).
TPageMargins PrintMargins(const TPageGeometry& geometry);
// The area the text lines take: the sheet less the margins (never empty).
QRect PrintTextRect(const TPageGeometry& geometry);

// One printed text line per script line 1 .. last (the trailing empty line included): with
// ShowLineNumbers the line's position and " ---- ", then the Caption cell exactly as stored,
// then one blank.
QStringList BuildPrintLines(const CaptionScript& script, bool showLineNumbers);

// "Page " and the 1-based number of page PageIndex.
QString PrintPageHeader(int pageIndex);

// How many text lines of LineHeight fit into TextHeight; at least one, so that a font taller
// than the page still prints every line.
int PrintLinesPerPage(int textHeight, int lineHeight);

struct TPrintPage {
    int FirstLine = 0;
    int LineCount = 0;
    bool operator==(const TPrintPage&) const = default;
};

// LineCount lines cut into pages of LinesPerPage; an empty printout is one empty page.
QList<TPrintPage> PaginatePrintLines(int lineCount, int linesPerPage);

// The pages (0-based) a print job prints, in order. PrintRange: pages Start .. End (1-based,
// clamped to the pages there are; Start after End prints nothing), else every page. Copies
// (at least one) of that set: Collate prints the set again and again, otherwise each page
// Copies times before the next.
QList<int> PrintPageSequence(int pageCount, bool printRange, int startPage, int endPage, int copies,
                             bool collate);

// The default print font: "Courier New", 19 pixels of a 96-dot screen high.
QFont DefaultPrintFont();

// The printout laid out for one page geometry.
struct TPrintLayout {
    TPageGeometry Geometry;
    TPageMargins Margins;
    QRect TextRect;
    QFont Font; // the print font at its size in printer dots
    int LineHeight = 1;
    int Ascent = 0;
    QStringList Lines;
    QList<TPrintPage> Pages;

    int PageCount() const { return int(Pages.size()); }
};

// Lays Lines out in PrintFont (its point size is kept on paper) on pages of Geometry.
TPrintLayout LayoutPrintLines(const QStringList& lines, const QFont& printFont,
                              const TPageGeometry& geometry);

// Draws page PageIndex of Layout with Painter, whose coordinates are the geometry's dots.
void DrawPrintPage(QPainter& painter, const TPrintLayout& layout, int pageIndex);

// Prints the pages of Sequence on Device, one sheet each, every sheet scaled to fit the
// device's paint area. False when the device could not be opened for painting.
bool PrintPages(QPagedPaintDevice& device, const TPrintLayout& layout, const QList<int>& sequence);
// Draws every page of Layout on Device (a preview), in order.
bool PrintAllPages(QPagedPaintDevice& device, const TPrintLayout& layout);
