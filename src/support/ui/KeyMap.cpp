/*
 * Builds the character map window: one clickable glyph label per code from kKeyMapFirstCode to
 * kKeyMapLastCode, a text box and a copy button, all created once in FormCreate. Each show asks
 * the selector callback for a font name, turns it into a font index and places every glyph and
 * both controls again from LayoutKeyMap. A glyph click appends its character to the box, and the
 * button copies up to 1000 characters to the clipboard. Each action is written to the log by name.
 */
#include "support/ui/KeyMap.h"

#include "render/SignFonts.h"
#include "support/Log.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

// The object name carries the code, e.g. KeyMapImage65 for code 65, so each glyph label has a
// distinct name.
TKeyMapImage::TKeyMapImage(int code, QWidget* parent) : QLabel(parent), FCode(code) {
    setObjectName(QStringLiteral("KeyMapImage%1").arg(code));
    setScaledContents(false);
    setCursor(Qt::PointingHandCursor);
}

// Only the left button emits clicked and consumes the press; other buttons get QLabel's usual
// handling.
void TKeyMapImage::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit clicked();
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

TKeyMapForm::TKeyMapForm(const TSignFonts& fonts, std::function<QString()> selectorText, QWidget* parent)
    : QWidget(parent, Qt::Window), FFonts(fonts), FSelectorText(std::move(selectorText)) {
    setObjectName(QStringLiteral("KeyMapForm"));
    setWindowTitle(QStringLiteral("Character Map"));
    FormCreate();
}

void TKeyMapForm::FormCreate() {
    LogFileAdd(QStringLiteral("KeyMapFormCreate"));
    // Black window, white text.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setStyleHint(QFont::SansSerif);
    setFont(windowFont);

    // FImages starts at index 0, so code c is stored at c - kKeyMapFirstCode; Image() uses the
    // same offset and so expects a code within the range.
    for (int c = kKeyMapFirstCode; c <= kKeyMapLastCode; ++c) {
        auto* image = new TKeyMapImage(c, this);
        image->setToolTip(KeyMapHint(c));
        // The lambda captures the label, so the handler knows which glyph was clicked.
        connect(image, &TKeyMapImage::clicked, this, [this, image] { KeyMapFormOnClick(image); });
        FImages[size_t(c - kKeyMapFirstCode)] = image;
    }

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    QFont fixed(QStringLiteral("Fixedsys"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPixelSize(15);
    Edit1->setFont(fixed);
    Edit1->setStyleSheet(QStringLiteral("QLineEdit { background: black; color: white; }"));

    Button1 = new QPushButton(QStringLiteral("Copy to Clipboard"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setStyleSheet(QStringLiteral("QPushButton { color: black; }"));
    connect(Button1, &QPushButton::clicked, this, &TKeyMapForm::Button1Click);
}

void TKeyMapForm::showEvent(QShowEvent* event) {
    FormShow();
    QWidget::showEvent(event);
}

void TKeyMapForm::FormShow() {
    LogFileAdd(QStringLiteral("KeyMapFormShow"));
    // Without a selector callback an empty name is passed, and KeyMapFontIndex chooses the index
    // for it.
    FShownFont = KeyMapFontIndex(FFonts.FontNames(), FSelectorText ? FSelectorText() : QString());
    const CustomFont& font = FFonts.Font(FShownFont);
    const TKeyMapLayout layout = LayoutKeyMap(font);
    for (const TKeyMapCell& cell : layout.Cells) {
        TKeyMapImage* image = Image(cell.Code);
        // A cell with no glyph gets an empty pixmap, so a label keeps no picture from the
        // previously shown font.
        image->setPixmap(cell.Glyph.isNull() ? QPixmap() : QPixmap::fromImage(cell.Glyph));
        image->setGeometry(QRect(cell.Pos, cell.Size));
    }
    // The text box directly below the lowest glyph, the button directly below the box.
    const int width = std::max(layout.Right, 16 * layout.CellWidth);
    Edit1->setGeometry(0, layout.Bottom, width, Edit1->sizeHint().height());
    Button1->adjustSize();
    Button1->move(0, Edit1->geometry().bottom() + 1);
    // The window ends one pixel below the button's bottom edge, because QRect::bottom() is the
    // last row inside the button.
    setFixedSize(width, Button1->geometry().bottom() + 1);
}

void TKeyMapForm::KeyMapFormOnClick(TKeyMapImage* sender) {
    LogFileAdd(QStringLiteral("KeyMapFormOnClick"), KeyMapHint(sender->Code()));
    // Appending and moving the cursor to the end keeps successive clicks in the order they were
    // made.
    Edit1->setText(Edit1->text() + KeyMapCharacter(sender->Code()));
    Edit1->setCursorPosition(int(Edit1->text().size()));
}

void TKeyMapForm::Button1Click() {
    LogFileAdd(QStringLiteral("KeyMapButton1Click"));
    // The whole text, as far as the box's selection of 1000 characters reaches.
    Edit1->setSelection(0, 1000);
    QApplication::clipboard()->setText(Edit1->text().left(1000));
}
