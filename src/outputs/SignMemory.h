#pragma once
// The sign's font memory: the seven sign fonts as 16 KB flash pages, their CRC and the serial
// frames that program them.
//
// Page p covers sign addresses p * 0x4000 .. p * 0x4000 + 0x3FFF; font f is page 4 + f (pages
// below 4 hold the sign's own program and are never written). A font page holds, from offset 0:
// 1, 0, one unwritten byte, the identification notice, then at 0x100 the bytes per glyph column
// b = (height + 7) / 8, at 0x101 the 256 glyph widths, at 0x201 each glyph's offset (16 bits,
// high byte first, counted from 0x401) and from 0x401 the glyph columns: per column b bytes, the
// bottom rows first (bit y % 8 of each byte is row y). Unwritten bytes keep the erased 0xFF.
//
// The page CRC is the CRC-32 polynomial 0x04C11DB7 fed most significant bit first with the
// message bits shifted straight into the register (no table, no reflection, no appended zero
// bits), started at 0xFFFFFFFF and inverted at the end, over offsets 0x0000..0x3EFF. It is not
// the common CRC-32: "abc" gives 0x48FAE09C.
//
// Frames: STX "AA&" command EOT and a two-digit checksum (AppendHexChecksum of the frame).

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>

struct CustomFont;
class TSignFonts;

constexpr int kSignPageSize = 0x4000;
// The CRC (and the sign's own check) covers the page up to here.
constexpr int kSignPageCrcLength = 0x3F00;
constexpr int kFirstFontPage = 4;
constexpr int kLastFontPage = 10;
constexpr int kSignPageCount = kLastFontPage + 1;
// Offsets inside a font page.
constexpr int kNoticeOffset = 0x003;
constexpr int kColumnBytesOffset = 0x100;
constexpr int kWidthsOffset = 0x101;
constexpr int kGlyphOffsetsOffset = 0x201;
constexpr int kGlyphDataOffset = 0x401;
// Room for the notice: it ends before the bytes-per-column field.
constexpr int kNoticeRoom = kColumnBytesOffset - kNoticeOffset;

// One byte into the CRC register.
std::uint32_t StCRCAdd(std::uint32_t crc, unsigned char byte);
// The CRC of Data (start 0xFFFFFFFF, inverted at the end).
std::uint32_t SignCrc(QByteArrayView data);
// The CRC as the sign sends it: 8 upper-case hexadecimal digits.
QByteArray SignCrcText(std::uint32_t crc);

struct TSignPage {
    QByteArray Data = QByteArray(kSignPageSize, char(0xFF));
    QString Name;          // the font name written into the notice (nothing sets it)
    std::uint32_t CRC = 0; // of Data[0x0000 .. 0x3EFF]
    // Glyph columns that did not fit in the page and were left out (0 for every shipped font).
    int DroppedColumns = 0;
};

// The notice written at offset 3: a fixed text ending in "Font programmed on ", the time and date
// of Start in the system's short formats, " Font Name " and Name; cut to the room it has.
QByteArray FontPageNotice(const QDateTime& start, const QString& name);
// The font page of Font.
TSignPage BuildFontPage(const CustomFont& font, const QDateTime& start, const QString& name = QString());

// The sign memory image built once at start-up: pages 4..10 from the seven fonts.
class TSignMemoryImage {
public:
    void Build(const TSignFonts& fonts, const QDateTime& start);
    const TSignPage& Page(int page) const { return FPages[size_t(page)]; }
    TSignPage& Page(int page) { return FPages[size_t(page)]; }
    bool IsBuilt() const { return FBuilt; }

private:
    std::array<TSignPage, kSignPageCount> FPages;
    bool FBuilt = false;
};

namespace FlashFrames {
constexpr char STX = 0x02;
constexpr char EOT = 0x04;
constexpr char ACK = 0x06;
// STX "AA&" Command EOT and the checksum.
QByteArray Frame(const QByteArray& command);
QByteArray Erase();
// Program 32 bytes (Data) at sign address Address.
QByteArray ProgramLine(int address, QByteArrayView data);
// Ask for the CRC of the page starting at Address.
QByteArray PageChecksum(int address);
// A frame without its two checksum digits (what the log shows).
QByteArray WithoutChecksum(const QByteArray& frame);
} // namespace FlashFrames
