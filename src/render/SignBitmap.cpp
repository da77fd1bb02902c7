/*
 * Builds and reads two-colour sign canvases and encodes any image as a BMP file. EncodeBmp reads
 * each row as lit flags through LitRow, then packs the flags into rows of 1 or 4 bits per pixel;
 * MakeSignPicture places a render on a display-wide canvas through CopySignRect.
 */
#include "render/SignBitmap.h"

#include <algorithm>
#include <cstring>

namespace {

void PutLe16(char* p, quint16 v) {
    p[0] = char(v & 0xFF);
    p[1] = char(v >> 8);
}

void PutLe32(char* p, quint32 v) {
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

// One row of lit flags (0 or 1 per pixel) of any supported image.
void LitRow(const QImage& image, int y, uchar* out) {
    // Indexed and 32-bit images are read straight from their scan lines; any other format falls
    // back to IsLitPixel for each pixel.
    const int w = image.width();
    if (image.format() == QImage::Format_Indexed8) {
        const uchar* src = image.constScanLine(y);
        for (int x = 0; x < w; ++x)
            out[x] = src[x] != 0 ? 1 : 0;
    } else if (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32 ||
               image.format() == QImage::Format_ARGB32_Premultiplied) {
        const QRgb* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Only the colour bits count; alpha is masked off, so a transparent black pixel is unlit.
        for (int x = 0; x < w; ++x)
            out[x] = (src[x] & 0x00FFFFFF) != 0 ? 1 : 0;
    } else {
        for (int x = 0; x < w; ++x)
            out[x] = IsLitPixel(image, x, y) ? 1 : 0;
    }
}

} // namespace

const QList<QRgb>& SignCanvasColours() {
    static const QList<QRgb> colours{qRgb(0, 0, 0), qRgb(255, 255, 0)};
    return colours;
}

QImage NewSignCanvas(int width, int height) {
    if (width <= 0 || height <= 0) return QImage();
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorTable(SignCanvasColours());
    // Index 0 is black, so the canvas starts with no pixel lit.
    image.fill(kSignBlack);
    return image;
}

bool IsLitPixel(const QImage& image, int x, int y) {
    // Coordinates off the picture read as unlit instead of failing.
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return false;
    if (image.format() == QImage::Format_Indexed8) return image.constScanLine(y)[x] != 0;
    return (image.pixel(x, y) & 0x00FFFFFF) != 0;
}

const QList<QRgb>& Bmp4BitColours() {
    static const QList<QRgb> colours{
        qRgb(0x00, 0x00, 0x00), qRgb(0x80, 0x00, 0x00), qRgb(0x00, 0x80, 0x00), qRgb(0x80, 0x80, 0x00),
        qRgb(0x00, 0x00, 0x80), qRgb(0x80, 0x00, 0x80), qRgb(0x00, 0x80, 0x80), qRgb(0x80, 0x80, 0x80),
        qRgb(0xC0, 0xC0, 0xC0), qRgb(0xFF, 0x00, 0x00), qRgb(0x00, 0xFF, 0x00), qRgb(0xFF, 0xFF, 0x00),
        qRgb(0x00, 0x00, 0xFF), qRgb(0xFF, 0x00, 0xFF), qRgb(0x00, 0xFF, 0xFF), qRgb(0xFF, 0xFF, 0xFF)};
    return colours;
}

QByteArray EncodeBmp(const QImage& image, int bitsPerPixel) {
    const int bits = bitsPerPixel == 4 ? 4 : 1;
    const int w = image.isNull() ? 0 : image.width();
    const int h = image.isNull() ? 0 : image.height();
    const int entries = bits == 4 ? 16 : 2;
    // Each row is padded to a multiple of 4 bytes: 352 pixels take 44 bytes at 1 bit and 176 at 4
    // bits.
    const int rowBytes = ((w * bits + 31) / 32) * 4;
    // Gives 62 for 1 bit and 118 for 4 bits, which is also the pixel-data offset written below.
    const int headerBytes = 14 + 40 + entries * 4;
    const int dataBytes = rowBytes * h;

    // Zero-filled, so row padding and the zero header fields need no writes.
    QByteArray file(headerBytes + dataBytes, '\0');
    char* p = file.data();
    // File header.
    p[0] = 'B';
    p[1] = 'M';
    PutLe32(p + 2, quint32(file.size()));
    PutLe32(p + 6, 0); // two reserved words
    PutLe32(p + 10, quint32(headerBytes));
    // Information header.
    char* info = p + 14;
    PutLe32(info + 0, 40);
    PutLe32(info + 4, quint32(w));
    PutLe32(info + 8, quint32(h));
    PutLe16(info + 12, 1);
    PutLe16(info + 14, quint16(bits));
    PutLe32(info + 16, 0); // no compression
    PutLe32(info + 20, quint32(dataBytes));
    PutLe32(info + 24, 0);
    PutLe32(info + 28, 0);
    PutLe32(info + 32, 0);
    PutLe32(info + 36, 0);
    // Colour table: blue, green, red, 0.
    char* table = info + 40;
    if (bits == 1) {
        const QRgb mono[2] = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
        for (int i = 0; i < 2; ++i)
            PutLe32(table + 4 * i, quint32(mono[i] & 0x00FFFFFF));
    } else {
        const QList<QRgb>& colours = Bmp4BitColours();
        for (int i = 0; i < 16; ++i)
            PutLe32(table + 4 * i, quint32(colours[i] & 0x00FFFFFF));
    }
    // Pixel rows, bottom-up.
    QByteArray lit(std::max(w, 1) + 1, '\0');
    // The lit buffer holds one flag per pixel plus a spare, so the 4-bit loop can read row[x + 1]
    // past an odd width.
    uchar* row = reinterpret_cast<uchar*>(lit.data());
    uchar* data = reinterpret_cast<uchar*>(p + headerBytes);
    for (int y = 0; y < h; ++y) {
        LitRow(image, y, row);
        row[w] = 0; // pads an odd 4-bit row
        // Row y = 0 lands in the last stored row, because BMP rows run bottom-up.
        uchar* out = data + size_t(h - 1 - y) * size_t(rowBytes);
        if (bits == 1) {
            for (int x = 0; x < w; x += 8) {
                uchar b = 0;
                const int n = std::min(8, w - x);
                // The leftmost pixel takes the top bit; with width 10 the second byte holds two
                // pixels in its top bits.
                for (int i = 0; i < n; ++i)
                    b |= uchar(row[x + i] << (7 - i));
                out[x / 8] = b;
            }
        } else {
            static constexpr uchar kPair[4] = {0x00, kBmp4BitYellowIndex, kBmp4BitYellowIndex << 4,
                                               (kBmp4BitYellowIndex << 4) | kBmp4BitYellowIndex};
            // The left flag times 2 plus the right flag picks the byte: lit then dark is index 2,
            // which puts the lit pixel in the high nibble.
            for (int x = 0; x < w; x += 2)
                out[x / 2] = kPair[(row[x] << 1) | row[x + 1]];
        }
    }
    return file;
}

void CopySignRect(const QImage& source, QImage& dest, int dx, int dy) {
    if (source.isNull() || dest.isNull()) return;
    // Bounds of the source part that lands inside Dest: with dx = -16, a 352-wide source and a
    // 320-wide dest, source columns 16 to 335 go to columns 0 to 319.
    const int sx0 = std::max(0, -dx);
    const int sy0 = std::max(0, -dy);
    const int sx1 = std::min(source.width(), dest.width() - dx);
    const int sy1 = std::min(source.height(), dest.height() - dy);
    if (sx1 <= sx0 || sy1 <= sy0) return;
    // Both are one byte per pixel, so each row is a single memcpy.
    for (int y = sy0; y < sy1; ++y)
        std::memcpy(dest.scanLine(y + dy) + sx0 + dx, source.constScanLine(y) + sx0, size_t(sx1 - sx0));
}

QImage MakeSignPicture(const QImage& render, int displayWidth) {
    const int height = render.isNull() ? 0 : render.height();
    QImage picture = NewSignCanvas(displayWidth, height);
    if (picture.isNull()) return picture;
    // A 352-pixel render on a 480-pixel display gets x = 64; on a 320-pixel display it gets x =
    // -16, which CopySignRect clips.
    CopySignRect(render, picture, (displayWidth - render.width()) / 2, 0);
    return picture;
}
