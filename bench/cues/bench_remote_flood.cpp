// What a hostile peer on the show network can make the remote-control server hold. The program's
// core (the session, in show mode, every cue input on loopback) runs here; an attacker process
// (this program with --attack) opens many clients at once, floods frames on every one without
// ever reading an ACK, and replaces each connection the server closes. Printed: the resident
// memory (VmRSS) of the program before, at its peak during, and after the attack; connections
// closed at once; clients cut off for unread replies; frames acknowledged. (The attacker's byte
// count is what its kernel took, much of it into connections the server closes unread.)
//
// Usage: bench_remote_flood [clients, default 500] [seconds, default 10]
#include "../BenchSession.h"
#include "show/Session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

qint64 RssKiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The attacker: Clients connections, then frames without end on each until Seconds pass.
int Attack(quint16 port, int clients, int seconds) {
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
    auto connectOne = [port]() {
        // Not waiting for the connection: a full accept queue must not stall the flood.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return -1;
        const int small = 2048;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
            ::close(fd);
            return -1;
        }
        return fd;
    };
    std::vector<int> fds;
    for (int i = 0; i < clients; ++i)
        if (const int fd = connectOne(); fd >= 0) fds.push_back(fd);
    QByteArray burst;
    for (int i = 0; i < 1000; ++i)
        burst += QByteArray("\x02JUMP\x04");
    qint64 sent = 0;
    qint64 reconnects = 0;
    QElapsedTimer t;
    t.start();
    // A closed connection is replaced at once, so the pressure lasts the whole time.
    while (t.elapsed() < seconds * 1000LL) {
        for (int& fd : fds) {
            const ssize_t n =
                ::send(fd, burst.constData(), size_t(burst.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) sent += n;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                ::close(fd);
                fd = connectOne();
                ++reconnects;
                if (fd < 0) return 1;
            }
        }
        ::usleep(1000);
    }
    for (const int fd : fds)
        ::close(fd);
    std::printf("attacker: %zu connections held at a time, %lld reconnections after a close, %lld bytes of "
                "frames sent (%lld frames)\n",
                fds.size(), reconnects, sent, sent / 6);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 5 && args[1] == QLatin1String("--attack"))
        return Attack(quint16(args[2].toUInt()), args[3].toInt(), args[4].toInt());
    const int clients = args.size() > 1 ? args[1].toInt() : 500;
    const int seconds = args.size() > 2 ? args[2].toInt() : 10;

    QTemporaryDir dir;
    const TSessionOptions options = bench::SessionOptions(dir);
    TSession session(options);
    session.StartLog();
    session.CueInputs().Start();
    session.EnterShowMode();
    TRemoteControlServer& server = session.CueInputs().RemoteControl();
    if (!server.IsListening()) {
        std::fprintf(stderr, "the remote-control server did not open\n");
        return 1;
    }
    // Settle, then the figure before.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        app.processEvents(QEventLoop::AllEvents, 50);
    const qint64 before = RssKiB();
    qint64 peak = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, RssKiB()); });
    sampler.start(50);

    QProcess attacker;
    attacker.setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(&attacker, &QProcess::finished, &app,
                     [&] { QTimer::singleShot(500, &app, &QCoreApplication::quit); });
    attacker.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--attack"), QString::number(server.LocalPort()), QString::number(clients),
                    QString::number(seconds)});
    app.exec();
    sampler.stop();
    const qint64 after = RssKiB();
    std::printf("clients attempted: %d, attack seconds: %d\n", clients, seconds);
    std::printf("connections closed at once (limit %d clients): %lld\n", TRemoteControlServer::kMaxClients,
                server.ConnectionsRefused());
    std::printf("clients cut off for unread replies (limit %lld bytes): %lld\n",
                TRemoteControlServer::kMaxUnsentReplies, server.ClientsCutOffForUnreadReplies());
    std::printf("frames acknowledged: %lld, bytes read: %lld, clients left: %d\n", server.AcksSent(),
                server.BytesReceived(), server.ClientCount());
    std::printf("VmRSS before: %lld KiB, peak during: %lld KiB, after: %lld KiB\n", before, peak, after);
    return 0;
}
