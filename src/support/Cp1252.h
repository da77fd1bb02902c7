#pragma once
// Windows-1252, the 8-bit code page of script files, sign messages and most wire formats.
// Decoding is a plain table lookup. Encoding maps every character the code page holds to its
// byte and everything else to a best-fit character (accents dropped, typographic marks made
// plain) or, failing that, to "?".

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace Cp1252 {

// The Unicode character a byte stands for (0x81, 0x8D, 0x8F, 0x90, 0x9D map to the C1 controls).
QChar DecodeByte(unsigned char b);
QString Decode(QByteArrayView bytes);
// Appends the decoded bytes to Out (no temporary string; used by the file readers).
void DecodeAppend(QByteArrayView bytes, QString& out);

// The byte for one Unicode code point, best fit included; '?' when nothing fits.
char EncodeCodePoint(char32_t cp);
QByteArray Encode(QStringView text);
// Inexact, when given, is increased by the number of characters written as a best fit or "?"
// (a character outside the basic plane counts once).
void EncodeAppend(QStringView text, QByteArray& out, qsizetype* inexact = nullptr);
// Writes the bytes of Text at Dst (room for Text.size() bytes) and returns the end of what was
// written; Inexact as above.
char* EncodeTo(QStringView text, char* dst, qsizetype* inexact = nullptr);

// True when the character encodes to itself without best-fit.
bool CanEncodeExactly(QChar ch);

} // namespace Cp1252
