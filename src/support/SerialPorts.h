#pragma once
// Serial port utilities shared by several dialogs: the PC's serial port list, a two-digit
// hexadecimal checksum and a readable rendering of control characters.

#include <QByteArray>
#include <QString>
#include <QStringList>

// The names of the PC's serial ports, sorted as text (COM1, COM10, COM3).
QStringList ListComPorts();
// The same order applied to a given list of names (used by ListComPorts, and testable).
QStringList SortComPortNames(QStringList names);

// Text followed by the sum of its character codes from the second character on, modulo 256, as
// two upper-case hexadecimal digits; a text shorter than two characters gets "00".
QByteArray AppendHexChecksum(const QByteArray& text);

// Control bytes as <NUL>..<US > (three-letter names, two-letter ones padded with a space), bytes
// 0x80 and above as <$XX>, every other byte (0x7F included) as itself.
QString ControlCharsToText(const QByteArray& data);
