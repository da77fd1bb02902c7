/*
 * Runs the flash update as a chain of callbacks, where each step calls COMSendWait and continues
 * in the completion it passes. Start erases the memory, and EraseAnswered begins at the first font
 * page. ProgramNext then sends one line, LineAnswered advances or retries, and PageDone verifies
 * the page and moves on. FPage, FOffset and FAttempt carry the position between callbacks.
 * FWaiting and FDone tie the single timer to the one exchange pending, and End closes the port.
 */
#include "outputs/FlashProgrammer.h"

#include "support/Log.h"
#include "support/SerialPorts.h"

namespace {
const QByteArray kAckG = QByteArrayLiteral("\x06G");
}

TFlashProgrammer::TFlashProgrammer(const TSignMemoryImage& memory, QObject* parent)
    : QObject(parent), FMemory(memory) {
    FWait.setSingleShot(true);
    FWait.setTimerType(Qt::PreciseTimer);
    connect(&FWait, &QTimer::timeout, this, &TFlashProgrammer::WaitOver);
    connect(&FPort, &QSerialPort::readyRead, this, &TFlashProgrammer::ReadReply);
}

void TFlashProgrammer::COMSendWait(const QByteArray& tx, int firstTimeoutMs, int secondTimeoutMs,
                                   std::function<void(const QByteArray&)> done) {
    // Each exchange starts from an empty reply and replaces any earlier completion, so only one
    // exchange is ever pending.
    FReply.clear();
    FDone = std::move(done);
    FWaiting = true;
    if (!FPort.isOpen()) {
        // A zero timer delivers the empty answer from the event loop instead of calling Done
        // inside this call, so a chain of exchanges does not recurse.
        FWait.start(0);
        return;
    }
    if (!tx.isEmpty()) {
        FPort.write(tx);
        emit Details(ControlCharsToText(tx));
    }
    FSecondTimeoutMs = secondTimeoutMs;
    // The first timeout runs until data arrives, after which ReadReply restarts the timer with the
    // second timeout.
    FWait.start(firstTimeoutMs);
    // What came in before this exchange is part of its answer, as it would be read first.
    if (FPort.bytesAvailable() > 0) ReadReply();
}

void TFlashProgrammer::ReadReply() {
    if (!FWaiting) return; // kept in the port until the next exchange reads it
    const QByteArray got = FPort.readAll();
    if (got.isEmpty()) return;
    FReply += got;
    // Every chunk restarts the wait, so the exchange ends SecondTimeoutMs after the last byte
    // received.
    FWait.start(FSecondTimeoutMs);
}

void TFlashProgrammer::WaitOver() {
    if (!FWaiting) return;
    FWaiting = false;
    // Done is taken out and the reply cleared before calling it, because Done usually starts the
    // next exchange, which sets FDone and FReply anew.
    auto done = std::move(FDone);
    FDone = nullptr;
    const QByteArray reply = FReply;
    FReply.clear();
    if (done) done(reply);
}

void TFlashProgrammer::Start(const QString& portName) {
    if (FRunning) return;
    LogFileAdd(QStringLiteral("FlashButtonClick"), portName);
    FRunning = true;
    FCancel = false;
    if (CloseMainPort) CloseMainPort();
    FPort.close();
    FPort.setPortName(portName);
    // Set before opening: a line that cannot take them (a pseudo-terminal) opens as it is.
    FPort.setBaudRate(115200);
    FPort.setDataBits(QSerialPort::Data7);
    FPort.setParity(QSerialPort::EvenParity);
    FPort.setStopBits(QSerialPort::OneStop);
    // A port that fails to open is only logged; every exchange then gets an empty answer, so the
    // erase check fails.
    if (!FPort.open(QIODevice::ReadWrite))
        LogFileAdd(QStringLiteral("FlashButtonClick"),
                   QStringLiteral("port did not open: ") + FPort.errorString());
    emit PageProgress(0);
    emit FontProgress(0);
    // The erase answer is gathered in two exchanges, a short one and then a long wait with nothing
    // sent, and the two replies are compared joined.
    COMSendWait(FlashFrames::Erase(), 100, 10, [this](const QByteArray& first) {
        COMSendWait(QByteArray(), 10000, 10,
                    [this, first](const QByteArray& second) { EraseAnswered(first + second); });
    });
}

void TFlashProgrammer::EraseAnswered(const QByteArray& reply) {
    if (reply != kAckG) {
        LogFileAdd(QStringLiteral("Flash erase failed"), ControlCharsToText(reply));
        emit Message(QStringLiteral("Flash erase failed"));
        // The port stays open until the dialog is used again.
        FRunning = false;
        emit Finished(TResult::EraseFailed);
        return;
    }
    FPage = kFirstFontPage;
    FOffset = 0;
    FAttempt = 0;
    emit PageProgress(FPage);
    ProgramNext();
}

void TFlashProgrammer::ProgramNext() {
    const QByteArray& data = FMemory.Page(FPage).Data;
    while (FOffset < kSignPageSize) {
        emit FontProgress(FOffset);
        const QByteArrayView line = QByteArrayView(data).sliced(FOffset, kLineBytes);
        if (std::all_of(line.begin(), line.end(), [](char b) { return b == char(0xFF); })) {
            FOffset += kLineBytes; // an erased line is not sent
            continue;
        }
        // Stopping is checked only before a line is really sent, so a run of erased lines still
        // reaches PageDone.
        if ((IsClosing && IsClosing()) || FCancel) {
            LogFileAdd(QStringLiteral("FlashButtonClick"), QStringLiteral("stopped"));
            End(TResult::Stopped);
            return;
        }
        const QByteArray frame = FlashFrames::ProgramLine(FPage * kSignPageSize + FOffset, line);
        // Returning hands control to LineAnswered, which calls back into this loop, and the frame
        // is kept for its log entry.
        COMSendWait(frame, 1000, 50, [this, frame](const QByteArray& reply) { LineAnswered(frame, reply); });
        return;
    }
    PageDone();
}

void TFlashProgrammer::LineAnswered(const QByteArray& frame, const QByteArray& reply) {
    LogFileAdd(QStringLiteral("Flash TX"), QString::fromLatin1(FlashFrames::WithoutChecksum(frame)));
    if (reply == kAckG) {
        FOffset += kLineBytes;
        FAttempt = 0;
    } else if (++FAttempt >= kAttempts) {
        FCancel = true;
        emit Message(QStringLiteral("Too many errors, process aborted"));
        FOffset += kLineBytes;
        FAttempt = 0;
    }
    ProgramNext();
}

void TFlashProgrammer::PageDone() {
    const QByteArray checksum = FlashFrames::PageChecksum(FPage * kSignPageSize);
    // The first wait sends nothing and discards whatever arrives, so late answers do not mix into
    // the checksum reply.
    COMSendWait(QByteArray(), 500, 500, [this, checksum](const QByteArray&) {
        COMSendWait(checksum, 100, 20, [this, checksum](const QByteArray& first) {
            COMSendWait(checksum, 10000, 100, [this, first](const QByteArray& second) {
                // The first character of the joined replies is skipped, and the next eight are
                // compared with the CRC text of the page's stored CRC.
                const QByteArray received = (first + second).mid(1, 8);
                const QByteArray expected = SignCrcText(FMemory.Page(FPage).CRC);
                if (received != expected)
                    emit Message(QStringLiteral("Bad Checksum, received ") + QString::fromLatin1(received) +
                                 QStringLiteral(" expected ") + QString::fromLatin1(expected));
                // Pages run from kFirstFontPage to kLastFontPage; passing the last one sets both
                // progress bars full before ending.
                if (++FPage > kLastFontPage) {
                    emit PageProgress(15);
                    emit FontProgress(kSignPageSize);
                    End(FCancel ? TResult::Stopped : TResult::Complete);
                    return;
                }
                FOffset = 0;
                FAttempt = 0;
                emit PageProgress(FPage);
                ProgramNext();
            });
        });
    });
}

void TFlashProgrammer::End(TResult result) {
    // Only this path closes the port; the erase failure returns without calling End.
    FPort.close();
    FRunning = false;
    if (result == TResult::Complete)
        emit Message(QStringLiteral("Flash update complete, this window will now close."));
    emit Finished(result);
}
