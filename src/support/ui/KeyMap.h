#pragma once
// TKeyMapForm: the sign font character map. It shows every character 32..255 of the sign font
// chosen in the font selector exactly as the sign draws it; clicking a glyph appends its
// character to the text box, and "Copy to Clipboard" copies the box's text for pasting into a
// caption. The map is laid out again on every show, so it follows the current sign font; the
// text box keeps its text while the window is hidden.

#include "support/KeyMapLayout.h"

#include <QLabel>
#include <QWidget>

#include <array>
#include <functional>

class QLineEdit;
class QPushButton;
class TSignFonts;

// One glyph of the map: a picture that reports a click.
class TKeyMapImage : public QLabel {
    Q_OBJECT
public:
    TKeyMapImage(int code, QWidget* parent);
    int Code() const { return FCode; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int FCode;
};

class TKeyMapForm : public QWidget {
    Q_OBJECT
public:
    // SelectorText: the sign font selector's text when the map is shown.
    TKeyMapForm(const TSignFonts& fonts, std::function<QString()> selectorText, QWidget* parent = nullptr);

    TKeyMapImage* Image(int code) const { return FImages[size_t(code - kKeyMapFirstCode)]; }
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    // The font the map shows now (its index in the sign fonts).
    int ShownFont() const { return FShownFont; }

    void FormShow();
    void KeyMapFormOnClick(TKeyMapImage* sender);
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();

    const TSignFonts& FFonts;
    std::function<QString()> FSelectorText;
    std::array<TKeyMapImage*, kKeyMapCodeCount> FImages{};
    int FShownFont = 0;
};
