#pragma once
// QR codes of the viewer's address, for a slide or a printed programme (libqrencode).

#include <QImage>
#include <QString>
#include <QVector>

// The modules of Text's QR code (error correction level M), row by row, true for dark; empty
// when the text cannot be encoded.
QVector<QVector<bool>> QrModules(const QString& text);
// The code as a black-on-white picture, ModulePixels per module, with the 4-module quiet zone.
QImage QrCodeImage(const QString& text, int modulePixels = 8);
