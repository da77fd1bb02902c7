// Caption line messages against the width rules, from a caption text, a font, a brightness, a
// speed and a justification the input picks.
//  - Text width: every character adds its glyph width and the gap; an italic toggle adds
//    nothing when it opens a span and (glyph height div 4) - 1 when it closes one; the last gap
//    is not counted. Measured by a plain walk over the font's width table, for any font name
//    (an unknown name measures in the first font).
//  - The message read back code by code (VT letter value, the two-byte justification, TAB, CR)
//    gives the values it was made from: brightness "A".."W", font, gap, pitch, justification
//    letter, the roll-speed byte of the clamped speed, then the padding (spaces, then DEL
//    bytes), the text with its toggles turned back from the italic codes (each closing code
//    preceded by exactly (height div 4) - 1 DEL bytes), a space and CR.
//  - Padding: none for "Left", for an unknown justification (the message ends after the roll
//    speed) and for a text wider than the sign. Otherwise the padding moves the text's left edge
//    to where the justification puts it on the 352-pixel sign, measured with the widths above,
//    to within one fine step (a DEL's glyph width plus the gap): the middle of a centred text
//    within one fine step of the sign's middle, the right edge of a right-justified text within
//    one fine step of the sign's right edge. (The rule for right-justified text aims one pixel
//    short of the edge and rounds the fine spaces up, so the text ends at 352 or 353.)
#include "FuzzCheck.h"

#include "render/SignCodes.h"
#include "render/SignFonts.h"

#include <cstdint>
#include <cstdlib>

namespace {
const TSignFonts& Fonts() {
    static TSignFonts fonts = [] {
        TSignFonts f;
        FUZZ_CHECK(f.LoadSignFonts());
        return f;
    }();
    return fonts;
}

int ModelWidth(const QByteArray& text, const QString& name) {
    int f = 0;
    for (int i = 0; i < kSignFontCount; ++i)
        if (Fonts().Font(i).Name == name) f = i;
    const CustomFont& font = Fonts().Font(f);
    int width = 0;
    bool italic = false;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == 0x1F) {
            width += italic ? font.ChHeight / 4 - 1 : 0;
            italic = !italic;
        } else {
            width += font.ChWidth[c] + font.ChGap;
        }
    }
    return width - font.ChGap;
}

struct TInput {
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t At = 0;
    unsigned Byte() { return At < Size ? Data[At++] : 0; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TInput in{data, size};
    TSignFonts fonts = Fonts();
    const int fontIndex = int(in.Byte() % kSignFontCount);
    const StageFont& stage = fonts.SelectFont(fontIndex);
    const QString fontName = fonts.CurrentFontName();

    const qint64 bright =
        qint64(std::int32_t(in.Byte() << 24 | in.Byte() << 16 | in.Byte() << 8 | in.Byte()));
    const qint64 overall = qint64(in.Byte() % 120) - 10;
    const int speed = int(std::int8_t(in.Byte()));
    static const char* const kJustifications[] = {"Left",   "Centre", "Right",  "left",
                                                  "CENTRE", "",       "Middle", "Right "};
    const QString justification = QLatin1String(kJustifications[in.Byte() % 8]);
    // The caption: printable bytes and italic toggles (control bytes other than the toggle are
    // codes of the message language, not caption text).
    QByteArray text;
    while (in.At < in.Size) {
        const unsigned char c = static_cast<unsigned char>(in.Byte());
        if (c == 0x1F || (c >= 0x20 && c != 0x7F)) text += char(c);
    }

    // Widths, in every font name and one that is none.
    QStringList names = fonts.FontNames();
    names << QStringLiteral("No such font");
    for (const QString& name : names)
        FUZZ_CHECK(fonts.GetStringWidth(text, name) == ModelWidth(text, name));
    FUZZ_CHECK(fonts.IsStringTooWide(text) == (ModelWidth(text, fontName) > kSignWidth));

    // The brightness level.
    const qint64 w = (bright * overall) / 100;
    const int level = int(std::clamp<qint64>(((100 - w) * 22) / 100, 0, 22));
    FUZZ_CHECK(SignCodes::BrightnessLevel(bright, overall) == level);

    SignCodes::TCaptionLineCodes codes;
    codes.BrightnessLevel = level;
    codes.FontIndex = fontIndex;
    codes.LineHeight = stage.Height;
    codes.LineGap = stage.Above;
    codes.Justification = justification;
    codes.Speed = speed;
    codes.Text = text;
    const QByteArray m = SignCodes::CaptionLineMessage(fonts, codes, fontName);

    // Read back.
    qsizetype at = 0;
    auto code = [&](char letter) {
        FUZZ_CHECK(at + 3 <= m.size() && m[at] == '\x0B' && m[at + 1] == letter);
        at += 3;
        return static_cast<unsigned char>(m[at - 1]);
    };
    FUZZ_CHECK(code('B') == 0x41 + level);
    FUZZ_CHECK(code('F') == 0x41 + fontIndex);
    FUZZ_CHECK(code('G') == 0x41 + stage.Above);
    FUZZ_CHECK(code('L') == 0x40 + stage.Height + stage.Above);
    const char letter = justification == QLatin1String("Left")     ? 'X'
                        : justification == QLatin1String("Centre") ? 'Y'
                        : justification == QLatin1String("Right")  ? 'Z'
                                                                   : 'C';
    FUZZ_CHECK(at + 3 <= m.size() && m[at] == '\x0B' && m[at + 1] == letter && m[at + 2] == '\t');
    at += 3;
    FUZZ_CHECK(code('R') == 129 - (speed >= 1 && speed <= 64 ? speed : 35));
    if (letter == 'C') {
        FUZZ_CHECK(at == m.size());
        return 0;
    }
    int spaces = 0, dels = 0;
    while (at < m.size() && m[at] == ' ')
        ++spaces, ++at;
    while (at < m.size() && m[at] == '\x7F')
        ++dels, ++at;
    // The text: the italic-off code first, then the caption with its toggles as codes.
    FUZZ_CHECK(at + 3 <= m.size() && m.mid(at, 3) == "\x0BI0");
    at += 3;
    const int slant = std::max(0, stage.Height / 4 - 1);
    QByteArray back;
    bool italic = false;
    while (at < m.size() - 2) {
        if (m[at] == '\x0B') {
            FUZZ_CHECK(at + 3 <= m.size() && m[at + 1] == 'I' && m[at + 2] == (italic ? '0' : '1'));
            if (italic) {
                // The slant's DEL bytes stand just before the italic-off code.
                FUZZ_CHECK(back.size() >= slant);
                for (int k = 0; k < slant; ++k)
                    FUZZ_CHECK(back[back.size() - 1 - k] == '\x7F');
                back.chop(slant);
            }
            back += char(0x1F);
            italic = !italic;
            at += 3;
        } else {
            back += m[at++];
        }
    }
    FUZZ_CHECK(m.mid(at) == " \r");
    FUZZ_CHECK(back == text);
    FUZZ_CHECK(SignCodes::StripCodes(m) ==
               QByteArray(spaces, ' ') + QByteArray(text).replace('\x1F', "") + ' ');

    // Where the padding puts the text.
    const int width = ModelWidth(text, fontName);
    if (letter == 'X' || width > kSignWidth) {
        FUZZ_CHECK(spaces == 0 && dels == 0);
        return 0;
    }
    const CustomFont& font = fonts.FontByName(fontName);
    const int gap = font.ChGap;
    const int space = font.ChWidth[' '] + gap;
    const int fine = font.ChWidth[0x7F] + gap;
    const int left = spaces * space + dels * fine;    // the text's left edge
    FUZZ_CHECK(spaces * space <= kSignWidth - width); // the spaces never push it off the sign
    if (letter == 'Y') {
        // Twice the distance of the text's middle from the sign's middle.
        FUZZ_CHECK(std::abs(2 * left + width - kSignWidth) <= 2 * fine);
    } else {
        FUZZ_CHECK(std::abs(left + width - kSignWidth) <= fine);
    }
    return 0;
}
