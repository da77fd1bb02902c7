#pragma once
// The seven bitmap sign fonts, the current sign font and the text metrics.
//
// The signs draw text with their own bitmap fonts; the program carries the same seven fonts so
// that it measures a caption exactly as the sign draws it and can draw the mimic and the
// pictures some signs receive. The fonts are strips compiled into the program (":/signfonts/
// <Resource>.png", made by tools/signfontgen): every glyph of the codes 32..255 side by side,
// plus a marker row at the bottom whose black pixels mark the first column of each glyph.
//
// TSignFonts holds the loaded fonts (read-only once loaded) together with the font selector's
// current choice (the CurrentSignFont record and the selected list position). One object lives
// in the session; everything that measures or draws sign text reads it.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include "render/SignFontTable.h"

#include <array>

// Width of the standard sign and of the pictures rendered for it, in pixels.
constexpr int kSignWidth = 352;
// Height of the standard sign, in pixels.
constexpr int kSignHeight = 64;
// The italic toggle inside caption text.
constexpr char kItalicToggle = 0x1F;

// One loaded bitmap sign font.
struct CustomFont {
    QImage Image;                    // the strip, recoloured to a sign canvas (black / yellow)
    std::array<int, 256> StartPos{}; // x of each character's first column in the strip
    std::array<int, 256> ChWidth{};  // width of each character in pixels
    int ChHeight = 0;                // glyph height (strip height minus the marker row)
    int ChGap = 0;                   // blank pixels between two characters (1 for every font)
    QString Name;                    // display name, as in the font list
    std::array<QImage, 256> Bitmap;  // glyph of each character, ChWidth x ChHeight sign canvas;
                                     // codes 0..31 are 1-pixel white columns that are never drawn
};

// The current sign font.
struct StageFont {
    QString Name;   // the selected font's Name
    int Height = 0; // line height h in pixels
    int Above = 0;  // line gap g in pixels
    int Below = 0;  // extra pixels added to the line pitch (the selector sets 0)

    int Pitch() const { return Above + Height + Below; }
    bool operator==(const StageFont&) const = default;
};

// The font selector's computation: the StageFont for the font Name of height Height chosen at
// list position ListIndex. The line gap spreads the lines that fit over the 64-pixel sign;
// positions 2 and 3 are forced to height 16 with no gap. A height of 0 or less gives gap 0.
StageFont ComputeStageFont(const QString& name, int height, int listIndex);

class TSignFonts {
public:
    TSignFonts() = default;

    // Loads the seven strips from the compiled-in resources and selects font 0. Returns false
    // when a strip had no marker: that font and all later ones then stay empty.
    bool LoadSignFonts();
    // Loads one strip picture into slot Index (used by LoadSignFonts and by tests with their
    // own strips). Returns false when the strip has no marker (the slot keeps Name, ChHeight).
    bool LoadFontStrip(int index, const QImage& strip, const QString& name);

    const CustomFont& Font(int index) const { return FFonts[size_t(index)]; }
    // The seven Names in index order (the entries of the font list).
    QStringList FontNames() const;
    // The font a name resolves to for drawing and measuring: the last font whose Name equals
    // FontName exactly, else font 0.
    const CustomFont& FontByName(const QString& fontName) const;
    // Index of the last font named FontName, or -1.
    int FindFont(const QString& fontName) const;

    // Drawn width of Text in pixels: every character adds its width plus the gap; the italic
    // toggle adds nothing when it opens a span and (ChHeight div 4) - 1 when it closes one (the
    // slant); the final gap is not counted, so the empty text measures -1.
    int GetStringWidth(const QByteArray& text, const QString& fontName) const;
    // Does Text overflow the 352-pixel sign in the current sign font?
    bool IsStringTooWide(const QByteArray& text) const;
    // The widest of Captions (the Caption cells of the script's lines, in order) measured in
    // FontName: strictly wider wins, ties keep the earlier one, nothing wider than 0 gives "".
    QByteArray GetWidestCaption(const QStringList& captions, const QString& fontName) const;
    // ChHeight / ChGap of the last font named FontName, or -1.
    int GetFontHeight(const QString& fontName) const;
    int GetFontGap(const QString& fontName) const;

    // The font selector: applies list position Index (0..6). Returns the new CurrentSignFont.
    const StageFont& SelectFont(int index);
    const StageFont& CurrentSignFont() const { return FCurrent; }
    // The selected list position: the value of the font code of sign messages.
    int CurrentFontIndex() const { return FCurrentIndex; }
    // The font list's current text (the selected Name).
    QString CurrentFontName() const { return FCurrent.Name; }

private:
    std::array<CustomFont, kSignFontCount> FFonts;
    StageFont FCurrent;
    int FCurrentIndex = 0;
};
