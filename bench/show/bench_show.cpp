// From the Right-arrow key event in show mode to the first byte at a loopback UDP peer, with a
// 100,000-line script loaded; then the same from an OSC "/line" datagram and a remote-control
// "LINE" frame arriving. The peer is a plain socket read by its own thread, so the time
// of arrival is taken the moment the kernel hands the datagram over.

#include "../BenchSession.h"
#include "app/MainForm.h"
#include "editor/ui/CaptionGrid.h"
#include "script/ScriptDocument.h"
#include "show/Session.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// steady_clock is monotonic and shared by both threads, so the peer's arrival stamp and the main
// thread's start stamp can be subtracted.
qint64 NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }
} // namespace

int main(int argc, char** argv) {
    // Runs without a display unless a platform was chosen explicitly.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    // dir holds the script, the output configuration and the session folders for this run, and is
    // removed when main returns.
    bench::IsolateUserFolders(dir);
    QApplication app(argc, argv);

    // The peer.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // Binding to port 0 on loopback makes the kernel choose the port. getsockname reads it back,
    // and it is written into the output configuration below.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    const int port = ntohs(addr.sin_port);
    std::atomic<qint64> arrived{0};
    std::atomic<bool> stop{false};
    // The receive timeout of 200 ms makes recv return regularly even when nothing arrives, so the
    // loop sees `stop` soon after it is set. Any non-empty datagram stamps `arrived`.
    std::thread peer([&] {
        char buf[2048];
        timeval tv{0, 200000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        while (!stop) {
            if (::recv(fd, buf, sizeof buf, 0) > 0) arrived = NowNs();
        }
    });

    // A 100,000-line script and one UDP output aimed at the peer.
    CaptionScript big;
    // The header row plus 100,000 rows of seven cells, matching the column count given to
    // ReplaceAll.
    std::vector<QStringList> rows{CaptionScript::FixedHeaders()};
    for (int i = 1; i <= 100000; ++i)
        rows.push_back({QString::number(i), QString::number(i), "Centre", "100", "35", QString(),
                        QStringLiteral("Caption line number %1 of the show").arg(i)});
    big.ReplaceAll(std::move(rows), 7);
    QStringList reopen(10);
    const QString script = dir.filePath(QStringLiteral("big.lvc"));
    TScriptDocument(big, reopen).SaveToFile(script);
    const QString otp = dir.filePath(QStringLiteral("outputs.otp"));
    {
        QFile f(otp);
        f.open(QIODevice::WriteOnly);
        // One UDP output aimed at the peer's port, in the configuration file format
        // LoadConfigAndBuild reads.
        f.write(QStringLiteral("UDP Port\r\n\t127.0.0.1:%1\r\n\tLanguage: Caption\r\n").arg(port).toLatin1());
    }

    const TSessionOptions options = bench::SessionOptions(dir);
    TSession session(options);
    session.StartLog();
    session.Outputs().LoadConfigAndBuild(otp);
    TMainForm form(session, script);
    form.resize(1085, 706);
    form.show();
    // Waits until show mode is on, all 100,000 lines are loaded and the output table has finished
    // building, so no setup work overlaps the first sample.
    while (!form.GoToShow1->isChecked() || session.Script().LineCount() != 100000 ||
           session.Outputs().Table().IsBuilding())
        app.processEvents(QEventLoop::AllEvents, 10);
    TCaptionGrid* grid = form.Grid();
    grid->setFocus();
    app.processEvents();

    std::vector<double> us;
    // A count given on the command line is raised to at least 10. The default is 150.
    const int samples = argc > 1 ? std::max(10, atoi(argv[1])) : 150;
    for (int i = 0; i < samples; ++i) {
        // Spreads the starting row over the script. For example, i = 2 gives row 1227, and the row
        // never exceeds 99000.
        session.Script().SetCurrentRow(1 + (i * 613) % 99000);
        // Past the repeat guard, with the window idle.
        const qint64 until = NowNs() + 110'000'000;
        while (NowNs() < until) app.processEvents(QEventLoop::AllEvents, 5);
        arrived = 0;
        const qint64 t0 = NowNs();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        // sendEvent delivers synchronously, so the grid handles the key press inside this call.
        QCoreApplication::sendEvent(grid, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(grid, &release);
        const qint64 deadline = NowNs() + 1'000'000'000;
        while (arrived == 0 && NowNs() < deadline) std::this_thread::yield();
        if (arrived != 0) us.push_back((arrived - t0) / 1000.0);
    }

    // OSC "/line <cue>" and remote "LINE <line>" arriving from another socket, to the first byte.
    const int osc = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in oscTo{};
    oscTo.sin_family = AF_INET;
    oscTo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Both senders aim at the ports the session's cue inputs actually listen on. The remote
    // connection is made once and reused for every frame.
    oscTo.sin_port = htons(session.CueInputs().OscNode().LocalPort());
    const int remote = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in remoteTo = oscTo;
    remoteTo.sin_port = htons(session.CueInputs().RemoteControl().LocalPort());
    ::connect(remote, reinterpret_cast<sockaddr*>(&remoteTo), sizeof remoteTo);
    std::vector<double> oscUs;
    std::vector<double> remoteUs;
    for (int i = 0; i < samples; ++i) {
        // A target spread across the script, for example 1613 for i = 1.
        const int cue = 1000 + (i * 613) % 98000;
        for (int kind = 0; kind < 2; ++kind) {
            const qint64 until = NowNs() + 110'000'000;
            while (NowNs() < until) app.processEvents(QEventLoop::AllEvents, 5);
            arrived = 0;
            const qint64 t0 = NowNs();
            if (kind == 0) {
                // "/line", ",i", the cue as a big-endian 32-bit integer.
                unsigned char datagram[16] = {'/', 'l', 'i', 'n', 'e', 0, 0, 0, ',', 'i', 0, 0,
                                              0, 0, (unsigned char)(cue >> 8), (unsigned char)cue};
                ::sendto(osc, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&oscTo), sizeof oscTo);
            } else {
                // The line number sent is cue + 1.
                const QByteArray frame = "\x02LINE" + QByteArray::number(cue + 1) + "\x04";
                ::send(remote, frame.constData(), size_t(frame.size()), 0);
            }
            const qint64 deadline = NowNs() + 1'000'000'000;
            while (arrived == 0 && NowNs() < deadline) app.processEvents(QEventLoop::AllEvents);
            if (arrived != 0) (kind == 0 ? oscUs : remoteUs).push_back((arrived - t0) / 1000.0);
        }
    }
    ::close(osc);
    ::close(remote);

    // The peer thread notices this within one 200 ms receive timeout.
    stop = true;
    peer.join();
    ::close(fd);
    // Reads ranks from the sorted samples. With 150 samples the median is index 75, p90 is index
    // 135, and max is the last.
    auto report = [](const char* what, std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        if (v.empty()) {
            std::printf("%s: no datagram arrived\n", what);
            return;
        }
        std::printf("%s, %zu samples:\n  median %.0f us, p90 %.0f us, max %.0f us (target: median <= 1000 us)\n",
                    what, v.size(), v[v.size() / 2], v[v.size() * 9 / 10], v.back());
    };
    report("Right arrow to first byte at a loopback UDP peer, 100000-line script", us);
    report("OSC /line arriving to first byte at the UDP peer", oscUs);
    report("Remote LINE frame arriving to first byte at the UDP peer", remoteUs);
    // Fails only when no key press produced a datagram.
    return us.empty() ? 1 : 0;
}
