// The shared prompts, offscreen: layout in dialog units, default selection, answers, Cancel.

#include "support/ui/PromptDialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TstPromptDialogs : public QObject {
    Q_OBJECT
private slots:
    void ChooseLayoutInDialogUnits();
    void TextLayoutInDialogUnits();
    void ChooseDefaultNotInListReturnsEmpty();
    void ChooseReturnsSelection();
    void TextInputReturnsTypedTextAndCancelIsEmpty();
    void HintIsTooltipAndBoxStartsEmpty();
    void LineInputCancelHasNoValue();
};

// Runs Action on the prompt once it is shown modally.
template <typename Fn> static void OnPrompt(Fn action) {
    // A zero-delay timer queues the action until the blocking prompt call starts processing
    // events. By then the prompt must be the active modal widget.
    QTimer::singleShot(0, [action] {
        auto* d = qobject_cast<TPromptDialog*>(QApplication::activeModalWidget());
        QVERIFY(d);
        action(d);
    });
}

void TstPromptDialogs::ChooseLayoutInDialogUnits() {
    TPromptDialog d(TPromptDialog::TKind::ChooseFromList, "Choose Interface", "Select from list", "b",
                    {"a", "b"});
    QCOMPARE(d.windowTitle(), QString("Choose Interface"));
    // X and Y convert dialog units to pixels for this dialog, so the expected sizes follow the
    // dialog's font rather than fixed pixels.
    QCOMPARE(d.width(), d.X(280));
    QCOMPARE(d.PromptLabel()->pos(), QPoint(d.X(8), d.Y(8)));
    QCOMPARE(d.PromptLabel()->width(), d.X(164));
    QVERIFY(d.PromptLabel()->wordWrap());
    // QRect::bottom is inclusive, hence the + 1. The gaps of 5, 15 and 13 below are added as they
    // stand, without going through X or Y.
    QCOMPARE(d.List()->geometry().top(), d.PromptLabel()->geometry().bottom() + 1 + 5);
    QCOMPARE(d.List()->width(), d.X(264));
    QCOMPARE(d.OkButton()->geometry(),
             QRect(d.X(138), d.List()->geometry().bottom() + 1 + 15, d.X(50), d.Y(14)));
    QCOMPARE(d.CancelButton()->x(), d.X(192));
    QCOMPARE(d.height(), d.OkButton()->geometry().bottom() + 1 + 13);
    QVERIFY(d.OkButton()->isDefault());
    QVERIFY(!d.List()->isEditable());
    // Before the prompt is shown, Answer is the default, because that default is one of the items.
    QCOMPARE(d.Answer(), QString("b"));
}

void TstPromptDialogs::TextLayoutInDialogUnits() {
    TPromptDialog d(TPromptDialog::TKind::TextInput, "c", "p", "ws://127.0.0.1:4444");
    QCOMPARE(d.width(), d.X(180));
    QCOMPARE(d.TextBox()->width(), d.X(164));
    // The OK button sits 142 units from the right edge in both kinds: 180 − 38 here, and 280 − 138
    // in the list prompt.
    QCOMPARE(d.OkButton()->x(), d.X(38));
    QCOMPARE(d.CancelButton()->x(), d.X(92));
    QCOMPARE(d.Answer(), QString("ws://127.0.0.1:4444"));
}

void TstPromptDialogs::ChooseDefaultNotInListReturnsEmpty() {
    OnPrompt([](TPromptDialog* d) {
        // A default that is not among the items leaves nothing selected, index -1, and OK then
        // answers with empty text.
        QCOMPARE(d->List()->currentIndex(), -1);
        d->OkButton()->click();
    });
    QCOMPARE(ChooseFromListDialog("c", "p", "zz", {"a", "b"}), QString());
}

void TstPromptDialogs::ChooseReturnsSelection() {
    OnPrompt([](TPromptDialog* d) {
        d->List()->setCurrentIndex(1);
        d->OkButton()->click();
    });
    QCOMPARE(ChooseFromListDialog("c", "p", "a", {"a", "b"}), QString("b"));
}

void TstPromptDialogs::TextInputReturnsTypedTextAndCancelIsEmpty() {
    OnPrompt([](TPromptDialog* d) {
        // The leading and trailing spaces come back in the answer, so the typed text is not
        // trimmed.
        d->TextBox()->setPlainText(" ws://10.0.0.1:4455 ");
        d->OkButton()->click();
    });
    QCOMPARE(TextInputDialog("c", "p", "x"), QString(" ws://10.0.0.1:4455 "));
    // Escape cancels, and TextInputDialog reports a cancel as empty text.
    OnPrompt([](TPromptDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    QCOMPARE(TextInputDialog("c", "p", "x"), QString());
}

void TstPromptDialogs::HintIsTooltipAndBoxStartsEmpty() {
    TPromptDialog d(TPromptDialog::TKind::HintedTextInput, "Please enter API key", "https://........",
                    "Paste in from the Zoom client");
    QCOMPARE(d.TextBox()->toolTip(), QString("Paste in from the Zoom client"));
    QCOMPARE(d.Answer(), QString());
}

void TstPromptDialogs::LineInputCancelHasNoValue() {
    OnPrompt([](TPromptDialog* d) { d->CancelButton()->click(); });
    // LineInputDialog returns an optional: Cancel gives no value at all, which is not the same as
    // an empty string.
    QVERIFY(!LineInputDialog("c", "Please enter IP Address:Port", "127.0.0.1:1024", "xxx").has_value());
    OnPrompt([](TPromptDialog* d) {
        // The fourth argument is the line edit's tooltip. OK without typing returns the default
        // unchanged.
        QCOMPARE(d->Line()->toolTip(), QString("xxx.xxx.xxx.xxx:1024"));
        d->OkButton()->click();
    });
    QCOMPARE(LineInputDialog("c", "p", "127.0.0.1:1024", "xxx.xxx.xxx.xxx:1024").value_or("none"),
             QString("127.0.0.1:1024"));
}

QTEST_MAIN(TstPromptDialogs)
#include "tst_promptdialogs.moc"
