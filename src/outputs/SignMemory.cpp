/*
 * Builds the sign's font pages byte by byte, computes their CRC and forms the serial frames that
 * program them. BuildFontPage starts from an erased page and writes the header bytes, the notice
 * from FontPageNotice, the glyph widths, the 16-bit glyph offsets and the packed glyph columns,
 * then stores SignCrc over the checked part of the page. TSignMemoryImage::Build runs it for fonts
 * 0..kSignFontCount-1 into consecutive pages from kFirstFontPage and marks the image built. The
 * FlashFrames helpers wrap commands in the STX/EOT frame; addresses go out as six upper-case hex
 * digits.
 */
#include "outputs/SignMemory.h"

#include "render/SignFonts.h"
#include "support/Cp1252.h"
#include "support/Log.h"
#include "support/SerialPorts.h"

#include <QLocale>

// Shifts the byte in one bit at a time, most significant first, and XORs in the polynomial
// whenever the bit pushed out of the top was set; SignCrc supplies the 0xFFFFFFFF start and the
// final inversion.
std::uint32_t StCRCAdd(std::uint32_t crc, unsigned char byte) {
    for (int i = 0; i < 8; ++i) {
        const bool top = (crc & 0x80000000u) != 0;
        crc = (crc << 1) | ((byte >> 7) & 1u);
        byte = static_cast<unsigned char>(byte << 1);
        if (top) crc ^= 0x04C11DB7u;
    }
    return crc;
}

std::uint32_t SignCrc(QByteArrayView data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char ch : data)
        crc = StCRCAdd(crc, static_cast<unsigned char>(ch));
    return crc ^ 0xFFFFFFFFu;
}

QByteArray SignCrcText(std::uint32_t crc) {
    // The padding keeps leading zeros: a CRC of 0x00AB12CD prints as 00AB12CD, not AB12CD.
    return QByteArray::number(crc, 16).toUpper().rightJustified(8, '0');
}

QByteArray FontPageNotice(const QDateTime& start, const QString& name) {
    const QLocale locale = QLocale::system();
    const QString text = QStringLiteral("Lumivanta Captioning sign font page. Font programmed on ") +
                         locale.toString(start.time(), QLocale::ShortFormat) + QLatin1Char(' ') +
                         locale.toString(start.date(), QLocale::ShortFormat) + QStringLiteral(" Font Name ") +
                         name;
    // A long locale format or name must not reach the bytes-per-column field.
    return Cp1252::Encode(text).left(kNoticeRoom);
}

TSignPage BuildFontPage(const CustomFont& font, const QDateTime& start, const QString& name) {
    TSignPage page;
    page.Name = name;
    char* d = page.Data.data();
    d[0x000] = 1;
    d[0x001] = 0;
    const QByteArray notice = FontPageNotice(start, name);
    std::copy(notice.begin(), notice.end(), d + kNoticeOffset);
    const int height = std::max(font.ChHeight, 0);
    // Rows are rounded up to whole bytes: a height of 12 gives b = 2 and a height of 8 gives 1; a
    // negative height counts as 0, so b = 0 and the columns take no bytes.
    const int b = (height + 7) / 8;
    d[kColumnBytesOffset] = static_cast<char>(b);
    for (int c = 0; c < 256; ++c)
        d[kWidthsOffset + c] = static_cast<char>(font.ChWidth[size_t(c)] & 0xFF);

    // r is the write position in the page, and each glyph's stored offset is r at the point where
    // its columns begin, counted from kGlyphDataOffset.
    int r = kGlyphDataOffset;
    d[r] = 0;
    for (int c = 0; c < 256; ++c) {
        const int offset = r - kGlyphDataOffset;
        d[kGlyphOffsetsOffset + 2 * c] = static_cast<char>((offset >> 8) & 0xFF);
        d[kGlyphOffsetsOffset + 2 * c + 1] = static_cast<char>(offset & 0xFF);
        const QImage& glyph = font.Bitmap[size_t(c)];
        const int width = font.ChWidth[size_t(c)];
        for (int x = 0; x < width; ++x) {
            // A column that would run past the page is left out (and counted), never written
            // over the next page.
            if (r + b > kSignPageSize) {
                ++page.DroppedColumns;
                continue;
            }
            for (int k = 0; k < b; ++k)
                d[r + k] = 0;
            for (int y = height - 1; y >= 0; --y) {
                const bool lit =
                    x < glyph.width() && y < glyph.height() && (glyph.pixel(x, y) & 0x00FFFFFF) != 0;
                // Row y goes into byte b - 1 - y / 8, so rows 0..7 land in the column's last byte;
                // with b = 2, row 9 sets bit 1 of the first byte.
                if (lit) d[r + (b - 1 - y / 8)] |= static_cast<char>(1 << (y % 8));
            }
            r += b;
        }
    }
    // A zero follows the last column when there is still room for it.
    if (r < kSignPageSize) d[r] = 0;
    if (page.DroppedColumns > 0)
        LogFileAdd(
            QStringLiteral("BuildFontPage"),
            QStringLiteral("%1 glyph columns of %2 do not fit").arg(page.DroppedColumns).arg(font.Name));
    page.CRC = SignCrc(QByteArrayView(page.Data).first(kSignPageCrcLength));
    return page;
}

void TSignMemoryImage::Build(const TSignFonts& fonts, const QDateTime& start) {
    for (int f = 0; f < kSignFontCount; ++f)
        FPages[size_t(kFirstFontPage + f)] = BuildFontPage(fonts.Font(f), start);
    FBuilt = true;
}

namespace FlashFrames {

QByteArray Frame(const QByteArray& command) {
    return AppendHexChecksum(QByteArray(1, STX) + "AA&" + command + QByteArray(1, EOT));
}

static QByteArray Hex6(int address) {
    return QByteArray::number(address, 16).toUpper().rightJustified(6, '0');
}

QByteArray Erase() {
    return Frame("EFT");
}

QByteArray ProgramLine(int address, QByteArrayView data) {
    return Frame("P" + Hex6(address) + data.toByteArray().toHex().toUpper());
}

QByteArray PageChecksum(int address) {
    return Frame("c" + Hex6(address) + "3F00");
}

QByteArray WithoutChecksum(const QByteArray& frame) {
    return frame.size() >= 2 ? frame.left(frame.size() - 2) : frame;
}

} // namespace FlashFrames
