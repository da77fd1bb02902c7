/*
 * Lists and sorts serial port names, appends a two-digit hex checksum to a message and turns
 * control and high bytes into readable tags.
 */
#include "support/SerialPorts.h"

#include <QSerialPortInfo>

#include <algorithm>

QStringList SortComPortNames(QStringList names) {
    std::sort(names.begin(), names.end());
    return names;
}

QStringList ListComPorts() {
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names << info.portName();
    return SortComPortNames(names);
}

QByteArray AppendHexChecksum(const QByteArray& text) {
    unsigned sum = 0;
    // The first byte is left out of the sum: for "\x02AB", 0x41 + 0x42 = 0x83, which appends "83".
    if (text.size() >= 2)
        for (qsizetype i = 1; i < text.size(); ++i)
            sum += static_cast<unsigned char>(text.at(i));
    return text + QByteArray::number(sum % 256, 16).toUpper().rightJustified(2, '0');
}

QString ControlCharsToText(const QByteArray& data) {
    // Each name fills exactly three characters, so byte b's name starts at offset b*3: 0x0D gives
    // "CR ".
    static const char kNames[] =
        "NULSOHSTXETXEOTENQACKBELBS TABLF VT FF CR SO SI DLEDC1DC2DC3DC4NAKSYNETBCANEM "
        "SUBESCFS GS RS US ";
    QString out;
    for (const char ch : data) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b < 0x20)
            out += QLatin1Char('<') + QString::fromLatin1(kNames + b * 3, 3) + QLatin1Char('>');
        else if (b >= 0x80)
            out += QStringLiteral("<$%1>").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        else
            out += QLatin1Char(ch);
    }
    return out;
}
