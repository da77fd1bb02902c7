// signfontgen: makes the seven bitmap sign font strips from free outline fonts.
//
// Each strip holds the glyphs of the codes 32..255 (read as Windows-1252) side by side, white
// on black, drawn without anti-aliasing so every pixel is a whole LED. Below the glyphs runs a
// marker row: white, with a black pixel at the first column of each glyph. The program's font
// loader finds the glyphs by those markers. The sign fonts draw "^" as a music note.
//
// Usage: QT_QPA_PLATFORM=offscreen signfontgen OUTPUT_FOLDER
// Needs the Debian packages fonts-liberation (Liberation Sans 1.07, GNU GPL v2 with the font
// exception) and fonts-dejavu-core (DejaVu Sans, Bitstream Vera licence with DejaVu changes in
// the public domain).

#include "render/SignFontTable.h"
#include "support/Cp1252.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <vector>

namespace {

struct TFace {
    const char* Family;
    bool Bold;
    int PixelSize;
};

// Faces for the seven fonts, in the fixed order of kSignFontTable. The pixel size is the
// largest whose ascent plus descent fits the glyph height.
const TFace kFaces[kSignFontCount] = {
    {"DejaVu Sans", false, 14},     // Prop16: 16 dot Proportional
    {"DejaVu Sans", false, 10},     // Prop12: 12 dot Proportional
    {"Liberation Sans", false, 14}, // Arial16: 16 dot Arial
    {"Liberation Sans", true, 14},  // Arial16Black: 16 dot Arial Black
    {"Liberation Sans", false, 18}, // Arial20: 20 dot Arial
    {"Liberation Sans", false, 29}, // Arial32: 32 dot Arial
    {"Liberation Sans", true, 18},  // Arial20Heavy: 16 dot large Arial font (20 high)
};

QFont MakeFont(const char* family, bool bold, int pixelSize) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// One glyph: lit pixels (0/1), Width x Height.
struct TGlyph {
    int Width = 1;
    std::vector<uchar> Pixels;
};

TGlyph DrawGlyph(const QFont& font, const QFont& noteFont, int code, int height) {
    QString text;
    const QFont* face = &font;
    if (code == '^') {
        text = QString(QChar(0x266A));
        face = &noteFont;
    } else if (code == 0xAD) {
        text = QStringLiteral("-"); // the soft hyphen shows as a hyphen on a sign
    } else {
        text = QString(Cp1252::DecodeByte(uchar(code)));
    }
    const QFontMetrics metrics(*face);
    const int pad = height;
    QImage image(pad * 4, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    int baseline = metrics.ascent();
    if (baseline + metrics.descent() > height) baseline = height - metrics.descent();
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setFont(*face);
        painter.setPen(Qt::white);
        painter.drawText(pad, baseline, text);
    }
    auto lit = [&](int x, int y) { return qGray(image.pixel(x, y)) > 127; };
    int left = image.width();
    int right = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < height; ++y)
            if (lit(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    TGlyph glyph;
    const bool blank = right < 0 || code == 0x7F || code == 0xA0 || code == ' ' || !text[0].isPrint();
    if (blank) {
        // Spaces keep the face's advance less the gap the sign adds; DEL is the 1-pixel
        // fine space; codes the code page does not define are blank like a space.
        glyph.Width = code == 0x7F ? 1 : std::max(2, metrics.horizontalAdvance(QLatin1Char(' ')) - 1);
        glyph.Pixels.assign(size_t(glyph.Width * height), 0);
        return glyph;
    }
    glyph.Width = right - left + 1;
    glyph.Pixels.assign(size_t(glyph.Width * height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < glyph.Width; ++x)
            glyph.Pixels[size_t(y * glyph.Width + x)] = lit(left + x, y) ? 1 : 0;
    return glyph;
}

QImage MakeStrip(const TFace& face, int stripHeight) {
    const int height = stripHeight - 1;
    const QFont font = MakeFont(face.Family, face.Bold, face.PixelSize);
    const QFont noteFont = MakeFont("DejaVu Sans", face.Bold, face.PixelSize);
    std::vector<TGlyph> glyphs;
    int total = 0;
    for (int code = 32; code < 256; ++code) {
        glyphs.push_back(DrawGlyph(font, noteFont, code, height));
        total += glyphs.back().Width;
    }
    QImage strip(total, stripHeight, QImage::Format_Mono);
    strip.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    strip.fill(0);
    for (int x = 0; x < total; ++x)
        strip.setPixel(x, height, 1); // marker row: white...
    int x0 = 0;
    for (const TGlyph& glyph : glyphs) {
        strip.setPixel(x0, height, 0); // ...with black at each glyph's first column
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < glyph.Width; ++x)
                if (glyph.Pixels[size_t(y * glyph.Width + x)]) strip.setPixel(x0 + x, y, 1);
        x0 += glyph.Width;
    }
    return strip;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: QT_QPA_PLATFORM=offscreen signfontgen OUTPUT_FOLDER\n";
        return 2;
    }
    for (const char* family : {"Liberation Sans", "DejaVu Sans"}) {
        if (!QFontDatabase::families().contains(QString::fromLatin1(family))) {
            err << "font family \"" << family
                << "\" is not installed (fonts-liberation, fonts-dejavu-core)\n";
            return 1;
        }
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        err << "cannot create " << out.path() << "\n";
        return 1;
    }
    const auto& table = kSignFontTable;
    for (int f = 0; f < kSignFontCount; ++f) {
        const QImage strip = MakeStrip(kFaces[f], table[size_t(f)].StripHeight);
        const QString path =
            out.filePath(QString::fromLatin1(table[size_t(f)].Resource) + QStringLiteral(".png"));
        if (!strip.save(path, "PNG")) {
            err << "cannot write " << path << "\n";
            return 1;
        }
        QTextStream(stdout) << path << ": " << strip.width() << " x " << strip.height() << "\n";
    }
    return 0;
}
