/*
 * Draws sign text pixel by pixel and turns sign messages into the render picture.
 * PutStringToCanvas normalises the italic toggles in the text and picks the pixel kind from the
 * canvas format. DrawText then walks the bytes: DrawGlyph copies each glyph, FillBlack blacks the
 * gap after it, and SlantSpan shifts a closed italic span. Canvases in other formats are drawn on
 * an RGB32 copy and converted back. TSignRenderer::RenderCOMStringLumivanta gathers printable
 * bytes into a line buffer, and each CR replaces the render picture with one line drawn through
 * PutStringToCanvas.
 */
#include "render/SignPicture.h"

#include "render/SignBitmap.h"
#include "render/SignCodes.h"
#include "support/Cp1252.h"
#include "support/Log.h"

#include <algorithm>
#include <cstring>

namespace {

// Pixel access for the two canvas kinds: palette indexes (sign canvases) and 32-bit colours.
struct TIndexedPixels {
    using Pixel = uchar;
    static Pixel Black() { return kSignBlack; }
    static Pixel FromGlyph(uchar index) { return index; }
};
struct TRgbPixels {
    using Pixel = QRgb;
    static Pixel Black() { return qRgb(0, 0, 0); }
    // Every glyph index other than kSignBlack becomes yellow, so on RGB canvases all lit glyph
    // colours look the same.
    static Pixel FromGlyph(uchar index) { return index == kSignBlack ? qRgb(0, 0, 0) : qRgb(255, 255, 0); }
};

// The canvas as raw rows: one detach and pointer lookup per text instead of one per row.
template <typename P> struct TSurface {
    uchar* Bits;
    qsizetype Stride;
    int Width;
    int Height;
    explicit TSurface(QImage& canvas)
        : Bits(canvas.bits()), Stride(canvas.bytesPerLine()), Width(canvas.width()), Height(canvas.height()) {
    }
    // Rows are found by byte offset because a row's stride may be longer than Width pixels.
    typename P::Pixel* Row(int y) const { return reinterpret_cast<typename P::Pixel*>(Bits + Stride * y); }
};

// Copies Glyph with its top-left corner at (X, Y), clipped.
template <typename P> void DrawGlyph(const TSurface<P>& canvas, const QImage& glyph, int x, int y) {
    if (glyph.isNull()) return;
    const int gw = glyph.width();
    const int gh = glyph.height();
    // Clipping example: a glyph 8 wide at x = -3 gives gx0 = 3, so glyph columns 3..7 land in
    // canvas columns 0..4.
    const int gx0 = std::max(0, -x);
    const int gx1 = std::min(gw, canvas.Width - x);
    const int gy0 = std::max(0, -y);
    const int gy1 = std::min(gh, canvas.Height - y);
    if (gx1 <= gx0 || gy1 <= gy0) return;
    const uchar* gbits = glyph.constBits();
    const qsizetype gstride = glyph.bytesPerLine();
    for (int gy = gy0; gy < gy1; ++gy) {
        const uchar* src = gbits + gstride * gy;
        typename P::Pixel* dst = canvas.Row(y + gy) + x;
        if constexpr (std::is_same_v<P, TIndexedPixels>) {
            // An indexed canvas uses the same palette indexes as the glyph, so each clipped row is
            // copied byte for byte; glyph rows are read as one byte per pixel in both branches.
            std::memcpy(dst + gx0, src + gx0, size_t(gx1 - gx0));
        } else {
            for (int gx = gx0; gx < gx1; ++gx)
                dst[gx] = P::FromGlyph(src[gx]);
        }
    }
}

// Paints the rectangle [X0, X1) x [Y0, Y1) black, clipped.
template <typename P> void FillBlack(const TSurface<P>& canvas, int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, canvas.Width);
    y1 = std::min(y1, canvas.Height);
    // Only the x range needs this test; when the y range is empty the loop below does not run.
    if (x1 <= x0) return;
    for (int y = y0; y < y1; ++y) {
        typename P::Pixel* row = canvas.Row(y);
        std::fill(row + x0, row + x1, P::Black());
    }
}

// Slants the span [SpanStart, SpanEnd] of rows Top..Bottom: row j moves (Bottom - j - 1) div 4
// pixels right, and the pixels it leaves at the span start become black.
template <typename P>
void SlantSpan(const TSurface<P>& canvas, int spanStart, int spanEnd, int top, int bottom) {
    const int width = canvas.Width;
    for (int j = std::max(top, 0); j <= bottom && j < canvas.Height; ++j) {
        // Example with ChHeight 16, top 0, bottom 16: row 0 shifts 15/4 = 3, rows 12..15 shift 0,
        // and row 16 (-1/4 truncates to 0) is skipped.
        const int s = (bottom - j - 1) / 4;
        if (s <= 0) continue;
        typename P::Pixel* row = canvas.Row(j);
        // Copies right to left so no pixel is overwritten before it has been moved; the start is
        // clipped so px + s stays inside the row.
        for (int px = std::min(spanEnd, width - 1 - s); px >= std::max(spanStart, 0); --px)
            row[px + s] = row[px];
        for (int px = std::max(spanStart, 0); px < spanStart + s && px < width; ++px)
            row[px] = P::Black();
    }
}

template <typename P>
int DrawText(const CustomFont& font, const QByteArray& text, int x0, int y0, QImage& image) {
    const TSurface<P> canvas(image);
    int x = 0;
    bool italic = false;
    int spanStart = 0;
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == kItalicToggle) {
            italic = !italic;
            if (italic) {
                // The span start is kept in canvas coordinates, the same space SlantSpan works in.
                spanStart = x0 + x;
            } else {
                SlantSpan<P>(canvas, spanStart, x0 + x, y0, y0 + font.ChHeight);
                // The pen moves past the slanted overhang: with ChHeight 16 it moves 3, the same
                // as the top row's shift.
                x += font.ChHeight / 4 - 1;
            }
            continue;
        }
        // Other control bytes are dropped without drawing or moving the pen.
        if (c < 0x20) continue;
        const int w = c == 0x7F ? 0 : font.ChWidth[c];
        DrawGlyph<P>(canvas, font.Bitmap[c], x0 + x, y0);
        // The gap is painted black so that whatever was on the canvas under it is erased.
        FillBlack<P>(canvas, x0 + x + w, y0, x0 + x + w + font.ChGap, y0 + font.ChHeight);
        x += w + font.ChGap;
    }
    return x;
}

} // namespace

int PutStringToCanvas(const TSignFonts& fonts, const QByteArray& text, const QString& fontName, int x, int y,
                      QImage& canvas) {
    if (InstalledLog()) LogFileAdd(QStringLiteral("PutStringToCanvas"), Cp1252::Decode(text));
    QByteArray s = text;
    // Example: in "AB" followed by a toggle, that toggle is chopped and the appended one opens an
    // empty span that never draws. With a toggle, then "AB", the appended toggle closes the span
    // and slants "AB".
    const qsizetype first = s.indexOf(kItalicToggle);
    if (first >= 0 && first == s.size() - 1) s.chop(1);
    s += kItalicToggle; // closes a span left open; otherwise opens an empty one
    const CustomFont& font = fonts.FontByName(fontName);
    // A null canvas draws nothing and returns 0; the log line has already been written.
    if (canvas.isNull()) return 0;
    switch (canvas.format()) {
    case QImage::Format_Indexed8:
        return DrawText<TIndexedPixels>(font, s, x, y, canvas);
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return DrawText<TRgbPixels>(font, s, x, y, canvas);
    default: {
        QImage rgb = canvas.convertToFormat(QImage::Format_RGB32);
        const int advance = DrawText<TRgbPixels>(font, s, x, y, rgb);
        // The drawing is converted back with the canvas's own colour table, so the canvas keeps
        // its format.
        canvas = rgb.convertToFormat(canvas.format(), canvas.colorTable());
        return advance;
    }
    }
}

TSignRenderer::TSignRenderer(const TSignFonts& fonts) : FFonts(fonts) {
}

void TSignRenderer::ResizeLumivantaRender(int width, int height) {
    // A same-size call keeps the existing pixels; callers that need a black picture fill it
    // themselves.
    if (width == FWidth && height == FHeight) return;
    FWidth = width;
    FHeight = height;
    FPicture = NewSignCanvas(width, height);
}

void TSignRenderer::RenderCOMStringLumivanta(const QByteArray& comString, int w, int h) {
    if (InstalledLog()) LogFileAdd(QStringLiteral("DisplayCOMString"), Cp1252::Decode(comString));
    ResizeLumivantaRender(w, h);
    FPicture.fill(kSignBlack);
    // The font is read once; its Above, Below and Height apply to every CR of this message.
    const StageFont& current = FFonts.CurrentSignFont();
    // The DEL bytes that make room for a slant stand before each italic-off code; the slant
    // itself makes that room in the picture, so they are dropped.
    const int italicRoom = std::max(0, current.Height / 4 - 1);
    QByteArray line;
    bool italic = false;
    auto blank = [&] {
        ResizeLumivantaRender(kSignWidth, kSignHeight);
        FPicture.fill(kSignBlack);
        line.clear();
    };
    for (qsizetype i = 0; i < comString.size(); ++i) {
        const char c = comString[i];
        switch (c) {
        case SignCodes::BEL:
        case SignCodes::FF:
            blank();
            break;
        case SignCodes::TAB:
            line.clear();
            break;
        case SignCodes::VT: {
            // Missing bytes after a VT at the end of the message read as '\0', and the jump of two
            // then ends the loop.
            const char letter = i + 1 < comString.size() ? comString[i + 1] : '\0';
            const char value = i + 2 < comString.size() ? comString[i + 2] : '\0';
            i += 2;
            if (letter == 'I') {
                // An italic code that repeats the current state is ignored, so the toggles in the
                // line stay paired.
                if (value == '0' && italic) {
                    italic = false;
                    line.chop(std::min<qsizetype>(italicRoom, line.size()));
                    line += kItalicToggle;
                } else if (value == '1' && !italic) {
                    italic = true;
                    line += kItalicToggle;
                }
            } else if (letter != 'R') {
                line.clear();
            }
            break;
        }
        case SignCodes::CR: {
            const int lineHeight = FFonts.GetFontHeight(FFonts.CurrentFontName());
            // Each CR makes a new picture, so after the loop only the last CR's line remains.
            ResizeLumivantaRender(kSignWidth, lineHeight + current.Above + current.Below);
            FPicture.fill(kSignBlack);
            PutStringToCanvas(FFonts, line, FFonts.CurrentFontName(), 0, current.Above, FPicture);
            break;
        }
        default:
            line += c;
            break;
        }
    }
}

QByteArray TSignRenderer::RenderPictureBmp() const {
    // FDepth is the depth last set by SetRenderDepth, 1 unless it was set to 4.
    return EncodeBmp(FPicture, FDepth);
}
