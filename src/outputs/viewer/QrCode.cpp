/*
 * Turns text into a QR code through libqrencode: QrModules copies the library's square module grid
 * into nested bool vectors and frees it, and QrCodeImage paints the dark modules as solid blocks
 * on a monochrome image with a four-module white border.
 */
#include "outputs/viewer/QrCode.h"

#include <qrencode.h>

QVector<QVector<bool>> QrModules(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    QRcode* code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!code) return {};
    QVector<QVector<bool>> rows(code->width, QVector<bool>(code->width, false));
    // libqrencode keeps dark or light in bit 0 of each byte, so only that bit is read and the
    // higher bits are ignored.
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            rows[y][x] = (code->data[y * code->width + x] & 1) != 0;
    QRcode_free(code);
    return rows;
}

QImage QrCodeImage(const QString& text, int modulePixels) {
    const QVector<QVector<bool>> modules = QrModules(text);
    if (modules.isEmpty()) return {};
    constexpr int kQuiet = 4;
    const int n = static_cast<int>(modules.size());
    // Example: a 25-module code at 8 pixels a module gives (25 + 2 × 4) × 8 = 264 pixels a side.
    const int side = (n + 2 * kQuiet) * modulePixels;
    QImage image(side, side, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    // Index 0 is white, so the fill blanks the whole image, quiet zone included, before the dark
    // modules are set to 1.
    image.fill(0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (modules[y][x])
                for (int dy = 0; dy < modulePixels; ++dy)
                    for (int dx = 0; dx < modulePixels; ++dx)
                        image.setPixel((x + kQuiet) * modulePixels + dx, (y + kQuiet) * modulePixels + dy, 1);
    return image;
}
