#pragma once
// Drawing sign text and rendering sign messages into pictures.
//
// PutStringToCanvas is the one text drawing routine for the mimic, the one-line previews and
// the pictures sent to the product's own TCP signs. TSignRenderer owns the render picture the
// dispatcher sends to those signs and turns one sign message into it.

#include "render/SignFonts.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// Draws Text in the sign font named FontName (else font 0) with its top-left corner at (X, Y)
// of Canvas, clipped to the canvas. Canvas is a sign canvas (Format_Indexed8, see
// SignBitmap.h); Format_RGB32 / ARGB32 canvases are drawn in black and yellow as well.
//  - Glyphs are copied whole, black and yellow pixels both, followed by a black ChGap column.
//  - Characters below 0x20 other than the italic toggle draw nothing and take no room.
//  - DEL (0x7F) is drawn, but the pen advances only by ChGap.
//  - 0x1F opens and closes an italic span: on closing, the span is slanted (row j moves
//    (Bottom - j - 1) div 4 pixels right, so the top row moves (ChHeight - 1) div 4 and the two
//    bottom rows stay) and the pen moves on by (ChHeight div 4) - 1. A span left open is
//    closed at the end; a text whose first toggle is its last character draws as if the toggle
//    were not there.
// Returns the pen offset after the text (the drawn width plus the trailing gap).
int PutStringToCanvas(const TSignFonts& fonts, const QByteArray& text, const QString& fontName, int x, int y,
                      QImage& canvas);

// The dispatcher's use for a "TCP Lumivanta" / "TCP Lumivanta RGB" slot:
//   renderer.SetRenderDepth(rgb ? 4 : 1);
//   renderer.RenderCOMStringLumivanta(m, details.DisplayWidth, details.DisplayHeight);
//   const QImage picture = MakeSignPicture(renderer.RenderPicture(), details.DisplayWidth);
//   QByteArray file = EncodeBmp(picture, renderer.RenderDepth()); // lit pixels: 1, or 11 at 4 bits
class TSignRenderer {
public:
    explicit TSignRenderer(const TSignFonts& fonts);

    // Depth of the file the dispatcher makes of the render picture: 1 ("TCP Lumivanta") or 4
    // ("TCP Lumivanta RGB"). Set before each use; kept across resizes.
    void SetRenderDepth(int bitsPerPixel) { FDepth = bitsPerPixel == 4 ? 4 : 1; }
    int RenderDepth() const { return FDepth; }

    // Gives the render picture a size; a different size replaces it with a black picture.
    void ResizeLumivantaRender(int width, int height);
    // Renders one sign message into the render picture: after resizing to W x H, BEL and FF
    // make it a blank 352 x 64 picture, each CR makes it one line 352 x (h + Above + Below)
    // with the line's text drawn at (0, Above) in the current sign font, VT codes are consumed
    // three bytes at a time (italic codes become toggles, the DEL room before an italic-off
    // code is dropped; the roll-speed code keeps the line, every other code starts it afresh),
    // TAB starts the line afresh. A message without CR, BEL or FF leaves a black W x H picture.
    void RenderCOMStringLumivanta(const QByteArray& comString, int w, int h);

    // The render picture (a sign canvas; null while its size is 0).
    const QImage& RenderPicture() const { return FPicture; }
    // The render picture as a BMP file of RenderDepth(), unchanged in size.
    QByteArray RenderPictureBmp() const;

private:
    const TSignFonts& FFonts;
    QImage FPicture;
    int FWidth = 0;
    int FHeight = 0;
    int FDepth = 1;
};
