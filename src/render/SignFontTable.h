#pragma once
// The fixed table of the seven sign fonts. The position is the font index carried by the font
// code of sign messages and the font page of the sign memory. Shared by the loader and by
// tools/signfontgen, which draws the strips.

#include <array>

constexpr int kSignFontCount = 7;

struct TSignFontEntry {
    const char* Resource; // strip resource name: ":/signfonts/<Resource>.png"
    const char* Name;     // display name, the entry of the font list
    int StripHeight;      // glyph height plus the marker row
};

inline constexpr std::array<TSignFontEntry, kSignFontCount> kSignFontTable{{
    {"Prop16", "16 dot Proportional", 17},
    {"Prop12", "12 dot Proportional", 13},
    {"Arial16", "16 dot Arial", 17},
    {"Arial16Black", "16 dot Arial Black", 17},
    {"Arial20", "20 dot Arial", 21},
    {"Arial32", "32 dot Arial", 33},
    {"Arial20Heavy", "16 dot large Arial font", 21}, // 20 pixels high despite its name
}};
