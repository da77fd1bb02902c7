// The painting rules of the caption grid's body cells.
#include "editor/ui/CaptionGrid.h"

#include "script/CaptionScript.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr QChar kItalicToggle(0x1F);
const QColor kLime(0x00, 0xFF, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kGrey(0x80, 0x80, 0x80);

void DrawPlain(QPainter& painter, const QFont& font, int x, int y, const QString& text) {
    painter.setFont(font);
    painter.drawText(QPoint(x, y + QFontMetrics(font).ascent()), text);
}
} // namespace

int TCaptionGrid::TextOut(QPainter& painter, const QFont& font, int x, int y, const QString& text) {
    const QFontMetrics upright(font);
    if (!text.contains(kItalicToggle)) {
        DrawPlain(painter, font, x, y, text);
        return x + upright.horizontalAdvance(text);
    }
    QFont italic(font);
    italic.setItalic(true);
    const QFontMetrics slanted(italic);
    const int gap = font.pointSize() > 0 ? font.pointSize() / 2 : font.pixelSize() * 3 / 8;
    qsizetype pos = 0;
    while (pos < text.size()) {
        // Upright piece up to the next toggle.
        qsizetype toggle = text.indexOf(kItalicToggle, pos);
        const QString upPiece = text.mid(pos, toggle < 0 ? -1 : toggle - pos);
        DrawPlain(painter, font, x, y, upPiece);
        x += upright.horizontalAdvance(upPiece);
        if (toggle < 0) break;
        pos = toggle + 1;
        // Italic piece up to the following toggle (or the end: an unpaired toggle).
        toggle = text.indexOf(kItalicToggle, pos);
        const QString italicPiece = text.mid(pos, toggle < 0 ? -1 : toggle - pos);
        DrawPlain(painter, italic, x, y, italicPiece);
        x += slanted.horizontalAdvance(italicPiece) + gap;
        if (toggle < 0) break;
        pos = toggle + 1;
    }
    painter.setFont(font);
    return x;
}

void TCaptionGrid::CaptionGridDrawCell(QPainter& painter, int col, int row, const QRect& rect,
                                       bool selected) const {
    const CaptionScript& s = FScript;
    const TSettings& c = FColours;
    const QColor highlight = HighlightColour();
    // Delphi-style rectangle: Right is one past the last pixel.
    const int left = rect.left();
    const int top = rect.top();
    const int right = rect.left() + rect.width();
    const bool comment = s.IsComment(row);
    const bool autoStart = s.IsAutoStart(row);
    const bool autoStop = s.IsAutoStop(row);
    const QString& text = s.Cell(col, row);

    if (col < CaptionScript::ColCaption) {
        // Line, CUE, justification, brightness and speed: no selection bar in show mode.
        QColor fg = ColourFromRef(c.Caption.Text);
        QColor bg = selected ? highlight : ColourFromRef(c.Caption.Background);
        if (FShowMode) {
            fg = ColourFromRef(c.ShowMode.Text);
            bg = ColourFromRef(c.ShowMode.Background);
        }
        painter.fillRect(rect, bg);
        if (comment || autoStart || autoStop) return; // these lines show the setup cells empty
        painter.setPen(fg);
        DrawPlain(painter, FCellFont, left, top, text);
        return;
    }

    // Caption and language columns.
    QColor fg = ColourFromRef(FShowMode ? c.ShowMode.Text : c.Caption.Text);
    QColor bg = ColourFromRef(FShowMode ? c.ShowMode.Background : c.Caption.Background);
    if (!comment && FIsStringTooWide && FIsStringTooWide(text)) {
        // Overlength: drawn from the left whatever the justification; a selected cell keeps
        // its highlight.
        painter.fillRect(rect, selected ? highlight : ColourFromRef(c.Overlength.Background));
        painter.setPen(ColourFromRef(c.Overlength.Text));
        TextOut(painter, FCellFont, left + 2, top + 2, text);
        return;
    }
    if (comment || autoStart || autoStop) {
        if (comment) {
            fg = ColourFromRef(c.Comment.Text);
            bg = ColourFromRef(c.Comment.Background);
        } else {
            fg = autoStart ? kLime : kRed;
            bg = kGrey;
        }
        painter.fillRect(rect, bg);
        painter.setPen(fg);
        DrawPlain(painter, FCellFont, left + 2, top + 2, text); // raw: markers and toggles shown
        return;
    }
    painter.fillRect(rect, selected ? highlight : bg);
    painter.setPen(fg);
    const QString& justification = s.Cell(CaptionScript::ColJustification, row);
    int x = left + 2;
    int y = top + 2;
    if (justification == QLatin1String("Centre") || justification == QLatin1String("Right")) {
        // Measured upright, toggles counted as characters.
        const int width = QFontMetrics(FCellFont).horizontalAdvance(text);
        x = justification == QLatin1String("Centre") ? left + (right - left) / 2 - width / 2 : right - width;
        y = top;
    }
    TextOut(painter, FCellFont, x, y, text);
    // The spelling underline, edit mode only: the pixels under the text inverted in a zigzag.
    if (!FShowMode && FHasMisspelling && FHasMisspelling(text)) {
        const int width = QFontMetrics(FCellFont).horizontalAdvance(text);
        painter.save();
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.setPen(QColor(0xFF, 0xFF, 0xFF));
        for (const QPoint& p : SpellingZigzag(x, top + rect.height(), width))
            painter.drawPoint(p);
        painter.restore();
    }
}

std::vector<QPoint> TCaptionGrid::SpellingZigzag(int x, int bottom, int width) {
    std::vector<QPoint> points;
    if (width < 0) return points;
    points.reserve(static_cast<size_t>(width) + 1);
    const int base = bottom - 4;
    int y = base;
    int step = -1; // upwards first
    for (int i = 0; i <= width; ++i) {
        points.emplace_back(x + i, y);
        y += step;
        if (y != base) step = -step; // away from the base line: turn back
    }
    return points;
}
