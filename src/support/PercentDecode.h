#pragma once
// Percent-decoding of text that arrives from outside (a streaming-text service's items, a
// viewer's query): "%" followed by two hexadecimal digits is that byte; a "%" without two such
// digits after it stands as it is, so "100% sure" keeps its words. The bytes are then read as
// UTF-8.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace PercentDecode {

QByteArray Bytes(QByteArrayView encoded);
QString Utf8(QByteArrayView encoded);

} // namespace PercentDecode
