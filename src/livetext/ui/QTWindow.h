#pragma once
// TQuickTextWindow: the quick-text box in a floating, always-on-top window. While the window is
// shown the main window's box lives in it, wider and in a larger font; when it closes the box
// goes back to its panel. The box keeps its text and its handlers in both places.

#include <QDialog>

#include <functional>

class QLineEdit;

class TQuickTextWindow : public QDialog {
    Q_OBJECT
public:
    // PutBack returns the box to its panel (the main window knows its place there).
    TQuickTextWindow(QLineEdit* box, std::function<void()> putBack, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormShow();
    void FormClose();

    QLineEdit* FBox;
    std::function<void()> FPutBack;
    bool FHoldsBox = false;
};

// The box's look in its panel and in the floating window.
void StyleQuickTextBox(QLineEdit* box, int pixelHeight);
