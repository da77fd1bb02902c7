/*
 * Produces the printout in stages. BuildPrintLines makes the text, and LayoutPrintLines sizes the
 * font in printer dots and cuts the lines into pages that fit the margin-bounded text area.
 * PrintPageSequence chooses pages and copies, and PrintPages draws each one with DrawPrintPage
 * after scaling the sheet to the device. The layout holds everything a page drawing needs, all in
 * the geometry's dots.
 */
#include "editor/PrintLayout.h"

#include "script/CaptionScript.h"
#include "support/Log.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

TPageMargins PrintMargins(const TPageGeometry& g) {
    const int half = g.DpiX / 2;
    const QRect& p = g.Printable;
    TPageMargins m;
    // Reference geometry: half is 150, so left 40 becomes 150, right 2480 - 2440 = 40 becomes 150,
    // top becomes 150 and bottom 3507 - 3321 = 186 stays 186.
    m.Left = std::max(p.left(), half);
    m.Top = std::max(p.top(), half);
    m.Right = std::max(g.Paper.width() - (p.left() + p.width()), half);
    m.Bottom = std::max(g.Paper.height() - (p.top() + p.height()), half);
    return m;
}

QRect PrintTextRect(const TPageGeometry& g) {
    const TPageMargins m = PrintMargins(g);
    // Reference geometry gives 150,150 and 2180 x 3171; the minimum of 1 keeps the rectangle
    // non-empty when the margins exceed the sheet.
    return QRect(m.Left, m.Top, std::max(g.Paper.width() - m.Left - m.Right, 1),
                 std::max(g.Paper.height() - m.Top - m.Bottom, 1));
}

QStringList BuildPrintLines(const CaptionScript& script, bool showLineNumbers) {
    QStringList lines;
    // Starts at 1 because row 0 holds the column names.
    for (int row = 1; row < script.RowCount(); ++row) {
        QString line;
        if (showLineNumbers) line = QString::number(row) + QStringLiteral(" ---- ");
        line += script.Cell(CaptionScript::ColCaption, row);
        line += QLatin1Char(' ');
        lines.append(line);
    }
    return lines;
}

QString PrintPageHeader(int pageIndex) {
    return QStringLiteral("Page ") + QString::number(pageIndex + 1);
}

int PrintLinesPerPage(int textHeight, int lineHeight) {
    if (lineHeight < 1) lineHeight = 1;
    // E.g. a text height of 3171 with 40-dot lines gives 79 lines per page; a zero line height is
    // treated as 1.
    return std::max(textHeight / lineHeight, 1);
}

QList<TPrintPage> PaginatePrintLines(int lineCount, int linesPerPage) {
    linesPerPage = std::max(linesPerPage, 1);
    QList<TPrintPage> pages;
    // Ten lines at four per page give {0,4}, {4,4}, {8,2}.
    for (int first = 0; first < lineCount; first += linesPerPage)
        pages.append({first, std::min(linesPerPage, lineCount - first)});
    // Zero lines still make one empty page, so a header page is drawn.
    if (pages.isEmpty()) pages.append({0, 0});
    return pages;
}

QList<int> PrintPageSequence(int pageCount, bool printRange, int startPage, int endPage, int copies,
                             bool collate) {
    int first = 0;
    int last = pageCount - 1;
    if (printRange) {
        // E.g. three pages with range 2..5 give first 1 and last 2; two collated copies then give
        // 1,2,1,2, uncollated 1,1,2,2.
        first = std::max(startPage, 1) - 1;
        last = std::min(endPage, pageCount) - 1;
    }
    QList<int> sequence;
    if (first > last) return sequence;
    copies = std::max(copies, 1);
    if (collate) {
        for (int c = 0; c < copies; ++c)
            for (int p = first; p <= last; ++p)
                sequence.append(p);
    } else {
        for (int p = first; p <= last; ++p)
            for (int c = 0; c < copies; ++c)
                sequence.append(p);
    }
    return sequence;
}

QFont DefaultPrintFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    // 19 pixels at 96 dots per inch is 14.25 points.
    font.setPointSizeF(19.0 * 72.0 / 96.0);
    return font;
}

TPrintLayout LayoutPrintLines(const QStringList& lines, const QFont& printFont,
                              const TPageGeometry& geometry) {
    TPrintLayout layout;
    layout.Geometry = geometry;
    layout.Margins = PrintMargins(geometry);
    layout.TextRect = PrintTextRect(geometry);
    layout.Font = printFont;
    // The font keeps its size on paper: points to the printer's dots.
    const qreal points =
        printFont.pointSizeF() > 0 ? printFont.pointSizeF() : printFont.pixelSize() * 72.0 / 96.0;
    layout.Font.setPixelSize(std::max(1, int(std::lround(points * geometry.DpiY / 72.0))));
    const QFontMetrics metrics(layout.Font);
    layout.LineHeight = std::max(metrics.lineSpacing(), 1);
    layout.Ascent = metrics.ascent();
    layout.Lines = lines;
    layout.Pages =
        PaginatePrintLines(int(lines.size()), PrintLinesPerPage(layout.TextRect.height(), layout.LineHeight));
    return layout;
}

void DrawPrintPage(QPainter& painter, const TPrintLayout& layout, int pageIndex) {
    if (pageIndex < 0 || pageIndex >= layout.PageCount()) return;
    // The state is saved so this page's font, pen and clip do not carry over to the caller's
    // painter, which PrintPages reuses for the next page.
    painter.save();
    painter.setFont(layout.Font);
    painter.setPen(Qt::black);
    // The header: right end at the printable area's right edge, top at its top.
    const QString header = PrintPageHeader(pageIndex);
    const QRect& printable = layout.Geometry.Printable;
    const int headerWidth = QFontMetrics(layout.Font).horizontalAdvance(header);
    // Drawn before the clip is set: the header lies in the top margin, outside TextRect, and would
    // otherwise be cut away.
    painter.drawText(
        QPoint(printable.left() + printable.width() - headerWidth, printable.top() + layout.Ascent), header);
    // The lines, one below the other; a line wider than the text area is cut at its edge.
    painter.setClipRect(layout.TextRect);
    const TPrintPage& page = layout.Pages.at(pageIndex);
    for (int i = 0; i < page.LineCount; ++i)
        painter.drawText(
            QPoint(layout.TextRect.left(), layout.TextRect.top() + i * layout.LineHeight + layout.Ascent),
            layout.Lines.at(page.FirstLine + i));
    painter.restore();
}

namespace {

// Scales the geometry's sheet to fit the device's paint area.
void FitSheet(QPainter& painter, const QPagedPaintDevice& device, const TPageGeometry& g) {
    const qreal sx = qreal(device.width()) / std::max(g.Paper.width(), 1);
    const qreal sy = qreal(device.height()) / std::max(g.Paper.height(), 1);
    // The smaller factor keeps the sheet's aspect ratio and fits it in both directions.
    const qreal s = std::min(sx, sy);
    // Reset first so the scale is not multiplied again on every page.
    painter.resetTransform();
    painter.scale(s, s);
}

} // namespace

bool PrintPages(QPagedPaintDevice& device, const TPrintLayout& layout, const QList<int>& sequence) {
    LogFileAdd(QStringLiteral("PrintPages"), QString::number(sequence.size()));
    // An empty sequence never opens the device and counts as success.
    if (sequence.isEmpty()) return true;
    QPainter painter;
    if (!painter.begin(&device)) {
        LogFileAdd(QStringLiteral("PrintPages"), QStringLiteral("the printer could not be opened"));
        return false;
    }
    bool first = true;
    for (int page : sequence) {
        // begin() already opened the first sheet; a new page is requested only between sheets.
        if (!first && !device.newPage()) {
            LogFileAdd(QStringLiteral("PrintPages"), QStringLiteral("no new page"));
            painter.end();
            return false;
        }
        first = false;
        FitSheet(painter, device, layout.Geometry);
        DrawPrintPage(painter, layout, page);
    }
    return painter.end();
}

bool PrintAllPages(QPagedPaintDevice& device, const TPrintLayout& layout) {
    QList<int> all;
    for (int i = 0; i < layout.PageCount(); ++i)
        all.append(i);
    return PrintPages(device, layout, all);
}
