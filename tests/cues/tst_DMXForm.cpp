// The DMX setup dialog, offscreen: controls, defaults, hints, settings, the selector's rules, the
// COM port, the indicator, read-outs and channel view.
#include "RecordingCueTarget.h"
#include "cues/DmxControl.h"
#include "cues/ui/DMXForm.h"
#include "support/Settings.h"
#include "support/ui/ShowMessageBox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

// Each test gets a new main window, DMX core and dialog from init(), so the selector, the chosen
// port and the indicator never carry over from one test to the next. FDir lasts for the whole run,
// so the port paths made under it are the same in every test.
class TestDMXForm : public QObject {
    Q_OBJECT

    TRecordingCueTarget FTarget;
    // The dialog is built with this window as its second argument, and the tests never delete
    // FForm themselves.
    std::unique_ptr<QMainWindow> FMain;
    std::unique_ptr<TDmxControl> FDmx;
    TDMXSetup* FForm = nullptr;
    // What the dialog's port lister returns. A test changes it before show() to change the paths
    // the COM combo box offers.
    QStringList FPorts;
    QTemporaryDir FDir;

    // Counts pixels whose gray level is below 128 inside r, edges included. QRect::bottom() is top
    // + height - 1, so the loops visit exactly width × height pixels: QRect(336, 372, 24, 12)
    // gives 288.
    static int DarkPixels(const QImage& img, const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(img.pixel(x, y)) < 128) ++n;
        return n;
    }

private slots:
    void init() {
        FTarget = TRecordingCueTarget();
        FMain = std::make_unique<QMainWindow>();
        // The window is shown so that it can hold the keyboard focus that ComPortChoiceAndMessage
        // checks later.
        FMain->setCentralWidget(new QLineEdit(FMain.get())); // stands in for the caption grid
        FMain->show();
        FDmx = std::make_unique<TDmxControl>(FTarget);
        // Both paths are inside the temporary directory and nothing creates them, so any attempt
        // to open either one fails.
        FPorts = {FDir.filePath("ttyNone1"), FDir.filePath("ttyNone2")};
        // The lambda reads FPorts each time it is called, so a test that assigns a new list before
        // show() is seen by the dialog.
        FForm = new TDMXSetup(*FDmx, FMain.get(), [this] { return FPorts; });
    }
    // The window is reset before the core, so whatever was built on the window with a reference to
    // FDmx goes before FDmx does.
    void cleanup() {
        FMain.reset();
        FDmx.reset();
    }

    void ControlsDefaultsAndHints() {
        QCOMPARE(FForm->objectName(), QStringLiteral("DMXSetup"));
        QVERIFY(!FForm->isModal());
        QCOMPARE(FForm->SelectorButton(0)->text(), QStringLiteral("DMX-512 (Using RS485 converter)"));
        QCOMPARE(FForm->SelectorButton(1)->text(), QStringLiteral("Art-Net (LAN based)"));
        QCOMPARE(FForm->SelectorButton(2)->text(), QStringLiteral("None"));
        QCOMPARE(FForm->DMXSelector()->checkedId(), 0);
        QCOMPARE(FForm->CueSpinEdit()->value(), 1);
        QCOMPARE(FForm->CueSpinEdit()->minimum(), 1);
        QCOMPARE(FForm->CueSpinEdit()->maximum(), 512);
        QCOMPARE(FForm->CueSpinEdit()->toolTip(),
                 QStringLiteral("Two channels used, first is MSB, second is LSB."));
        QCOMPARE(FForm->ActSpinEdit()->toolTip(), QStringLiteral("One channel used"));
        QCOMPARE(FForm->SceneSpinEdit()->toolTip(), QStringLiteral("One channel used"));
        // With DMX-512 selected by default, only the cue spin box shows; the act and scene inputs
        // start hidden.
        QVERIFY(FForm->ActSpinEdit()->isHidden());
        QVERIFY(FForm->SceneSpinEdit()->isHidden());
        QVERIFY(FForm->ScenePanel()->isHidden());
        QCOMPARE(FForm->UseListPosition()->text(), QStringLiteral("Use row number?"));
        QVERIFY(!FForm->UseListPosition()->isChecked());
        QCOMPARE(
            FForm->UseListPosition()->toolTip(),
            QStringLiteral("If enabled then use row number in grid  otherwise use cue name (numbers only)"));
        QCOMPARE(FForm->UniverseSpin()->maximum(), 15);
        QCOMPARE(FForm->SubnetSpin()->maximum(), 15);
        QCOMPARE(FForm->NetSpin()->maximum(), 127);
        QCOMPARE(FForm->PortAddress()->title(), QStringLiteral("Art-Net Port-Address"));
        QCOMPARE(FForm->COMBox()->title(), QStringLiteral("Comm setup"));
        QCOMPARE(FForm->COMComboBox()->placeholderText(), QStringLiteral("Choose COM Port"));
        // Two ports are listed but none is chosen, so the placeholder text is what the box shows.
        QCOMPARE(FForm->COMComboBox()->currentIndex(), -1);
        QCOMPARE(FForm->COMComboBox()->count(), 2);
        QCOMPARE(FForm->ActPanel()->text(), QStringLiteral("Act"));
        QCOMPARE(FForm->CuePanel()->text(), QStringLiteral("Cue"));
        QCOMPARE(FForm->IncomingData()->text(), QStringLiteral("Incoming Data"));
        QCOMPARE(FForm->DiagImage()->size(), QSize(384, 384));
        QVERIFY(FForm->DiagImage()->isHidden());
    }

    void SettingsInAndOut() {
        TSettings s;
        s.DmxUniverse = 3;
        s.DmxSubnet = 2;
        s.DmxNet = 1;
        s.DmxSelectorItemIndex = 1;
        s.DmxUseListPosition = true;
        FForm->LoadSettings(s);
        QCOMPARE(FForm->UniverseSpin()->value(), 3);
        QCOMPARE(FForm->SubnetSpin()->value(), 2);
        QCOMPARE(FForm->NetSpin()->value(), 1);
        QCOMPARE(FForm->DMXSelector()->checkedId(), 1);
        QVERIFY(FForm->UseListPosition()->isChecked());
        // The operator's changes reach the core at once and are saved.
        FForm->NetSpin()->setValue(100);
        FForm->UniverseSpin()->setValue(15);
        FForm->UseListPosition()->setChecked(false);
        FForm->CueSpinEdit()->setValue(300);
        // The three spin boxes combine into one port address: net in the high byte, subnet in the
        // high nibble of the low byte, universe in the low nibble. Subnet 2 comes from
        // LoadSettings, so 100 × 256 + 2 × 16 + 15 gives 25647.
        QCOMPARE(FDmx->PortAddress(), quint16(100 * 256 + 2 * 16 + 15));
        QCOMPARE(FDmx->CueChannel(), 300);
        TSettings out;
        FForm->SaveSettings(out);
        QCOMPARE(out.DmxNet, 100);
        QCOMPARE(out.DmxUniverse, 15);
        QCOMPARE(out.DmxSubnet, 2);
        QCOMPARE(out.DmxSelectorItemIndex, 1);
        QVERIFY(!out.DmxUseListPosition);
    }

    void SelectorSwapsTheGroups() {
        FForm->show();
        FForm->SelectorButton(1)->click();
        // A click reaches the core at once; no separate apply step is needed.
        QCOMPARE(FDmx->Selector(), 1);
        QVERIFY(FForm->PortAddress()->isVisible());
        QVERIFY(!FForm->COMBox()->isVisible());
        FForm->SelectorButton(2)->click(); // None: groups stay
        QCOMPARE(FDmx->Selector(), 2);
        QVERIFY(FForm->PortAddress()->isVisible());
        QVERIFY(!FForm->COMBox()->isVisible());
        FForm->SelectorButton(0)->click();
        QCOMPARE(FDmx->Selector(), 0);
        QVERIFY(!FForm->PortAddress()->isVisible());
        QVERIFY(FForm->COMBox()->isVisible());
    }

    void ComPortChoiceAndMessage() {
        FForm->show();
        FForm->SelectorButton(2)->click();
        // Choosing a port under "None" records the name only: no message, nothing opened.
        FForm->COMComboBox()->setCurrentIndex(1);
        // QComboBox::setCurrentIndex does not emit activated(), which Qt sends only for a user's
        // choice, so the test emits it itself to reach the dialog's handler.
        emit FForm->COMComboBox()->activated(1);
        QCOMPARE(FDmx->ComPortName(), FPorts[1]);
        QVERIFY(!FDmx->IsComOpen());
        QCOMPARE(OpenNonBlockingMessageCount(), 0);
        // DMX-512 tries to open it; it does not exist: the message, without stealing the keyboard.
        FMain->activateWindow();
        FMain->centralWidget()->setFocus();
        // Window activation and focus can arrive after the calls return, so the check is retried
        // until focus settles.
        QTRY_COMPARE(QApplication::focusWidget(), FMain->centralWidget());
        FForm->SelectorButton(0)->click();
        QCOMPARE(OpenNonBlockingMessageCount(), 1);
        // Lets any deferred focus change from showing the message run before focus is checked
        // again.
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), FMain->centralWidget());
        // Again: the same text is not stacked.
        FForm->SelectorButton(0)->click();
        QCOMPARE(OpenNonBlockingMessageCount(), 1);
        // Reopening the dialog keeps the chosen port shown.
        FForm->hide();
        FForm->show();
        QCOMPARE(FForm->COMComboBox()->currentText(), FPorts[1]);
    }

    void RealPortOpensFromTheDialog() {
        const QString ours = FDir.filePath("ttyReal"), theirs = FDir.filePath("ttyPeer");
        QProcess socat;
        socat.start("socat", {"pty,raw,echo=0,link=" + ours, "pty,raw,echo=0,link=" + theirs});
        QVERIFY(socat.waitForStarted(5000));
        // socat makes its link names only after it has started, so the test waits for both to
        // appear.
        QTRY_VERIFY(QFile::exists(ours) && QFile::exists(theirs));
        FPorts = {ours};
        FForm->show(); // refills the list
        // The list now has one entry, the real pseudo-terminal, and index 0 chooses it as if the
        // operator had.
        emit FForm->COMComboBox()->activated(0);
        FForm->SelectorButton(0)->click();
        QVERIFY(FDmx->IsComOpen());
        QCOMPARE(OpenNonBlockingMessageCount(), 0);
        FForm->SelectorButton(1)->click(); // Art-Net closes it
        QVERIFY(!FDmx->IsComOpen());
        socat.terminate();
        socat.waitForFinished(5000);
    }

    void ShowingResetsIndicatorAndHidesChannelView() {
        FForm->show();
        FDmx->NoteActivity();
        // The first activity turns the indicator bright green with a "Data:" read-out. The second
        // one, checked below, turns it a darker green.
        QCOMPARE(FForm->IncomingData()->palette().color(QPalette::Window), QColor(0, 255, 0));
        QVERIFY(FForm->IncomingData()->text().startsWith("Data:"));
        FDmx->NoteActivity();
        QCOMPARE(FForm->IncomingData()->palette().color(QPalette::Window), QColor(0, 128, 0));
        FForm->IncomingDataClick();
        QVERIFY(FForm->DiagImage()->isVisible());
        FForm->hide();
        FForm->show();
        // Hiding and showing the dialog again sets the indicator back to red and closes the
        // channel view in both the dialog and the core.
        QCOMPARE(FForm->IncomingData()->palette().color(QPalette::Window), QColor(255, 0, 0));
        QVERIFY(!FForm->DiagImage()->isVisible());
        QVERIFY(!FDmx->ChannelViewVisible());
    }

    void IncomingDataClickTogglesTheChannelViewAndSize() {
        FForm->show();
        // Lets the first layout finish so that the height measured next is the settled one.
        QCoreApplication::processEvents();
        const int small = FForm->height();
        QTest::mouseClick(FForm->IncomingData(), Qt::LeftButton);
        QVERIFY(FForm->DiagImage()->isVisible());
        QVERIFY(FDmx->ChannelViewVisible());
        // The dialog grows by at least the 384-pixel channel view. The resize may come later,
        // hence the retry; a second click must bring back exactly the first height.
        QTRY_VERIFY(FForm->height() >= small + 384);
        QTest::mouseClick(FForm->IncomingData(), Qt::LeftButton);
        QVERIFY(!FForm->DiagImage()->isVisible());
        QTRY_COMPARE(FForm->height(), small);
    }

    void ReadoutsAndChannelView() {
        FForm->show();
        FForm->IncomingDataClick();
        // With the cue on channel 10, channels 10 and 11 (indexes 9 and 10) are its MSB and LSB,
        // so 2 and 5 read as 2 × 256 + 5 = 517.
        FDmx->SetCueChannel(10);
        ArtNet::TChannels ch{};
        ch[0] = 4;     // act channel 1
        ch[9] = 2;     // cue channel 10
        ch[10] = 5;    // channel 11
        ch[511] = 255; // channel 512: bottom-right cell of the view
        FDmx->HandleDmxFrame(TDmxControl::TSource::ArtNet, ch);
        QCOMPARE(FForm->CuePanel()->text(), QStringLiteral("517"));
        QCOMPARE(FForm->ActPanel()->text(), QStringLiteral("4"));
        const QImage img = FForm->DiagImage()->grab().toImage();
        QCOMPARE(img.size(), QSize(384, 384));
        // The 384 × 384 view is 16 columns of 24-pixel cells by 32 rows of 12-pixel cells, filled
        // row by row. Channel 512 (index 511) is 511 / 16 = row 31 and 511 % 16 = column 15;
        // channel 511 is column 14 of that row and holds 0.
        const QRect cell512(15 * 24, 31 * 12, 24, 12), cell511(14 * 24, 31 * 12, 24, 12);
        QVERIFY(DarkPixels(img, cell512) > DarkPixels(img, cell511)); // "255" has more ink than "0"
        QVERIFY(DarkPixels(img, cell511) > 0);
        // Right-aligned: the right half of a cell holds the ink of a one-digit value.
        QVERIFY(DarkPixels(img, QRect(14 * 24 + 12, 31 * 12, 12, 12)) > 0);
        // The left 10 pixels of channel 511's cell stay blank because its single digit is drawn
        // against the right edge.
        QCOMPARE(DarkPixels(img, QRect(14 * 24, 31 * 12, 10, 12)), 0);
    }
};

// QTEST_MAIN provides the full QApplication that widgets, focus and grab() need.
QTEST_MAIN(TestDMXForm)
#include "tst_DMXForm.moc"
