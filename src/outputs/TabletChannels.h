#pragma once
// The tablets' side channels, running in show mode only:
//  - TabletTimerTimer (every 250 ms) sends each tablet slot's last datagram again, with the same
//    random suffix, so a tablet that missed it catches up and can tell a repeat from a new line;
//  - TimerLanguageTimer (every second) sends the language list (the script's Caption and language
//    column headers separated by 0xA6, then CR) to UDP port 10010 of each tablet slot's address.
// Start (entering show mode) sets the language sockets up afresh (BroadCastLanguageSetup);
// Stop (entering edit mode) stops the timers and closes them. A rebuilt table closes them too.

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>

class QUdpSocket;
class TOutputPortTable;

class TTabletChannels : public QObject {
    Q_OBJECT
public:
    static constexpr int kTabletRepeatMs = 250;
    static constexpr int kLanguageListMs = 1000;
    static constexpr quint16 kLanguagePort = 10010;

    // Headers gives the Caption column's header and the language columns' headers in order.
    TTabletChannels(TOutputPortTable& table, std::function<QStringList()> headers, QObject* parent = nullptr);
    ~TTabletChannels() override;

    void Start();
    void Stop();
    bool IsRunning() const { return FTabletTimer.isActive(); }

    void BroadCastLanguageSetup();
    void TabletTimerTimer();
    void TimerLanguageTimer();
    // Closes every language socket (errors ignored).
    void CloseLanguageSockets();
    bool HasLanguageSocket(int slot) const { return FLanguageSockets[size_t(slot)] != nullptr; }

private:
    TOutputPortTable& FTable;
    std::function<QStringList()> FHeaders;
    std::array<QUdpSocket*, 256> FLanguageSockets{};
    QTimer FTabletTimer;
    QTimer FLanguageTimer;
};
