#pragma once
// Sign pictures and their Windows bitmap (BMP) encoding.
//
// Every sign picture in the program (the mimic's sign and scroll-in images, the one-line
// previews, the render picture sent to the product's own TCP signs) is a QImage in
// Format_Indexed8 with the two-entry colour table of SignCanvasColours(): index 0 is black, the
// background, and index 1 is yellow, a lit LED. Glyphs are copied byte by byte into such
// canvases, so drawing never goes through QPainter.
//
// EncodeBmp writes the exact file layout the signs read: a 14-byte file header, a 40-byte
// information header, a colour table of 2 (1 bit per pixel) or 16 (4 bits per pixel) entries,
// then the rows bottom-up, each padded to a multiple of 4 bytes.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>

// Palette indexes of a sign canvas.
constexpr uchar kSignBlack = 0;
constexpr uchar kSignYellow = 1;

// The colour table of every sign canvas: {black, yellow}.
const QList<QRgb>& SignCanvasColours();

// A new sign canvas Width x Height, filled black. A size of 0 (or less) in either direction
// gives a null image.
QImage NewSignCanvas(int width, int height);

// True for a lit pixel: a non-zero index in an indexed canvas, any colour but black otherwise.
bool IsLitPixel(const QImage& image, int x, int y);

// Palette index a lit pixel gets in a 4-bit file: 11, yellow in the standard 16-colour table.
constexpr int kBmp4BitYellowIndex = 11;

// The 16 colours of a 4-bit file (the standard Windows 16-colour table, as 0xAARRGGBB).
const QList<QRgb>& Bmp4BitColours();

// Encodes Image as a BMP file of BitsPerPixel 1 or 4 (anything else is treated as 1).
//  1 bit:  colour table {black 00 00 00 00, white FF FF FF 00}; lit pixels are 1.
//  4 bits: the standard 16-colour table (entry 11 is yellow, bytes 00 FF FF 00, which reads as
//          0x00FFFF00 little-endian); lit pixels are 11, the high nibble is the left pixel.
// Header fields: "BM", file size, two reserved zero words, pixel-data offset (62 for 1 bit,
// 118 for 4 bits); info header size 40, width, positive height (bottom-up rows), 1 plane, the
// bit count, no compression, pixel-data size, 0 pixels per metre both ways, 0 colours used
// (meaning the full table), 0 important colours. A null image gives a valid 0 x 0 file.
QByteArray EncodeBmp(const QImage& image, int bitsPerPixel);

// The picture a sign of DisplayWidth pixels receives: a black canvas DisplayWidth wide and as
// high as Render, with Render drawn into it at x = (DisplayWidth - Render.width()) / 2 (rounded
// toward zero), y = 0; the part that falls outside is clipped. So a 352-pixel render is
// centred on a wide sign and shifted left and cut on a narrow one.
QImage MakeSignPicture(const QImage& render, int displayWidth);

// Copies the rectangle of Source at (0,0) into Dest at (DX, DY), clipped to both pictures.
// Both must be sign canvases (Format_Indexed8).
void CopySignRect(const QImage& source, QImage& dest, int dx, int dy);
