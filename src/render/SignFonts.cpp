/*
 * Loads the seven font strips into per-character start columns, widths and glyph images, measures
 * text with them, and turns a font list position into the current StageFont. LoadSignFonts feeds
 * each table entry to LoadFontStrip and then calls SelectFont(0). SelectFont takes its line height
 * from a loaded ChHeight, so it only gives real metrics after the strips are loaded. Every lookup
 * by name goes through FindFont, so when two fonts share a Name the later one is used.
 */
#include "render/SignFonts.h"

#include "render/SignBitmap.h"
#include "support/Cp1252.h"
#include "support/Log.h"

#include <cstring>

// The strips are compiled into the core library; a static library needs its resources
// registered explicitly, at global scope.
static void InitSignFontResources() {
    Q_INIT_RESOURCE(signfonts);
}

StageFont ComputeStageFont(const QString& name, int height, int listIndex) {
    StageFont font;
    font.Name = name;
    font.Height = height;
    font.Below = 0;
    int gap = 0;
    if (height > 0) {
        const int lines = kSignHeight / height;
        if (lines < 2) {
            gap = kSignHeight - height;
        } else {
            // The leftover height is split over the gaps between lines. Height 12 fits 5 lines, 64
            // % 12 = 4, and 4 / 4 gives gap 1. Height 20 fits 3 lines, and 4 / 2 gives gap 2. A
            // height above 32 fits one line, and all of the rest becomes its gap.
            gap = (kSignHeight % height) / (lines - 1);
            // Height 16 divides 64 exactly: 4 lines, remainder 0. The gap therefore becomes (64 -
            // 3 * 16) / 2 = 8, and three lines of pitch 24 fill the sign. Only the font named "32
            // dot Arial" keeps gap 0 on this path.
            if (gap == 0 && name != QLatin1String("32 dot Arial")) {
                // Spread the unused height over the gaps between the other lines. With exactly
                // two lines there is nothing to spread over: such a font gets no gap.
                gap = lines > 2 ? (kSignHeight - height * (lines - 1)) / (lines - 2) : 0;
            }
        }
    }
    font.Above = gap;
    // Positions 2 and 3 override whatever was computed from the strip height.
    if (listIndex == 2 || listIndex == 3) {
        font.Height = 16;
        font.Above = 0;
    }
    return font;
}

bool TSignFonts::LoadSignFonts() {
    InitSignFontResources();
    const auto& table = kSignFontTable;
    for (int f = 0; f < kSignFontCount; ++f) {
        const QString resource =
            QStringLiteral(":/signfonts/%1.png").arg(QLatin1String(table[size_t(f)].Resource));
        QImage strip(resource);
        if (!LoadFontStrip(f, strip, QLatin1String(table[size_t(f)].Name))) {
            LogFileAdd(QStringLiteral("LoadSignFonts"), QStringLiteral("no glyph marker in ") + resource);
            // A font is selected on the failure path too, so the current font is set even when
            // loading stops early.
            SelectFont(0);
            return false;
        }
    }
    SelectFont(0);
    return true;
}

bool TSignFonts::LoadFontStrip(int index, const QImage& strip, const QString& name) {
    CustomFont& font = FFonts[size_t(index)];
    font = CustomFont();
    font.Name = name;
    if (strip.isNull() || strip.height() < 2) return false;
    const QImage rgb = strip.convertToFormat(QImage::Format_RGB32);
    const int w = rgb.width();
    const int stripHeight = rgb.height();
    font.ChHeight = stripHeight - 1;

    auto isBlack = [&](int x, int y) {
        return (reinterpret_cast<const QRgb*>(rgb.constScanLine(y))[x] & 0x00FFFFFF) == 0;
    };
    const int markerRow = stripHeight - 1;
    // The first black marker pixel is the first column of character 32. Columns before it belong
    // to no glyph.
    int cursor = 0;
    while (cursor < w && !isBlack(cursor, markerRow))
        ++cursor;
    if (cursor >= w) return false;
    font.ChGap = 1;

    // Recolour: everything that is not black becomes yellow.
    font.Image = NewSignCanvas(w, stripHeight);
    for (int y = 0; y < stripHeight; ++y) {
        uchar* out = font.Image.scanLine(y);
        for (int x = 0; x < w; ++x)
            out[x] = isBlack(x, y) ? kSignBlack : kSignYellow;
    }

    QImage control(1, font.ChHeight, QImage::Format_Indexed8);
    control.setColorTable({qRgb(255, 255, 255)});
    control.fill(0);
    // Codes 0..31 all point at the start of character 32 and get one white column. Measuring one
    // of them therefore adds 1 plus the gap.
    for (int c = 0; c < 32; ++c) {
        font.StartPos[size_t(c)] = cursor;
        font.ChWidth[size_t(c)] = 1;
        font.Bitmap[size_t(c)] = control;
    }
    for (int c = 32; c < 256; ++c) {
        const int start = cursor;
        // A glyph runs from its own marker up to the column before the next black marker, or to
        // the right edge. Stepping past the current marker first keeps it from ending its own
        // glyph. Once the strip is used up, each remaining code gets start w, width 0 and a null
        // bitmap.
        if (cursor < w) {
            ++cursor;
            while (cursor < w && !isBlack(cursor, markerRow))
                ++cursor;
        }
        font.StartPos[size_t(c)] = start;
        font.ChWidth[size_t(c)] = cursor - start;
        font.Bitmap[size_t(c)] =
            cursor > start ? font.Image.copy(start, 0, cursor - start, font.ChHeight) : QImage();
    }
    return true;
}

QStringList TSignFonts::FontNames() const {
    QStringList names;
    for (const CustomFont& font : FFonts)
        names << font.Name;
    return names;
}

int TSignFonts::FindFont(const QString& fontName) const {
    for (int f = kSignFontCount - 1; f >= 0; --f)
        if (FFonts[size_t(f)].Name == fontName) return f;
    return -1;
}

const CustomFont& TSignFonts::FontByName(const QString& fontName) const {
    const int f = FindFont(fontName);
    return FFonts[size_t(f < 0 ? 0 : f)];
}

int TSignFonts::GetStringWidth(const QByteArray& text, const QString& fontName) const {
    const CustomFont& font = FontByName(fontName);
    int sum = 0;
    bool italic = false;
    // Example with ChGap 1: "AB", with A 5 and B 6 pixels wide, gives (5 + 1) + (6 + 1) - 1 = 12.
    // An italic span closed in a 16-high font adds 16 / 4 - 1 = 3 more. Bytes are used as unsigned
    // indexes, so codes 128..255 get their own widths.
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == kItalicToggle) {
            if (italic) sum += font.ChHeight / 4 - 1;
            italic = !italic;
        } else {
            sum += font.ChWidth[c] + font.ChGap;
        }
    }
    return sum - font.ChGap;
}

bool TSignFonts::IsStringTooWide(const QByteArray& text) const {
    return GetStringWidth(text, FCurrent.Name) > kSignWidth;
}

QByteArray TSignFonts::GetWidestCaption(const QStringList& captions, const QString& fontName) const {
    QByteArray best;
    int bestWidth = 0;
    for (const QString& caption : captions) {
        const QByteArray text = Cp1252::Encode(caption);
        const int width = GetStringWidth(text, fontName);
        // Because the comparison is strict and starts from 0, a caption must measure at least 1
        // pixel to be chosen.
        if (width > bestWidth) {
            bestWidth = width;
            best = text;
        }
    }
    return best;
}

int TSignFonts::GetFontHeight(const QString& fontName) const {
    const int f = FindFont(fontName);
    return f < 0 ? -1 : FFonts[size_t(f)].ChHeight;
}

int TSignFonts::GetFontGap(const QString& fontName) const {
    const int f = FindFont(fontName);
    return f < 0 ? -1 : FFonts[size_t(f)].ChGap;
}

const StageFont& TSignFonts::SelectFont(int index) {
    if (index < 0 || index >= kSignFontCount) index = 0;
    const QString name = FFonts[size_t(index)].Name;
    FCurrent = ComputeStageFont(name, GetFontHeight(name), index);
    FCurrentIndex = index;
    return FCurrent;
}
