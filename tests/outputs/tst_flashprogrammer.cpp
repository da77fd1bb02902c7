// The sign font memory update against the sign's side of the protocol (tools/flashresponder) on
// a socat pseudo-terminal pair: a full update of the shipped fonts that leaves the sign's memory
// equal to our pages byte for byte, and every failure the sign can cause (refused erase, a line
// refused once, twice, three times, a wrong CRC), cancelling, closing, and a second run after a
// stopped one.

#include "outputs/FlashProgrammer.h"
#include "outputs/SignMemory.h"
#include "render/SignFonts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
using TResult = TFlashProgrammer::TResult;

// The responder as a separate process on the sign's end of a fresh pseudo-terminal pair.
class TSignLine : public QObject {
public:
    // Sets up the three paths inside the shared test directory, clears what an earlier test left
    // there, and starts socat linking two raw pseudo-terminals. Both tty names are symlinks
    // created by socat, so the PC end and the sign end exist only once socat has made them.
    TSignLine(const QString& dir, const QStringList& faults) {
        FOurEnd = dir + QStringLiteral("/ttyPC");
        FSignEnd = dir + QStringLiteral("/ttySign");
        FMemoryFile = dir + QStringLiteral("/memory.bin");
        // Every test reuses the same FDir. Without these removals, Start's wait for both links
        // could pass on the previous test's stale links before socat has made the new ones, and
        // the responder could reuse an old memory file.
        QFile::remove(FOurEnd);
        QFile::remove(FSignEnd);
        QFile::remove(FMemoryFile);
        // The start is asynchronous. Start() is what waits for socat to run and for its links to
        // appear.
        FSocat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + FOurEnd,
                                               QStringLiteral("pty,raw,echo=0,link=") + FSignEnd});
        // Output can arrive in pieces that split a line, so FPartial keeps the unfinished tail.
        // Each complete line is trimmed, which drops any CR, and appended to Lines. Example: reads
        // "REA" then "DY\nERASE\n" give "READY" and "ERASE".
        connect(&FResponder, &QProcess::readyReadStandardOutput, this, [this] {
            FPartial += FResponder.readAllStandardOutput();
            qsizetype nl;
            while ((nl = FPartial.indexOf('\n')) >= 0) {
                Lines << QString::fromLatin1(FPartial.left(nl)).trimmed();
                FPartial.remove(0, nl + 1);
            }
        });
        // The fault options are kept until Start(), which passes them after the device and
        // memory-file arguments.
        FFaults = faults;
    }
    // The responder is killed first, while the line still exists, then socat is stopped. Each wait
    // is bounded to 2 s so a hung child cannot stall the test.
    ~TSignLine() override {
        FResponder.kill();
        FResponder.waitForFinished(2000);
        FSocat.terminate();
        FSocat.waitForFinished(2000);
    }
    // The order is fixed: socat running, both links present, then the responder on the sign end.
    // Success means only that the responder printed READY within 20 s, not just that the process
    // started.
    bool Start() {
        if (!FSocat.waitForStarted(5000)) return false;
        if (!QTest::qWaitFor([this] { return QFile::exists(FOurEnd) && QFile::exists(FSignEnd); }, 10000))
            return false;
        // LUMIVANTA_BINARY_DIR is a string macro joined at compile time with the literal path.
        FResponder.start(QStringLiteral(LUMIVANTA_BINARY_DIR "/tools/flashresponder/flashresponder"),
                         QStringList{"--device", FSignEnd, "--memory-file", FMemoryFile} + FFaults);
        return QTest::qWaitFor([this] { return Lines.contains(QStringLiteral("READY")); }, 20000);
    }
    // Matches by prefix in arrival order. "ERASE" therefore takes both ERASE and ERASED, while
    // "LINE" does not take "BADLINE" lines.
    QStringList With(const QString& prefix) const {
        QStringList out;
        for (const QString& l : Lines)
            if (l.startsWith(prefix)) out << l;
        return out;
    }
    // Returns an empty array while the responder has not yet written the file. Tests therefore
    // poll with QTRY because the file may lag behind Finished.
    QByteArray Memory() const {
        QFile f(FMemoryFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Left public so tests can hand FOurEnd to TFlashProgrammer::Start and read the responder's
    // Lines.
    QString FOurEnd, FSignEnd, FMemoryFile;
    QStringList Lines;

private:
    QProcess FSocat, FResponder;
    QByteArray FPartial;
    QStringList FFaults;
};

// A small image: page 4 holds three lines (0, 32, 64), page 6 one line at 0x100; the rest erased.
TSignMemoryImage SmallImage() {
    TSignMemoryImage image;
    // Fills one 32-byte line with an ascending run from seed. Example: put(4, 32, 0x40) writes
    // 0x40..0x5F into bytes 32..63 of page 4.
    auto put = [&image](int page, int offset, char seed) {
        QByteArray& d = image.Page(page).Data;
        for (int i = 0; i < 32; ++i)
            d[offset + i] = char(seed + i);
    };
    put(4, 0, 0x10);
    put(4, 32, 0x40);
    put(4, 64, 0x70);
    put(6, 0x100, 0x20);
    // The CRCs are computed after all data is placed, over the first kSignPageCrcLength bytes of
    // each font page. Pages left erased still get the CRC of their erased contents, so every page
    // has a matching expected checksum.
    for (int p = kFirstFontPage; p <= kLastFontPage; ++p)
        image.Page(p).CRC = SignCrc(QByteArrayView(image.Page(p).Data).first(kSignPageCrcLength));
    return image;
}

// The spies record from construction on, so a TRun must exist before Start. Each run needs its own
// TRun, because Result() always reads the first Finished emission.
struct TRun {
    explicit TRun(TFlashProgrammer& flash)
        : Messages(&flash, &TFlashProgrammer::Message), Finished(&flash, &TFlashProgrammer::Finished) {}
    QSignalSpy Messages;
    QSignalSpy Finished;
    QStringList Texts() const {
        QStringList t;
        for (const auto& m : Messages)
            t << m.at(0).toString();
        return t;
    }
    // Valid only once Finished has fired at least once. It reads that emission's first argument as
    // a TResult.
    TResult Result() const { return Finished.at(0).at(0).value<TResult>(); }
};

// Compared verbatim against the Message texts.
const QString kComplete = QStringLiteral("Flash update complete, this window will now close.");
} // namespace

class TstFlashProgrammer : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

private slots:
    void initTestCase() { QVERIFY(FDir.isValid()); }

    void SmallImageCompletes() {
        TSignLine line(FDir.path(), {});
        QVERIFY(line.Start());
        const TSignMemoryImage image = SmallImage();
        TFlashProgrammer flash(image);
        TRun run(flash);
        // Records every page reported, so the last value can be checked.
        QSignalSpy pages(&flash, &TFlashProgrammer::PageProgress);
        bool mainClosed = false;
        // Start calls this hook synchronously, which is checked right after Start returns.
        flash.CloseMainPort = [&] { mainClosed = true; };
        flash.Start(line.FOurEnd);
        QVERIFY(flash.IsRunning());
        QVERIFY(mainClosed);
        QTRY_COMPARE_WITH_TIMEOUT(run.Finished.size(), 1, 60000);
        QCOMPARE(run.Result(), TResult::Complete);
        QCOMPARE(run.Texts(), QStringList{kComplete});
        QVERIFY(!flash.Port().isOpen());
        QCOMPARE(line.With("ERASE"), (QStringList{"ERASE", "ERASED"}));
        // Only the lines that hold data went out, in order.
        QCOMPARE(line.With("LINE"),
                 (QStringList{"LINE 010000", "LINE 010020", "LINE 010040", "LINE 018100"}));
        QCOMPARE(line.With("CRC").size(), 2 * 7); // each page asked twice
        QCOMPARE(pages.last().at(0).toInt(), 15);
        // 11 pages of 0x4000 bytes means pages 0..10, the last font page included.
        QTRY_COMPARE(line.Memory().size(), 11 * 0x4000);
        const QByteArray memory = line.Memory();
        // Each font page's 0x4000 bytes in the responder's file must equal the image page, erased
        // bytes included.
        for (int p = kFirstFontPage; p <= kLastFontPage; ++p)
            QVERIFY2(memory.mid(p * 0x4000, 0x4000) == image.Page(p).Data, qPrintable(QString::number(p)));
    }

    void RefusedErase() {
        TSignLine line(FDir.path(), {"--refuse-erase"});
        QVERIFY(line.Start());
        const TSignMemoryImage image = SmallImage();
        TFlashProgrammer flash(image);
        TRun run(flash);
        flash.Start(line.FOurEnd);
        QTRY_COMPARE_WITH_TIMEOUT(run.Finished.size(), 1, 30000);
        // A refused erase ends the run before any line is written.
        QCOMPARE(run.Result(), TResult::EraseFailed);
        QCOMPARE(run.Texts(), QStringList{"Flash erase failed"});
        QCOMPARE(line.With("LINE").size(), 0);
        QVERIFY(flash.Port().isOpen()); // stays open until the dialog is used again
        QVERIFY(!flash.IsRunning());
    }

    void NoSignOnTheLine() {
        // A port that does not open: nothing answers the erase.
        const TSignMemoryImage image = SmallImage();
        TFlashProgrammer flash(image);
        TRun run(flash);
        // Nothing exists at this path, so the erase gets no answer and the run reports the same
        // failure as a refused erase.
        flash.Start(FDir.filePath("no-such-tty"));
        QTRY_COMPARE_WITH_TIMEOUT(run.Finished.size(), 1, 30000);
        QCOMPARE(run.Texts(), QStringList{"Flash erase failed"});
    }

    void LineRefusedTwiceIsTriedAThirdTime() {
        // The responder refuses the line at 0x10020 (page 4, offset 32) twice.
        TSignLine line(FDir.path(), {"--bad-line", "010020:2"});
        QVERIFY(line.Start());
        const TSignMemoryImage image = SmallImage();
        TFlashProgrammer flash(image);
        TRun run(flash);
        flash.Start(line.FOurEnd);
        QTRY_COMPARE_WITH_TIMEOUT(run.Finished.size(), 1, 60000);
        QCOMPARE(run.Result(), TResult::Complete);
        QCOMPARE(run.Texts(), QStringList{kComplete});
        QCOMPARE(line.With("BADLINE"), (QStringList{"BADLINE 010020", "BADLINE 010020"}));
        // The responder logs LINE only when it accepts a line, so one entry here means the third
        // attempt succeeded.
        QCOMPARE(line.With("LINE 010020").size(), 1);
        QTRY_COMPARE(line.Memory().mid(4 * 0x4000, 0x4000), image.Page(4).Data);
    }

    void LineRefusedThreeTimesStopsAtTheNextLine() {
        // Three refusals of the same line stop the run.
        TSignLine line(FDir.path(), {"--bad-line", "010020:3"});
        QVERIFY(line.Start());
        const TSignMemoryImage image = SmallImage();
        TFlashProgrammer flash(image);
        TRun run(flash);
        flash.Start(line.FOurEnd);
        QTRY_COMPARE_WITH_TIMEOUT(run.Finished.size(), 1, 60000);
        QCOMPARE(run.Result(), TResult::Stopped);
        QCOMPARE(run.Texts(), QStringList{"Too many errors, process aborted"});
        QCOMPARE(line.With("BADLINE").size(), 3);
        // The next line was never sent, nor any checksum asked.
        QCOMPARE(line.With("LINE"), QStringList{"LINE 010000"});
        QCOMPARE(line.With("CRC").size(), 0);
        // A stop on errors leaves the cancel flag set and the port closed. The second Start below
        // must still complete despite that.
        QVERIFY(flash.CancelFlag());
        QVERIFY(!flash.Port().isOpen());

        // Tried again on the same line: the run starts afresh and completes.
        TRun again(flash);
        flash.Start(line.FOurEnd);
        QTRY_COMPARE_WITH_TIMEOUT(again.Finished.size(), 1, 60000);
        QCOMPARE(again.Result(), TResult::Complete);
        QCOMPARE(again.Texts(), QStringList{kComplete});
        QTRY_COMPARE(line.Memory().mid(4 * 0x4000, 0x4000), image.Page(4).Data);
    }

    void WrongCrcIsReportedAndTheRunGoesOn() {
        // The responder answers page 6's CRC request wrongly.
        TSignLine line(FDir.path(), {"--wrong-crc", "6"});
        QVERIFY(line.Start());
        const TSignMemoryImage image = SmallImage();
        TFlashProgrammer flash(image);
        TRun run(flash);
        flash.Start(line.FOurEnd);
        QTRY_COMPARE_WITH_TIMEOUT(run.Finished.size(), 1, 60000);
        // The message shows both checksums through SignCrcText. The received one is the image CRC
        // plus one, as the responder reports it.
        const QByteArray expected = SignCrcText(image.Page(6).CRC);
        const QByteArray received = SignCrcText(image.Page(6).CRC + 1);
        QCOMPARE(run.Texts(),
                 (QStringList{QStringLiteral("Bad Checksum, received ") + QString::fromLatin1(received) +
                                  QStringLiteral(" expected ") + QString::fromLatin1(expected),
                              kComplete}));
        QCOMPARE(run.Result(), TResult::Complete);
        // Pages after the bad one were still checked.
        QCOMPARE(line.With("CRC 01C000").size(), 2);
    }

    void CancelStopsAtTheNextLine() {
        TSignLine line(FDir.path(), {});
        QVERIFY(line.Start());
        const TSignMemoryImage image = SmallImage();
        TFlashProgrammer flash(image);
        TRun run(flash);
        // Cancelled as the first line has been answered.
        connect(&flash, &TFlashProgrammer::FontProgress, this, [&flash](int offset) {
            if (offset == 32) flash.SetCancelFlag(true);
        });
        flash.Start(line.FOurEnd);
        QTRY_COMPARE_WITH_TIMEOUT(run.Finished.size(), 1, 60000);
        QCOMPARE(run.Result(), TResult::Stopped);
        QCOMPARE(run.Texts(), QStringList{});
        QCOMPARE(line.With("LINE"), QStringList{"LINE 010000"});
    }

    void CancelDuringTheLastPageClaimsNoSuccess() {
        TSignLine line(FDir.path(), {});
        QVERIFY(line.Start());
        const TSignMemoryImage image = SmallImage();
        TFlashProgrammer flash(image);
        TRun run(flash);
        // Cancelling on the last page still gives Stopped and closes the port, with no completion
        // text.
        connect(&flash, &TFlashProgrammer::PageProgress, this, [&flash](int page) {
            if (page == kLastFontPage) flash.SetCancelFlag(true);
        });
        flash.Start(line.FOurEnd);
        QTRY_COMPARE_WITH_TIMEOUT(run.Finished.size(), 1, 60000);
        QCOMPARE(run.Result(), TResult::Stopped);
        QCOMPARE(run.Texts(), QStringList{});
        QVERIFY(!flash.Port().isOpen());
    }

    void ClosingStopsAtTheNextLine() {
        TSignLine line(FDir.path(), {});
        QVERIFY(line.Start());
        const TSignMemoryImage image = SmallImage();
        TFlashProgrammer flash(image);
        TRun run(flash);
        bool closing = false;
        // The programmer polls IsClosing. Setting it at offset 64 lets exactly the second line go
        // out before the run stops.
        flash.IsClosing = [&closing] { return closing; };
        connect(&flash, &TFlashProgrammer::FontProgress, this, [&closing](int offset) {
            if (offset == 64) closing = true;
        });
        flash.Start(line.FOurEnd);
        QTRY_COMPARE_WITH_TIMEOUT(run.Finished.size(), 1, 60000);
        QCOMPARE(run.Result(), TResult::Stopped);
        QCOMPARE(line.With("LINE"), (QStringList{"LINE 010000", "LINE 010020"}));
    }

    void WindowStaysLiveDuringAnExchange() {
        // A wait for an answer that never comes (nothing on the line's far end): events run
        // all through it, and it ends after its first time-out.
        TSignLine line(FDir.path(), {});
        QVERIFY(line.Start());
        const TSignMemoryImage image = SmallImage();
        TFlashProgrammer flash(image);
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, this, [&ticks] { ++ticks; });
        tick.start(10);
        // The port is opened by hand instead of through Start, so no erase runs. COMSendWait is
        // called on its own with an empty request.
        flash.Port().setPortName(line.FOurEnd);
        QVERIFY(flash.Port().open(QIODevice::ReadWrite));
        QByteArray answer = "unset";
        bool done = false;
        QElapsedTimer t;
        t.start();
        // COMSendWait returns at once and delivers the answer through the callback. After the 600
        // ms wait with nothing read, the answer is an empty array.
        flash.COMSendWait(QByteArray(), 600, 10, [&](const QByteArray& a) {
            answer = a;
            done = true;
        });
        QVERIFY(!done); // returns at once
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY(t.elapsed() >= 590);
        QCOMPARE(answer, QByteArray());
        // At least 10 ticks of the 10 ms timer show the event loop ran during the wait.
        QVERIFY(ticks >= 10);
    }

    void FullUpdateOfTheShippedFonts() {
        TSignFonts fonts;
        QVERIFY(fonts.LoadSignFonts());
        TSignMemoryImage image;
        // The image is built from the shipped fonts and the current date-time, so its bytes differ
        // between runs. It is compared page by page, not against a fixed file.
        image.Build(fonts, QDateTime::currentDateTime());
        TSignLine line(FDir.path(), {});
        QVERIFY(line.Start());
        TFlashProgrammer flash(image);
        TRun run(flash);
        flash.Start(line.FOurEnd);
        // A full update is slow, so up to ten minutes are allowed.
        QTRY_COMPARE_WITH_TIMEOUT(run.Finished.size(), 1, 600000);
        QCOMPARE(run.Texts(), QStringList{kComplete});
        QCOMPARE(run.Result(), TResult::Complete);
        QTRY_COMPARE(line.Memory().size(), 11 * 0x4000);
        const QByteArray memory = line.Memory();
        for (int p = kFirstFontPage; p <= kLastFontPage; ++p)
            QVERIFY2(memory.mid(p * 0x4000, 0x4000) == image.Page(p).Data, qPrintable(QString::number(p)));
        // Pages below 4 untouched.
        QCOMPARE(memory.left(4 * 0x4000), QByteArray(4 * 0x4000, char(0xFF)));
    }
};

QTEST_MAIN(TstFlashProgrammer)
#include "tst_flashprogrammer.moc"
