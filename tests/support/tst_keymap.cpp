// The sign font character map: its layout over a font, the font it chooses, and the window's
// clicks and clipboard copy over the program's own sign fonts.
#include "render/SignFonts.h"
#include "support/KeyMapLayout.h"
#include "support/ui/KeyMap.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// A font of height 16 whose glyphs are 6 pixels wide but one of 10, each glyph a distinct grey.
CustomFont SyntheticFont() {
    CustomFont font;
    font.Name = QStringLiteral("Synthetic");
    font.ChHeight = 16;
    int x = 0;
    for (int c = 0; c < 256; ++c) {
        // Control codes are 1 pixel wide and 0xC9 is the only 10-pixel glyph. That single code
        // therefore sets the widest glyph, and through it the layout's cell width.
        font.ChWidth[size_t(c)] = c == 0xC9 ? 10 : (c < 32 ? 1 : 6);
        // Glyphs sit side by side in one strip, each starting where the previous one ends. For
        // example, code 32 starts at x 32 because the 32 control codes before it are 1 pixel each.
        font.StartPos[size_t(c)] = x;
        x += font.ChWidth[size_t(c)];
    }
    font.Image = QImage(x, 16, QImage::Format_RGB32);
    for (int c = 0; c < 256; ++c)
        for (int dx = 0; dx < font.ChWidth[size_t(c)]; ++dx)
            for (int y = 0; y < 16; ++y)
                font.Image.setPixel(font.StartPos[size_t(c)] + dx, y, qRgb(c, y, dx));
    return font;
}

} // namespace

// FFonts holds the program's sign fonts, loaded once for all tests. FSelector is what the form's
// callback returns as the chosen font name, so a test steers the form by changing it.
class TestKeyMap : public QObject {
    Q_OBJECT
    TSignFonts FFonts;
    QString FSelector;

private slots:
    void initTestCase() { QVERIFY(FFonts.LoadSignFonts()); }

    void layoutPlacesEveryGlyph() {
        const CustomFont font = SyntheticFont();
        const TKeyMapLayout layout = LayoutKeyMap(font);
        QCOMPARE(layout.CellWidth, 14); // widest glyph 10, plus 4
        QCOMPARE(layout.RowPitch, 24);  // height 16, plus 8
        // There is one cell for each code from 0x20 through 0xFF; control codes get no cell.
        QCOMPARE(layout.Cells.size(), 224);
        const TKeyMapCell& a = layout.Cells.at(0x41 - 32);
        QCOMPARE(a.Code, 0x41);
        // 'A' is 0x41, which is index 33 counted from 0x20. With 16 cells to a row that is row 2,
        // column 1, so x is 14 and y is 2 × 24 = 48.
        QCOMPARE(a.Pos, QPoint(14, 48));
        QCOMPARE(a.Size, QSize(6, 16));
        QCOMPARE(layout.Cells.first().Pos, QPoint(0, 0));            // 0x20: first row
        QCOMPARE(layout.Cells.last().Pos, QPoint(15 * 14, 13 * 24)); // 0xFF: fourteenth row
        QCOMPARE(layout.Cells.at(0xC9 - 32).Size, QSize(10, 16));
        // Bottom is the top of the last row plus the glyph height, not plus the full row pitch.
        QCOMPARE(layout.Bottom, 13 * 24 + 16);
        // Every glyph is a copy of its own columns of the strip.
        for (const TKeyMapCell& cell : layout.Cells) {
            const int c = cell.Code;
            QCOMPARE(cell.Glyph, font.Image.copy(font.StartPos[size_t(c)], 0, font.ChWidth[size_t(c)], 16));
            QCOMPARE(QColor(cell.Glyph.pixel(0, 0)).red(), c);
        }
    }

    void hintsAndCharacters_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("character");
        // The hint is "$" plus two upper-case hex digits of the code. The character is the code's
        // decoded character, so 0x80 gives U+20AC rather than the code point of the same value.
        QTest::newRow("space") << 0x20 << "$20"
                               << " ";
        QTest::newRow("A") << 0x41 << "$41"
                           << "A";
        QTest::newRow("euro") << 0x80 << "$80" << QString(QChar(0x20AC));
        QTest::newRow("e acute") << 0xE9 << "$E9" << QString(QChar(0xE9));
        QTest::newRow("last") << 0xFF << "$FF" << QString(QChar(0xFF));
    }
    void hintsAndCharacters() {
        QFETCH(int, code);
        QFETCH(QString, hint);
        QFETCH(QString, character);
        QCOMPARE(KeyMapHint(code), hint);
        QCOMPARE(QString(KeyMapCharacter(code)), character);
    }

    void fontChoice_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("selector");
        QTest::addColumn<int>("index");
        // Only the first seven names are searched. Any name that is not matched, including an
        // empty one, falls back to index 0.
        const QStringList seven{"a", "b", "c", "d", "e", "f", "g"};
        QTest::newRow("match") << seven << "c" << 2;
        QTest::newRow("no match: the first") << seven << "zz" << 0;
        QTest::newRow("empty selector") << seven << "" << 0;
        // When a name appears twice, the first match wins.
        QTest::newRow("first of two equal") << QStringList{"a", "x", "x", "d"} << "x" << 1;
        QTest::newRow("at most seven looked at")
            << QStringList{"a", "b", "c", "d", "e", "f", "g", "h"} << "h" << 0;
    }
    void fontChoice() {
        QFETCH(QStringList, names);
        QFETCH(QString, selector);
        QFETCH(int, index);
        QCOMPARE(KeyMapFontIndex(names, selector), index);
    }

    void windowFollowsTheSelectorAndCopies() {
        FSelector = FFonts.Font(1).Name;
        // The form reads the selector through the callback. Setting FSelector before showing the
        // form is how the test chooses the font, and ShownFont reports the result.
        TKeyMapForm form(FFonts, [this] { return FSelector; });
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.ShownFont(), 1);
        const CustomFont& font = FFonts.Font(1);
        const TKeyMapLayout layout = LayoutKeyMap(font);
        // Each glyph widget sits at its layout cell position with the glyph's own width and
        // height, so the form places widgets straight from LayoutKeyMap.
        TKeyMapImage* a = form.Image('A');
        QCOMPARE(a->geometry(),
                 QRect(layout.Cells.at('A' - 32).Pos, QSize(font.ChWidth['A'], font.ChHeight)));
        QCOMPARE(a->toolTip(), QStringLiteral("$41"));
        // The glyph shows the sign's own pixels.
        QCOMPARE(a->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
                 font.Bitmap['A'].convertToFormat(QImage::Format_RGB32));
        // The text box right below the lowest glyph, the button right below the box.
        QCOMPARE(form.Edit1->y(), layout.Bottom);
        // QRect::bottom is inclusive, so the pixel row just below the edit is bottom() + 1.
        QCOMPARE(form.Button1->y(), form.Edit1->geometry().bottom() + 1);
        QVERIFY(form.rect().contains(form.Button1->geometry()));

        // Each click appends that code's decoded character. Clicking 0x80 adds the euro sign, and
        // the cursor ends after the third character.
        QTest::mouseClick(a, Qt::LeftButton);
        QTest::mouseClick(form.Image('B'), Qt::LeftButton);
        QTest::mouseClick(form.Image(0x80), Qt::LeftButton);
        QCOMPARE(form.Edit1->text(), QStringLiteral("AB\u20AC"));
        QCOMPARE(form.Edit1->cursorPosition(), 3);
        // The clipboard is cleared first, so the comparison below can only pass if the button did
        // the copy.
        QApplication::clipboard()->clear();
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("AB\u20AC"));

        // Hidden and shown again with another font chosen: the map follows it, the text stays.
        form.hide();
        // The selector is read again each time the form is shown. An unmatched name switches the
        // map to font 0, while the typed text is kept.
        FSelector = QStringLiteral("no such font");
        form.show();
        QCOMPARE(form.ShownFont(), 0);
        QCOMPARE(form.Image('A')->size(), QSize(FFonts.Font(0).ChWidth['A'], FFonts.Font(0).ChHeight));
        QCOMPARE(form.Edit1->text(), QStringLiteral("AB\u20AC"));
    }
};

QTEST_MAIN(TestKeyMap)
#include "tst_keymap.moc"
