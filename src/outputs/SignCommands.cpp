/*
 * Builds the raw sign command bytes (emergency lines, the serial test pattern, the RGB input
 * switch) and applies them. TSignCommands runs one serial test at a time on its own port, sends
 * the input switch over the output table, and puts emergency screens into the message queue. A
 * serial test ends in EndSerialTest, reached from the drain signal, the 5 s timer or a queued call
 * after a failed open.
 */
#include "outputs/SignCommands.h"

#include "outputs/MessageQueue.h"
#include "outputs/OutputConfig.h"
#include "outputs/OutputPortTable.h"
#include "outputs/SendData.h"
#include "render/SignCodes.h"
#include "render/SignFonts.h"
#include "render/SignMimic.h"
#include "script/CaptionScript.h"
#include "support/Cp1252.h"
#include "support/Log.h"

namespace SignCommands {

QByteArray EmergencyHead() {
    using namespace ::SignCodes;
    return Brightness(0) + Font(0) + Gap(8) + LinePitch(16, 8) + StartOfLine() + RollSpeed(64) + ItalicOff();
}

// The line is encoded to Windows-1252 before the italic codes are replaced, so the replacement
// works on the sign's bytes rather than on Unicode text.
QByteArray EmergencyMessage(const QString& line, int lineHeight) {
    return EmergencyHead() + ::SignCodes::ReplaceItalicCode(Cp1252::Encode(line), lineHeight) +
           ::SignCodes::EndOfLine();
}

QByteArray SerialTestPattern() {
    return QByteArray(1, ::SignCodes::VT) + "FATest" + QByteArray(42, '#') + ::SignCodes::EndOfLine();
}

QByteArray VideoInputCommand(bool videoIn) {
    return videoIn ? QByteArrayLiteral("SIH") : QByteArrayLiteral("SIL");
}

int SendToRgbSigns(TOutputPortTable& table, const QByteArray& command) {
    int sent = 0;
    for (int slot = 0; slot < TOutputPortTable::kSlots; ++slot) {
        TSendCOMTCPUDP* port = table.OutputPort(slot);
        // Empty slots and slots of any other kind are skipped. A matching slot counts as reached
        // once its send is handed over, whatever the transport then does with it.
        if (!port || port->FPortName != OutputKind::LumivantaRGB) continue;
        GuardedCall([&] { port->SendBytes(command); });
        ++sent;
    }
    return sent;
}

void CreateTestMessage(CaptionScript& script) {
    script.SetRowCount(64);
    const QString caption(20, QLatin1Char('W'));
    // Row 0 is left as it is. Brightness uses integer division: row 1 gives 1, row 32 gives 50,
    // row 63 gives 98.
    for (int r = 1; r <= 63; ++r) {
        script.SetCell(CaptionScript::ColBright, r, QString::number(r * 100 / 64));
        script.SetCell(CaptionScript::ColSpeed, r, QString::number(r));
        script.SetCell(CaptionScript::ColCue, r, QString::number(r));
        script.SetCell(CaptionScript::ColLine, r, QString::number(r));
        script.SetCell(CaptionScript::ColCaption, r, caption);
        script.SetCell(CaptionScript::ColJustification, r, QStringLiteral("Left"));
    }
    script.SetChanged(true);
}

} // namespace SignCommands

TSignCommands::TSignCommands(TMessageQueue& queue, TSignMimic& mimic, TOutputPortTable& table,
                             const TSignFonts& fonts, QObject* parent)
    : QObject(parent), FQueue(queue), FMimic(mimic), FTable(table), FFonts(fonts) {
    FComPort.setBaudRate(QSerialPort::Baud9600);
    FComPort.setDataBits(QSerialPort::Data8);
    FComPort.setParity(QSerialPort::NoParity);
    FComPort.setStopBits(QSerialPort::OneStop);
    FSerialTestTimer.setSingleShot(true);
    FSerialTestTimer.setInterval(kSerialTestDrainMs);
    // The timer and the drain signal can both end the test. Whichever comes first does it, and
    // EndSerialTest's running check makes the other do nothing.
    connect(&FSerialTestTimer, &QTimer::timeout, this, &TSignCommands::EndSerialTest);
    connect(&FComPort, &QSerialPort::bytesWritten, this, [this] {
        if (FSerialTestRunning && FComPort.bytesToWrite() == 0) EndSerialTest();
    });
}

bool TSignCommands::SendTest(const QString& portName) {
    LogFileAdd(QStringLiteral("SendTest"), portName);
    // A test still draining is ended first: one line, one test at a time.
    if (FSerialTestRunning) EndSerialTest();
    FComPort.close();
    FComPort.setPortName(portName);
    // Running is set before the open is tried, so the queued EndSerialTest of a failed open still
    // passes its guard and reports false.
    FSerialTestRunning = true;
    FSerialTestWritten = false;
    if (portName.isEmpty() || !FComPort.open(QIODevice::ReadWrite)) {
        LogFileAdd(QStringLiteral("SendTest"),
                   QStringLiteral("port did not open: ") + FComPort.errorString());
        // Finished on the next turn of the event loop, as a test that ran.
        QMetaObject::invokeMethod(this, &TSignCommands::EndSerialTest, Qt::QueuedConnection);
        return false;
    }
    const QByteArray pattern = SignCommands::SerialTestPattern();
    // True only when the port took all 50 bytes in one write.
    FSerialTestWritten = FComPort.write(pattern) == pattern.size();
    FSerialTestTimer.start();
    return true;
}

void TSignCommands::EndSerialTest() {
    if (!FSerialTestRunning) return;
    FSerialTestRunning = false;
    FSerialTestTimer.stop();
    FComPort.close();
    emit SerialTestFinished(FSerialTestWritten);
}

int TSignCommands::HDMIInput(bool videoIn) {
    return SignCommands::SendToRgbSigns(FTable, SignCommands::VideoInputCommand(videoIn));
}

int TSignCommands::SendScreen(int index) {
    if (index < 0 || index >= kEmergencyScreens) return 0;
    LogFileAdd(QStringLiteral("SendButtonClick"), QString::number(index));
    int sent = 0;
    // Each line becomes its own set, with every language slot holding the same bytes; an empty
    // screen sends nothing and returns 0.
    for (const QString& line : FScreens[size_t(index)]) {
        TOutputMessageSet set;
        set.fill(SignCommands::EmergencyMessage(line, FFonts.CurrentSignFont().Height));
        FQueue.ComPortAddToBuffer(set);
        ++sent;
    }
    return sent;
}

void TSignCommands::EmergencyTimerStep() {
    if (FQueue.Count() > 0 && FMimic.IsIdle()) FQueue.StartIdleMimic();
    FMimic.ShowTimerRollUp();
}

void TSignCommands::BuildSignMemory(const QDateTime& start) {
    FSignMemory.Build(FFonts, start);
}
