// The non-blocking message box: keeps the keyboard where it was and does not stack a text twice.
#include "support/ui/ShowMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>

// The fixture gives each test a fresh window holding one line edit, and waits until that edit has
// the keyboard focus. Every box a test opens is parented to that window, so the checks start from
// a known focus.
class TestShowMessageBox : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> FWindow;
    QLineEdit* FEdit = nullptr;

private slots:
    void init() {
        FWindow = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(FWindow.get());
        FEdit = new QLineEdit(FWindow.get());
        layout->addWidget(FEdit);
        FWindow->show();
        FWindow->activateWindow();
        // Focus can only be set and checked once the window is really active. Without this wait,
        // the focus comparisons would race the window system.
        QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
        FEdit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), FEdit);
    }
    void cleanup() {
        FWindow.reset(); // closes and deletes the boxes it parents
        // QTRY_COMPARE polls while it processes events. A count that only drops after work queued
        // in the event loop still reaches zero before the next test.
        QTRY_COMPARE(OpenNonBlockingMessageCount(), 0);
    }

    void KeepsTheKeyboardAndTypingGoesOn() {
        QMessageBox* box = ShowNonBlockingMessage(FWindow.get(), QStringLiteral("Port busy"));
        QVERIFY(box->isVisible());
        QVERIFY(!box->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // Pending focus and activation events are delivered first. The checks then see the state
        // after the box appeared, not a stale one from before.
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), FEdit);
        QCOMPARE(QApplication::activeWindow(), FWindow.get());
        QTest::keyClicks(FEdit, "abc");
        QCOMPARE(FEdit->text(), QStringLiteral("abc"));
    }

    void SameTextIsNotStacked() {
        QMessageBox* a = ShowNonBlockingMessage(FWindow.get(), QStringLiteral("Port busy"));
        QMessageBox* b = ShowNonBlockingMessage(FWindow.get(), QStringLiteral("Port busy"));
        // A second request with the same text hands back the box already open. A different text
        // gets its own box, so the count is the number of distinct texts still open.
        QCOMPARE(a, b);
        QCOMPARE(OpenNonBlockingMessageCount(), 1);
        QMessageBox* c = ShowNonBlockingMessage(FWindow.get(), QStringLiteral("Sign not responding"));
        QVERIFY(c != a);
        QCOMPARE(OpenNonBlockingMessageCount(), 2);
    }

    void ClosedBoxCanComeBack() {
        QPointer<QMessageBox> a = ShowNonBlockingMessage(FWindow.get(), QStringLiteral("Port busy"));
        // Clicking the box's first button closes it. The QPointer turns null once the box is
        // deleted, which is what the poll below waits for.
        QTest::mouseClick(a->buttons().first(), Qt::LeftButton);
        QTRY_VERIFY(a.isNull()); // deleted on close
        QCOMPARE(OpenNonBlockingMessageCount(), 0);
        QMessageBox* b = ShowNonBlockingMessage(FWindow.get(), QStringLiteral("Port busy"));
        QVERIFY(b->isVisible());
        QCOMPARE(OpenNonBlockingMessageCount(), 1);
    }
};

QTEST_MAIN(TestShowMessageBox)
#include "tst_ShowMessageBox.moc"
