/*
 * Moves a shared quick-text line edit into a floating tool window while that window is shown, and
 * hands it back through the put-back callback when the window closes or hides. FHoldsBox makes
 * each direction run once. A second show does not restyle the box, and when both closeEvent and
 * hideEvent arrive, only the first runs the callback. StyleQuickTextBox gives the box the same
 * look in both places and changes only the font's pixel height.
 */
#include "livetext/ui/QTWindow.h"

#include "support/Log.h"

#include <QLineEdit>

void StyleQuickTextBox(QLineEdit* box, int pixelHeight) {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(pixelHeight);
    box->setFont(font);
    box->setStyleSheet(QStringLiteral("QLineEdit { background: black; color: yellow; }"));
}

TQuickTextWindow::TQuickTextWindow(QLineEdit* box, std::function<void()> putBack, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), FBox(box), FPutBack(std::move(putBack)) {
    setObjectName(QStringLiteral("QuickTextWindow"));
    setWindowTitle(QStringLiteral("QuickText Window"));
    setModal(false);
    setFixedSize(600, 21);
}

void TQuickTextWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TQuickTextWindow::FormShow() {
    LogFileAdd(QStringLiteral("TQuickTextWindow.FormShow"));
    if (FHoldsBox) return;
    FHoldsBox = true;
    FBox->setParent(this);
    FBox->setGeometry(0, 0, 600, 21);
    StyleQuickTextBox(FBox, 20);
    FBox->show();
    FBox->setFocus();
    if (parentWidget()) {
        const QRect main = parentWidget()->frameGeometry();
        // Centres this window over the main window's frame.
        move(main.center() - rect().center());
    }
}

void TQuickTextWindow::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

void TQuickTextWindow::hideEvent(QHideEvent* event) {
    FormClose();
    QDialog::hideEvent(event);
}

void TQuickTextWindow::FormClose() {
    if (!FHoldsBox) return;
    LogFileAdd(QStringLiteral("TQuickTextWindow.FormClose"));
    FHoldsBox = false;
    StyleQuickTextBox(FBox, 11);
    if (FPutBack) FPutBack();
}
