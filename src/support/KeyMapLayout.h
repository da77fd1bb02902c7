#pragma once
// The layout of the sign font character map: which of the loaded sign fonts it shows, where the
// glyph of every character code 32..255 sits, its tooltip and the character a click on it adds.
// The window itself is support/ui/KeyMap (TKeyMapForm).

#include <QChar>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

struct CustomFont;

constexpr int kKeyMapFirstCode = 32;
constexpr int kKeyMapLastCode = 255;
constexpr int kKeyMapCodeCount = kKeyMapLastCode - kKeyMapFirstCode + 1; // 224

// The font the map shows: the first of at most seven Names equal to SelectorText, else 0.
int KeyMapFontIndex(const QStringList& names, const QString& selectorText);

struct TKeyMapCell {
    int Code = 0;
    QPoint Pos;   // top-left corner of the glyph in the map
    QSize Size;   // the glyph's own width by the font height, unscaled
    QImage Glyph; // the glyph's pixels, copied from the font's strip
};

struct TKeyMapLayout {
    int CellWidth = 0;        // widest glyph of codes 32..255 plus 4
    int RowPitch = 0;         // font height plus 8
    QList<TKeyMapCell> Cells; // codes 32..255 in order
    int Bottom = 0;           // y just below the lowest glyph
    int Right = 0;            // x just right of the rightmost glyph
};

TKeyMapLayout LayoutKeyMap(const CustomFont& font);

// "$" and the code as two upper-case hexadecimal digits ("$41").
QString KeyMapHint(int code);
// The character a glyph stands for: the code's Windows-1252 character, as the sign reads it.
QChar KeyMapCharacter(int code);
