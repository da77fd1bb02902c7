#pragma once
// The geometry and look of the display behind each output slot. Slot i of SignDetails
// describes the same destination as slot i of the output port table; the table is rebuilt each
// time the output configuration is accepted and read by the dispatcher.

#include <QString>
#include <QtGlobal>

#include <array>

constexpr int kSignDetailsSlots = 256;
// Yellow in the RGB sign's red-first order (0x00RRGGBB).
constexpr quint32 kSignYellowReplacement = 0xFFFF00;

struct TSignDisplayDetails {
    // Display width in pixels; 0 until the sign or display has reported it.
    int DisplayWidth = 0;
    // Display height in pixels; 64 when a UDP display's value is not readable.
    int DisplayHeight = 64;
    // Font a UDP display draws with.
    QString DisplayFontName = QStringLiteral("Arial");
    // Text colour of a UDP display, 0x00BBGGRR (0x00FFFF is yellow).
    quint32 DisplayFontColor = 0x00FFFF;
    // Background colour of a UDP display, 0x00BBGGRR.
    quint32 DisplayBrushColor = 0;
    int DisplayFontSize = 14;
    int DisplayLines = 5;
    // Output brightness in percent, 0..200.
    int DisplayBrightness = 100;
    // Colour that replaces the yellow palette entry in 4-bit pictures sent to the RGB sign,
    // 0x00RRGGBB (the little-endian value of a BMP palette entry).
    quint32 YellowReplacement = kSignYellowReplacement;
    // Palette number (0..15) every lit pixel gets in pictures sent to the RGB sign.
    quint8 RGBOutputColour = 11;
    // Firmware version times ten (2.3 is 23); 0 until the sign has reported it.
    int Version = 0;

    bool operator==(const TSignDisplayDetails&) const = default;
};

// The per-slot records and the number of slots in use.
struct TSignDetailsTable {
    std::array<TSignDisplayDetails, kSignDetailsSlots> SignDetails{};
    int SignDetailsCount = 0;

    TSignDisplayDetails& operator[](int slot) { return SignDetails[size_t(slot)]; }
    const TSignDisplayDetails& operator[](int slot) const { return SignDetails[size_t(slot)]; }
    // Every slot back to its defaults, count 0.
    void Reset() { *this = TSignDetailsTable(); }
};
