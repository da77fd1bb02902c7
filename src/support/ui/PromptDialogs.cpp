/*
 * Lays out one modal prompt by hand, without layouts: geometry is given in dialog units derived
 * from the dialog's font and converted to pixels by X and Y. The constructor builds the prompt
 * label, then exactly one input widget chosen by the kind, then OK and Cancel below it, fixes the
 * dialog's size and centres it on the main window or the screen. Each of the four free functions
 * runs one dialog with exec and reads Answer only when it was accepted.
 */
#include "support/ui/PromptDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace {

// With a parent, the parent's top-level window is used; without one, the first visible main window
// among the top-level widgets, or nullptr.
QWidget* MainWindowOf(QWidget* parent) {
    if (parent) return parent->window();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
    return nullptr;
}

} // namespace

TPromptDialog::TPromptDialog(TKind kind, const QString& caption, const QString& prompt, const QString& text,
                             const QStringList& list, QWidget* parent, const QString& hint)
    : QDialog(parent) {
    setWindowTitle(caption);
    // Dialog units: the average width of the 52 letters divided by 4, the character height
    // divided by 8.
    const QFontMetricsF fm(font());
    // Example: if the 52 letters measure 364 pixels, FUnitX is 364 / 52 / 4 = 1.75, so X(180)
    // gives 315 pixels.
    FUnitX = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
             52.0 / 4.0;
    FUnitY = fm.height() / 8.0;

    const bool wide = kind == TKind::ChooseFromList;
    // The list kind is 280 units wide to hold its 264-unit combo box; the other kinds are 180
    // units.
    const int clientWidth = X(wide ? 280 : 180);

    // Prompts written for Windows separate lines with LF CR; a lone CR would show as a blank.
    FLabel = new QLabel(QString(prompt).remove(QLatin1Char('\r')), this);
    FLabel->setWordWrap(true);
    FLabel->move(X(8), Y(8));
    FLabel->setFixedWidth(X(164));
    FLabel->adjustSize();
    // The height comes from heightForWidth at the wrapping width; when that reports 0 or less, the
    // size hint's height is used instead.
    FLabel->setFixedHeight(FLabel->heightForWidth(X(164)) > 0 ? FLabel->heightForWidth(X(164))
                                                              : FLabel->sizeHint().height());
    // The input starts 5 pixels below the label's last row; bottom() is inclusive, hence the + 1.
    const int inputTop = FLabel->geometry().bottom() + 1 + 5;

    QWidget* input = nullptr;
    switch (kind) {
    case TKind::ChooseFromList:
        FList = new QComboBox(this);
        FList->setEditable(false);
        FList->addItems(list);
        // A default that is not in the list gives index -1, so no entry is selected and Answer
        // returns an empty text.
        FList->setCurrentIndex(static_cast<int>(list.indexOf(text)));
        FList->setGeometry(X(8), inputTop, X(264), FList->sizeHint().height());
        input = FList;
        break;
    case TKind::TextInput:
    case TKind::HintedTextInput:
        FText = new QPlainTextEdit(this);
        FText->setTabChangesFocus(true);
        // TextInput puts the default in the box, selected so that typing replaces it;
        // HintedTextInput leaves the box empty and shows the text only as a tooltip.
        if (kind == TKind::TextInput) {
            FText->setPlainText(text);
            FText->selectAll();
        } else {
            FText->setToolTip(text);
        }
        // Room for three text lines plus both frames and 8 pixels of margin.
        FText->setGeometry(X(8), inputTop, X(164), qRound(fm.height() * 3 + 2 * FText->frameWidth() + 8));
        input = FText;
        break;
    case TKind::LineInput:
        FLine = new QLineEdit(text, this);
        FLine->setToolTip(hint);
        FLine->selectAll();
        FLine->setGeometry(X(8), inputTop, X(164), FLine->sizeHint().height());
        input = FLine;
        break;
    }

    // The buttons sit 15 pixels below the input; each of the four kinds sets input, so it is set
    // here.
    const int buttonTop = input->geometry().bottom() + 1 + 15;
    FOk = new QPushButton(tr("OK"), this);
    FCancel = new QPushButton(tr("Cancel"), this);
    FOk->setDefault(true);
    FOk->setAutoDefault(true);
    // Both buttons are 50 by 14 units; the wide layout moves them 100 units to the right, matching
    // its extra 100 units of width.
    FOk->setGeometry(X(wide ? 138 : 38), buttonTop, X(50), Y(14));
    FCancel->setGeometry(X(wide ? 192 : 92), buttonTop, X(50), Y(14));
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject); // Escape also rejects

    // The dialog ends 13 pixels below the buttons.
    setFixedSize(clientWidth, buttonTop + Y(14) + 13);
    input->setFocus();

    if (QWidget* main = MainWindowOf(parent)) {
        // Subtracting half the dialog's size from the target centre makes the two centres meet.
        move(main->geometry().center() - QPoint(width() / 2, height() / 2));
    } else if (const QScreen* s = screen()) {
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
}

int TPromptDialog::X(int units) const {
    return qRound(units * FUnitX);
}
int TPromptDialog::Y(int units) const {
    return qRound(units * FUnitY);
}

// The constructor creates exactly one input widget, so the first pointer that is set decides the
// answer.
QString TPromptDialog::Answer() const {
    if (FList) return FList->currentIndex() >= 0 ? FList->currentText() : QString();
    if (FText) return FText->toPlainText();
    if (FLine) return FLine->text();
    return QString();
}

QString ChooseFromListDialog(const QString& caption, const QString& prompt, const QString& defaultValue,
                             const QStringList& list, QWidget* parent) {
    TPromptDialog d(TPromptDialog::TKind::ChooseFromList, caption, prompt, defaultValue, list, parent);
    return d.exec() == QDialog::Accepted ? d.Answer() : QString();
}

QString TextInputDialog(const QString& caption, const QString& prompt, const QString& defaultValue,
                        QWidget* parent) {
    TPromptDialog d(TPromptDialog::TKind::TextInput, caption, prompt, defaultValue, {}, parent);
    return d.exec() == QDialog::Accepted ? d.Answer() : QString();
}

QString HintedTextInputDialog(const QString& caption, const QString& prompt, const QString& hint,
                              QWidget* parent) {
    TPromptDialog d(TPromptDialog::TKind::HintedTextInput, caption, prompt, hint, {}, parent);
    return d.exec() == QDialog::Accepted ? d.Answer() : QString();
}

std::optional<QString> LineInputDialog(const QString& caption, const QString& prompt,
                                       const QString& defaultValue, const QString& hint, QWidget* parent) {
    TPromptDialog d(TPromptDialog::TKind::LineInput, caption, prompt, defaultValue, {}, parent, hint);
    // Only this wrapper tells Cancel apart from an accepted empty line; the other three return an
    // empty QString for both.
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return d.Answer();
}
