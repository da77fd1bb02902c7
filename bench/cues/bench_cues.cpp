// Cue input figures, on loopback:
//  1. Latency from a datagram or TCP frame leaving a sender to the call on the cue target
//     (ShowCueByNumber for ArtDmx and OSC "/line", GridRightArrowPress for a remote "LINE").
//     What the show engine does after that call is not part of this figure.
//  2. CPU time of the Art-Net listener under 16 universes x 44 frames per second, one of them ours,
//     with the sender in a separate process.
// Usage: bench_cues [seconds for the CPU run, default 10]
#include "cues/ArtNetNode.h"
#include "cues/CueTarget.h"
#include "cues/DmxControl.h"
#include "cues/OscNode.h"
#include "cues/RemoteControl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// One monotonic clock serves both ends of a sample: a sender lambda reads it before sending and
// the target reads it when called, so the difference is the latency. main starts it before
// anything else.
QElapsedTimer gClock;

// This cue target only times calls. ShowCueByNumber and GridRightArrowPress record the moment and
// count the call, the other inputs do nothing, and it reports show mode with three rows.
class TTimingTarget : public TCueTarget {
public:
    // Time of the most recent call on gClock in nanoseconds, or -1 before the first one.
    qint64 LastCallNs = -1;
    // Measure waits for this count to change, which is how it knows a message has got through.
    qint64 Calls = 0;
    bool IsShowMode() const override { return true; }
    void ShowCueByNumber(int, int, int, bool) override { Hit(); }
    int RowCount() const override { return 3; }
    QString LineCell(int row) const override { return QString::number(row); }
    QString CueCell(int row) const override { return QString::number(row); }
    void SelectRow(int) override {}
    void GridRightArrowPress() override { Hit(); }
    void MainWindowKeyPress(Qt::Key, Qt::KeyboardModifiers) override {}
    void QuickTextSend(const QString&) override {}
    void ClearDisplayClick() override {}
    void LoadScriptFile(const QString&) override {}

private:
    void Hit() {
        LastCallNs = gClock.nsecsElapsed();
        ++Calls;
    }
};

// Builds one ArtDmx datagram from a fixed header, the universe byte, a zero byte and the channel
// count high byte first. Then comes the channel data, whose first two bytes carry the cue high
// byte first. Cue 300 with 512 channels gives count bytes 2, 0 and data bytes 1, 44.
QByteArray ArtDmx(quint8 universe, quint16 cue, int channels = 512) {
    QByteArray p("Art-Net\0", 8);
    p += QByteArray::fromHex("0050000e0000");
    p += char(universe);
    p += char(0);
    p += char(channels >> 8);
    p += char(channels & 0xFF);
    QByteArray d(channels, '\0');
    d[0] = char(cue >> 8);
    d[1] = char(cue & 0xFF);
    return p + d;
}

// A fixed block is followed by the cue as a big-endian 32-bit integer, so cue 258 ends in bytes 0,
// 0, 1, 2.
QByteArray OscLine(int cue) {
    QByteArray p = QByteArray::fromHex("2f6c696e650000002c690000");
    p += char((cue >> 24) & 0xFF);
    p += char((cue >> 16) & 0xFF);
    p += char((cue >> 8) & 0xFF);
    p += char(cue & 0xFF);
    return p;
}

struct TStats {
    double Median = 0, P99 = 0, Max = 0;
};

// Sorts its own copy and converts nanoseconds to microseconds. With 2000 samples the median is
// index 1000 and p99 is index 1980. The vector must not be empty.
TStats Stats(std::vector<qint64> ns) {
    std::sort(ns.begin(), ns.end());
    TStats s;
    s.Median = ns[ns.size() / 2] / 1000.0;
    s.P99 = ns[ns.size() * 99 / 100] / 1000.0;
    s.Max = ns.back() / 1000.0;
    return s;
}

// Sends with Send, then runs the event loop until the target has been called.
template <typename Fn> TStats Measure(TTimingTarget& target, int n, Fn send) {
    std::vector<qint64> samples;
    samples.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        // The call count from before the send tells a new call from an earlier one. t0 is taken
        // before sending, so the figure includes the socket and the event loop.
        const qint64 calls = target.Calls;
        const qint64 t0 = gClock.nsecsElapsed();
        send(i);
        // WaitForMoreEvents sleeps until something arrives instead of spinning, so the receiving
        // side does not compete with a busy loop.
        while (target.Calls == calls)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        samples.push_back(target.LastCallNs - t0);
    }
    return Stats(samples);
}

double CpuSeconds() {
    timespec ts{};
    // This is CPU time of this process only, so the sender child's work stays out of the figure.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The child: 16 universes at 44 frames per second to 127.0.0.1:Port for Seconds.
int RunSender(quint16 port, int seconds) {
    QUdpSocket s;
    QTimer tick;
    int frame = 0;
    // Frames per universe in all: 10 seconds gives 440. 1 + frame / 44 keeps the cue at 1 for
    // frames 0 to 43 and at 2 for frames 44 to 87, so the cue changes once a second.
    const int frames = seconds * 44;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // Catch up to the schedule so the rate stays at 44 per second.
        while (frame < frames && clock.elapsed() >= qint64(frame) * 1000 / 44) {
            for (int u = 0; u < 16; ++u)
                s.writeDatagram(ArtDmx(quint8(u), quint16(1 + frame / 44)), QHostAddress::LocalHost, port);
            ++frame;
        }
        if (frame >= frames) QCoreApplication::quit();
    });
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(5);
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    gClock.start();
    const QStringList args = app.arguments();
    // In child mode the program runs itself as the sender with --send, the port and the seconds.
    if (args.size() >= 4 && args[1] == QLatin1String("--send"))
        return RunSender(quint16(args[2].toUInt()), args[3].toInt());
    // A missing argument gives 10 seconds. Anything that parses below 1, including text that is
    // not a number, becomes 1.
    const int cpuSeconds = args.size() >= 2 ? qMax(1, args[1].toInt()) : 10;

    TTimingTarget target;
    TDmxControl dmx(target);
    dmx.DMXSelectorClick(TDmxControl::SelectorArtNet);
    TArtNetNode artnet(dmx, QHostAddress::LocalHost, 0, QHostAddress::LocalHost, 9);
    TOscNode osc(target, dmx, QHostAddress::LocalHost, 0);
    TRemoteControlServer remote(target, QHostAddress::LocalHost, 0);
    // Each node reports its actual port through LocalPort(), and the senders below address that
    // port.
    if (!artnet.Open() || !osc.Open() || !remote.Open()) {
        std::fprintf(stderr, "cannot open the loopback ports\n");
        return 1;
    }
    constexpr int kSamples = 2000;
    std::printf("Latency, sender to cue target call, %d samples each (microseconds):\n", kSamples);

    QUdpSocket udp;
    const TStats a = Measure(target, kSamples, [&](int i) {
        // The cues here run from 1 to 2000, so each datagram carries a different cue from the one
        // before it.
        udp.writeDatagram(ArtDmx(0, quint16(1 + i % 60000)), QHostAddress::LocalHost, artnet.LocalPort());
    });
    std::printf("  ArtDmx cue change -> ShowCueByNumber   median %7.1f  p99 %7.1f  max %8.1f\n", a.Median,
                a.P99, a.Max);

    const TStats o = Measure(target, kSamples, [&](int i) {
        udp.writeDatagram(OscLine(i + 1), QHostAddress::LocalHost, osc.LocalPort());
    });
    std::printf("  OSC /line         -> ShowCueByNumber   median %7.1f  p99 %7.1f  max %8.1f\n", o.Median,
                o.P99, o.Max);

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, remote.LocalPort());
    if (!client.waitForConnected(5000)) return 1;
    const TStats r = Measure(target, kSamples, [&](int i) {
        // Alternates between two frames. The replies are read and thrown away so they do not pile
        // up in the client's receive buffer.
        client.write(i % 2 ? "\x02LINE1\x04" : "\x02LINE2\x04");
        client.flush();
        client.readAll(); // ACKs
    });
    std::printf("  remote LINE       -> GridRightArrowPress median %7.1f  p99 %7.1f  max %8.1f\n", r.Median,
                r.P99, r.Max);

    // CPU under 16 universes x 44 fps, universe 0 ours.
    qint64 datagrams = 0;
    // Each ActivityChanged emission counts as one handled datagram. The total is set against the
    // 16 x 44 x seconds datagrams the sender sends, for example 7040 for 10 seconds.
    QObject::connect(&dmx, &TDmxControl::ActivityChanged, [&] { ++datagrams; });
    const qint64 callsBefore = target.Calls;
    QProcess sender;
    QObject::connect(&sender, &QProcess::finished, &app,
                     [&] { QTimer::singleShot(200, &app, &QCoreApplication::quit); });
    sender.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--send"), QString::number(artnet.LocalPort()), QString::number(cpuSeconds)});
    if (!sender.waitForStarted(5000)) return 1;
    // CPU time and wall time are both taken after the child has started, so the ratio covers the
    // load run only.
    const double cpu0 = CpuSeconds();
    const qint64 wall0 = gClock.nsecsElapsed();
    app.exec();
    const double cpu = CpuSeconds() - cpu0;
    const double wall = double(gClock.nsecsElapsed() - wall0) / 1e9;
    std::printf("Art-Net load: 16 universes x 44 fps for %d s, universe 0 ours\n", cpuSeconds);
    std::printf("  datagrams handled %lld (expected %d), ShowCueByNumber calls %lld\n", (long long)datagrams,
                16 * 44 * cpuSeconds, (long long)(target.Calls - callsBefore));
    std::printf("  listener CPU %.3f s over %.2f s wall = %.2f %% of one core\n", cpu, wall,
                100.0 * cpu / wall);
    return 0;
}
