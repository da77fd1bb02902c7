#pragma once
// The sign font memory update over a serial line, without widgets: erase, program the font pages
// in 32-byte lines, verify each page by the CRC the sign computes.
//
// The line runs at 115200 baud, 7 data bits, even parity (a line that refuses those settings,
// such as a pseudo-terminal, is used as it is). Every exchange is COMSendWait: write a frame,
// then collect what comes back until FirstTimeoutMs pass without an answer, or SecondTimeoutMs
// pass after the last byte. It never blocks: the wait is a timer and the port's own events, and
// the run goes on from there, so the window stays live and Cancel is seen between two lines.
//
//  1. erase (100 ms, 10 ms), then a wait for more (10 s, 10 ms): exactly ACK "G", else
//     "Flash erase failed" and the run ends (the port stays open);
//  2. pages 4..10, lines 0, 32, .. 16352: a line that is all 0xFF is skipped; otherwise up to
//     three tries (1000 ms, 50 ms), each logged as "Flash TX"; the answer must be exactly
//     ACK "G". The third failure says "Too many errors, process aborted" and sets the cancel
//     flag: the run stops at the next line to send;
//  3. after each page: a wait for late answers (500 ms, 500 ms), the page checksum frame
//     (100 ms, 20 ms) and again (10 s, 100 ms); the CRC is the 8 characters after the first of
//     the joined answers. A mismatch says "Bad Checksum, received X expected Y" and the run goes
//     on with the next page;
//  4. after page 10: "Flash update complete, this window will now close."
//
// The cancel flag is cleared when a run starts, so a run stopped by errors can be tried again;
// a run that ends with the flag set (cancelled during its last page) does not claim success.

#include "outputs/SignMemory.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QTimer>

#include <functional>

class TFlashProgrammer : public QObject {
    Q_OBJECT
public:
    enum class TResult { Complete, EraseFailed, Stopped };
    Q_ENUM(TResult)

    static constexpr int kLineBytes = 32;
    static constexpr int kAttempts = 3;

    explicit TFlashProgrammer(const TSignMemoryImage& memory, QObject* parent = nullptr);

    // Set while the program is closing: the run stops at the next line.
    std::function<bool()> IsClosing;
    // Closes the main serial sign line before this one opens (it may be the same device).
    std::function<void()> CloseMainPort;

    // FlashButtonClick: starts a run on PortName. Ignored while a run is going on.
    void Start(const QString& portName);
    bool IsRunning() const { return FRunning; }

    bool CancelFlag() const { return FCancel; }
    void SetCancelFlag(bool cancel) { FCancel = cancel; }

    QSerialPort& Port() { return FPort; }

    // One exchange (see above); Done gets everything received. An empty TX only waits; a port
    // that is not open gives an empty answer at once (on the next turn of the event loop).
    void COMSendWait(const QByteArray& tx, int firstTimeoutMs, int secondTimeoutMs,
                     std::function<void(const QByteArray&)> done);

signals:
    void PageProgress(int page);   // 0..15
    void FontProgress(int offset); // 0..16384
    void Details(const QString& text);
    // The run's texts for the operator, exactly as they must be shown.
    void Message(const QString& text);
    void Finished(TFlashProgrammer::TResult result);

private:
    void ReadReply();
    void WaitOver();
    void EraseAnswered(const QByteArray& reply);
    void ProgramNext();
    void LineAnswered(const QByteArray& frame, const QByteArray& reply);
    void PageDone();
    void End(TResult result);

    const TSignMemoryImage& FMemory;
    QSerialPort FPort;
    QTimer FWait;
    bool FWaiting = false;
    QByteArray FReply;
    int FSecondTimeoutMs = 0;
    std::function<void(const QByteArray&)> FDone;

    bool FRunning = false;
    bool FCancel = false;
    int FPage = kFirstFontPage;
    int FOffset = 0;
    int FAttempt = 0;
};
