// The key table of the main window, decided without a window.
#include "show/ShowKeys.h"

#include <QTest>

// Q_DECLARE_METATYPE lets QTest::addColumn and QFETCH carry TShowKeyAction values in the data
// table; without it the action column cannot be declared.
Q_DECLARE_METATYPE(TShowKeyAction)

class TstShowKeys : public QObject {
    Q_OBJECT
private slots:
    // Each row that keyTable_data adds runs keyTable once, with that row's values fetched by
    // column name.
    void keyTable_data();
    void keyTable();
    // Same pairing for PageTargetRow: pageTarget_data supplies the rows and pageTarget checks each
    // one.
    void pageTarget_data();
    void pageTarget();
};

// Each row gives a key, its modifiers, four facts about the window and the action
// FormKeyDownAction must pick. Navigation and letter keys act only in show mode with the grid
// focused. Page Up and Page Down also work while quick text has the keyboard. Alt+2 and Alt+grave
// act in both modes and with any focus.
void TstShowKeys::keyTable_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("mods");
    QTest::addColumn<bool>("showMode");
    QTest::addColumn<bool>("gridFocused");
    QTest::addColumn<bool>("quickTextFocused");
    QTest::addColumn<bool>("disableEnd");
    QTest::addColumn<TShowKeyAction>("action");
    using A = TShowKeyAction;
    // The modifiers are kept as plain ints so they fit the int column; keyTable turns them back
    // into Qt::KeyboardModifiers.
    const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, alt = Qt::AltModifier,
              shift = Qt::ShiftModifier;
    QTest::newRow("right, grid") << int(Qt::Key_Right) << none << true << true << false << false
                                 << A::ShowNext;
    QTest::newRow("right, quick text")
        << int(Qt::Key_Right) << none << true << false << true << false << A::PassOn;
    QTest::newRow("right, edit mode")
        << int(Qt::Key_Right) << none << false << true << false << false << A::PassOn;
    // Page Up still pages while quick text has the keyboard, unlike Right and E in the rows around
    // it.
    QTest::newRow("page up") << int(Qt::Key_PageUp) << none << true << false << true << false << A::PageUp;
    QTest::newRow("page down") << int(Qt::Key_PageDown) << none << true << true << false << false
                               << A::PageDown;
    QTest::newRow("page down, edit") << int(Qt::Key_PageDown) << none << false << true << false << false
                                     << A::PassOn;
    QTest::newRow("end, allowed") << int(Qt::Key_End) << none << true << true << false << false << A::PassOn;
    // End is discarded only when all three hold: show mode, grid focus and
    // DisableEndKeyInShowMode. Edit mode passes it on even with the flag set.
    QTest::newRow("end, disabled") << int(Qt::Key_End) << none << true << true << false << true << A::Discard;
    QTest::newRow("end, disabled, edit")
        << int(Qt::Key_End) << none << false << true << false << true << A::PassOn;
    QTest::newRow("B") << int(Qt::Key_B) << none << true << true << false << false << A::QuickClear;
    // Shift does not stop a letter command, but Ctrl and Alt do (see the E rows below).
    QTest::newRow("shift+b is B") << int(Qt::Key_B) << shift << true << true << false << false
                                  << A::QuickClear;
    QTest::newRow("C") << int(Qt::Key_C) << none << true << true << false << false << A::ClearDisplay;
    QTest::newRow("E") << int(Qt::Key_E) << none << true << true << false << false << A::EnterEditMode;
    QTest::newRow("Ctrl+E is not E") << int(Qt::Key_E) << ctrl << true << true << false << false << A::PassOn;
    QTest::newRow("Alt+E is not E") << int(Qt::Key_E) << alt << true << true << false << false << A::PassOn;
    QTest::newRow("E, quick text") << int(Qt::Key_E) << none << true << false << true << false << A::PassOn;
    QTest::newRow("E, edit mode") << int(Qt::Key_E) << none << false << true << false << false << A::PassOn;
    QTest::newRow("G") << int(Qt::Key_G) << none << true << true << false << false << A::GotoLine;
    QTest::newRow("N") << int(Qt::Key_N) << none << true << true << false << false << A::NewLine;
    QTest::newRow("Q") << int(Qt::Key_Q) << none << true << true << false << false << A::FocusQuickText;
    QTest::newRow("S") << int(Qt::Key_S) << none << true << true << false << false << A::ShowNext;
    // A letter with no command of its own is passed on.
    QTest::newRow("X") << int(Qt::Key_X) << none << true << true << false << false << A::PassOn;
    // Alt+2 acts in edit mode with nothing focused, so it does not depend on the situation flags.
    QTest::newRow("Alt+2, edit") << int(Qt::Key_2) << alt << false << false << false << false
                                 << A::PostTwoGraves;
    QTest::newRow("Alt+2, show") << int(Qt::Key_2) << alt << true << true << false << false
                                 << A::PostTwoGraves;
    QTest::newRow("Alt+grave") << int(Qt::Key_QuoteLeft) << alt << false << false << false << false
                               << A::PostOneGrave;
    // Without Alt, the digit is an ordinary key and passes on.
    QTest::newRow("2 alone") << int(Qt::Key_2) << none << true << true << false << false << A::PassOn;
}

void TstShowKeys::keyTable() {
    QFETCH(int, key);
    QFETCH(int, mods);
    QFETCH(bool, showMode);
    QFETCH(bool, gridFocused);
    QFETCH(bool, quickTextFocused);
    QFETCH(bool, disableEnd);
    QFETCH(TShowKeyAction, action);
    // Only these four fields of the situation are set; any others keep whatever TKeySituation
    // starts with.
    TKeySituation s;
    s.ShowMode = showMode;
    s.GridFocused = gridFocused;
    s.QuickTextFocused = quickTextFocused;
    s.DisableEndKeyInShowMode = disableEnd;
    QCOMPARE(FormKeyDownAction(key, Qt::KeyboardModifiers(mods), s), action);
}

// Up subtracts a screenful and down adds one, clamped to rows 1..last. From 50 up with 20 visible:
// 50-20=30. From 3 up: 3-20=-17, clamped to 1. From 95 down: 115, clamped to 100. From 10 down:
// 30.
void TstShowKeys::pageTarget_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("visible");
    QTest::addColumn<int>("last");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("target");
    QTest::newRow("up from 3 with 20 visible") << 3 << 20 << 100 << true << 1;
    QTest::newRow("up from 50") << 50 << 20 << 100 << true << 30;
    QTest::newRow("down near the end") << 95 << 20 << 100 << false << 100;
    QTest::newRow("down") << 10 << 20 << 100 << false << 30;
}

void TstShowKeys::pageTarget() {
    QFETCH(int, current);
    QFETCH(int, visible);
    QFETCH(int, last);
    QFETCH(bool, up);
    QFETCH(int, target);
    // Argument order is current row, visible row count, last row, then direction.
    QCOMPARE(PageTargetRow(current, visible, last, up), target);
}

// QTEST_GUILESS_MAIN runs the cases under a core application, so no display is needed.
QTEST_GUILESS_MAIN(TstShowKeys)
#include "tst_showkeys.moc"
