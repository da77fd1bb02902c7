/*
 * Lays out the character map of a sign font. It picks which loaded font to show and places each
 * code 32..255 in a sixteen-column grid, with its glyph cut from the font's image strip. It also
 * gives each code its hint text and the character it inserts.
 */
#include "support/KeyMapLayout.h"

#include "render/SignFonts.h"
#include "support/Cp1252.h"

#include <algorithm>

int KeyMapFontIndex(const QStringList& names, const QString& selectorText) {
    // Only the first kSignFontCount names are searched; no match, or an empty list, gives 0.
    const int count = std::min<int>(int(names.size()), kSignFontCount);
    for (int i = 0; i < count; ++i)
        if (names.at(i) == selectorText) return i;
    return 0;
}

TKeyMapLayout LayoutKeyMap(const CustomFont& font) {
    TKeyMapLayout layout;
    int widest = 0;
    for (int c = kKeyMapFirstCode; c <= kKeyMapLastCode; ++c)
        widest = std::max(widest, font.ChWidth[size_t(c)]);
    layout.CellWidth = widest + 4;
    layout.RowPitch = font.ChHeight + 8;
    const QRect strip = font.Image.rect();
    for (int c = kKeyMapFirstCode; c <= kKeyMapLastCode; ++c) {
        TKeyMapCell cell;
        cell.Code = c;
        cell.Size = QSize(std::max(font.ChWidth[size_t(c)], 0), std::max(font.ChHeight, 0));
        // Sixteen codes go in each row, and row 0 starts at code 32: code 65 ($41) lands in column
        // 1, row 2.
        cell.Pos = QPoint((c % 16) * layout.CellWidth, (c / 16 - 2) * layout.RowPitch);
        const QRect source(font.StartPos[size_t(c)], 0, cell.Size.width(), cell.Size.height());
        // A zero-size glyph, or one whose StartPos range runs outside the strip, keeps a null
        // Glyph but still takes its cell.
        if (!cell.Size.isEmpty() && strip.contains(source)) cell.Glyph = font.Image.copy(source);
        layout.Bottom = std::max(layout.Bottom, cell.Pos.y() + cell.Size.height());
        layout.Right = std::max(layout.Right, cell.Pos.x() + cell.Size.width());
        layout.Cells.append(cell);
    }
    return layout;
}

QString KeyMapHint(int code) {
    return QStringLiteral("$") + QStringLiteral("%1").arg(code & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

QChar KeyMapCharacter(int code) {
    return Cp1252::DecodeByte(static_cast<unsigned char>(code));
}
