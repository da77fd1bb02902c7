#pragma once
// The direct sign commands of the Communications menu and the emergency screens, without
// widgets:
//  - the serial test pattern on the main serial sign line (ComPort, 9600 8N1): VT "FATest",
//    42 "#" and CR, then the line is closed once it has drained or 5 s have passed;
//  - the RGB signs' video input switch: "SIH" (video in) and "SIL" (back to text) to every
//    "TCP Lumivanta RGB" output;
//  - the generated test script (63 lines of 20 "W" with rising brightness and speed);
//  - the six emergency screens: their text (kept for the whole run) and sending one of them,
//    each line as an emergency message in all 26 languages through ComPortAddToBuffer, so it
//    reaches the mimic and every output;
//  - the roll-up step the emergency dialog's timer runs while it is open;
//  - the sign memory image (the font pages the font update writes), built once at start-up.
//
// Nothing here waits: the serial test finishes on the port's own events and a timer.

#include "outputs/EmergencyFile.h"
#include "outputs/OutputMessageSet.h"
#include "outputs/SignMemory.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QTimer>

class CaptionScript;
class TMessageQueue;
class TOutputPortTable;
class TSignFonts;
class TSignMimic;

namespace SignCommands {
// VT "B" "A", VT "F" "A", VT "G" "I", VT "L" "X", TAB, VT "R" "A", VT "I" "0": full brightness,
// font 0, gap 8, pitch 24, fastest roll, italic off.
QByteArray EmergencyHead();
// One emergency screen line: the head, the italic-converted line (Windows-1252) and CR.
// LineHeight is the current sign font's (the italic slant's room).
QByteArray EmergencyMessage(const QString& line, int lineHeight);
// The serial test: VT "FATest", 42 "#", CR (50 bytes).
QByteArray SerialTestPattern();
// The RGB signs' input switch: "SIH" for the video input, "SIL" for text.
QByteArray VideoInputCommand(bool videoIn);
// Sends Command unchanged to every "TCP Lumivanta RGB" slot of the table; the number reached.
int SendToRgbSigns(TOutputPortTable& table, const QByteArray& command);
// The test script: 64 rows; line r (1..63) gets Line r, CUE r, Justification "Left", Bright
// r * 100 / 64, Speed r and 20 "W" as its caption. Other cells keep their text; the script is
// marked changed.
void CreateTestMessage(CaptionScript& script);
} // namespace SignCommands

class TSignCommands : public QObject {
    Q_OBJECT
public:
    static constexpr int kSerialTestDrainMs = 5000;

    TSignCommands(TMessageQueue& queue, TSignMimic& mimic, TOutputPortTable& table, const TSignFonts& fonts,
                  QObject* parent = nullptr);

    // The main serial sign line (9600 baud, 8 data bits, no parity, 1 stop bit).
    QSerialPort& ComPort() { return FComPort; }

    // "Send Test": opens ComPort on PortName and writes the test pattern; the line closes when
    // it has drained or after 5 s. False (and nothing written) when the port does not open;
    // SerialTestFinished follows in either case.
    bool SendTest(const QString& portName);
    bool SerialTestRunning() const { return FSerialTestRunning; }

    // "HDMIInput": the switch message to every RGB sign; the number of signs reached.
    int HDMIInput(bool videoIn);

    // The emergency screens' text, one list of lines per screen.
    TEmergencyScreens& Screens() { return FScreens; }
    // Sends screen Index (0..5): one message set per line. Returns the number of sets sent.
    int SendScreen(int index);
    // The emergency dialog's timer (every 10 ms while it is open): a waiting message set starts
    // an idle mimic at once, then every roll step that is due is done (the same roll-up the show
    // timer does; nothing waits here).
    void EmergencyTimerStep();

    // The font pages, built once at start-up from the loaded fonts.
    TSignMemoryImage& SignMemory() { return FSignMemory; }
    void BuildSignMemory(const QDateTime& start);

signals:
    void SerialTestFinished(bool written);

private:
    void EndSerialTest();

    TMessageQueue& FQueue;
    TSignMimic& FMimic;
    TOutputPortTable& FTable;
    const TSignFonts& FFonts;
    QSerialPort FComPort;
    QTimer FSerialTestTimer;
    bool FSerialTestRunning = false;
    bool FSerialTestWritten = false;
    TEmergencyScreens FScreens;
    TSignMemoryImage FSignMemory;
};
