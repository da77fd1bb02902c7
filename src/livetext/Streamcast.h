#pragma once
// The streaming-text relay: polls a web streaming-text service for an event's new text and
// types it into the quick-text box, from where it reaches the signs as lines fill.
//
// Each tick of the poll timer sends one GET of
//   <service>/text-data.ashx?event=<event>&last=<position>&language=<language>
// and reads a JSON reply {"lastPosition": n, "i": [{"d": "<percent-encoded text>"}, ...]}.
// Requests never block the window: one is in flight at a time, a reply is bounded in size and
// time, and received text is typed a slice at a time from the event loop.

#include "livetext/RelayTarget.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

struct TStreamCastReply {
    bool Parsed = false;      // the reply was a JSON object
    bool HasPosition = false; // it carried a usable "lastPosition"
    int LastPosition = -1;
    QString Text; // "i"[0]."d", still percent-encoded; empty when missing
};

class TStreamCast : public QObject {
    Q_OBJECT
public:
    static QString EnterShowModeMessage() { return QStringLiteral("Please enter show mode."); }
    static QString CheckParametersMessage() { return QStringLiteral("Please check event parameters and retry."); }
    static constexpr int kMinInterval = 500;
    static constexpr int kMaxInterval = 10000;
    // A reply larger than this is refused (a service sends a few lines per poll).
    static constexpr qint64 kDefaultMaxReplyBytes = 256 * 1024;
    // A request that has not finished in this time has failed.
    static constexpr int kDefaultRequestTimeoutMs = 10000;
    // Characters typed per pass of the event loop.
    static constexpr int kTypeSlice = 200;

    explicit TStreamCast(QObject* parent = nullptr);
    ~TStreamCast() override;

    void SetIsShowMode(std::function<bool()> isShowMode) { FIsShowMode = std::move(isShowMode); }
    void SetTarget(TRelayTarget target) { FTarget = std::move(target); }
    // The service's address, for example "http://captions.example.org"; the path and query are
    // added to it.
    void SetServiceUrl(const QString& url) { FServiceUrl = url; }
    QString ServiceUrl() const { return FServiceUrl; }
    void SetEvent(const QString& event) { FEvent = event; }
    void SetLanguage(const QString& language) { FLanguage = language; }
    void SetMaxReplyBytes(qint64 bytes) { FMaxReplyBytes = bytes; }
    void SetRequestTimeout(int ms) { FRequestTimeoutMs = ms; }

    // The request for Event, Position and Language: each value is trimmed by the caller and
    // percent-encoded here as a query value, so that no character of it (such as "&" or "#")
    // can change the request's other fields.
    static QUrl ReturnStreamCastURL(const QString& serviceUrl, const QString& event, int position,
                                    const QString& language);
    static TStreamCastReply ParseReply(const QByteArray& reply);
    // The item text as it is typed: percent-decoded (UTF-8), every LF made a CR, and only
    // backspace, CR and characters from 0x20 upwards kept.
    static QString TypedText(const QString& encoded);

    // "Play": refused outside show mode (message); otherwise polling starts from position -1.
    void PlayBitBtnClick();
    // "Stop": polling, the request in flight and the typing stop.
    void StopBitBtnClick();
    void PollingIntervalSpinEditChange(int ms);
    // One tick of the poll timer.
    void PollTimerTimer();

    bool Polling() const { return FPollTimer.isActive(); }
    bool PlayEnabled() const { return FPlayEnabled; }
    bool StopEnabled() const { return !FPlayEnabled; }
    int LastPosition() const { return FLastPosition; }
    QString PendingText() const { return FPending; }
    bool RequestInFlight() const { return FReply != nullptr; }
    int PollInterval() const { return FPollTimer.interval(); }
    int RequestCount() const { return FRequestCount; }
    int ReplyCount() const { return FReplyCount; }

signals:
    // A message for the operator ("Please enter show mode.", "Please check event parameters and retry.").
    void message(const QString& text);
    void buttonsChanged();
    // A reply was handled (parsed or not); for the status line and tests.
    void replyHandled();

private:
    void SetButtons(bool playEnabled);
    void ReplyFinished(QNetworkReply* reply);
    void RequestFailed();
    void AbortRequest();
    void TypePending();

    QNetworkAccessManager* FNetwork;
    QTimer FPollTimer;
    QTimer FTypeTimer;
    QTimer FDeadline;
    QPointer<QNetworkReply> FReply;
    QByteArray FBody;
    std::function<bool()> FIsShowMode;
    TRelayTarget FTarget;
    QString FServiceUrl;
    QString FEvent = QStringLiteral("IHaveADream");
    QString FLanguage = QStringLiteral("en");
    qint64 FMaxReplyBytes = kDefaultMaxReplyBytes;
    int FRequestTimeoutMs = kDefaultRequestTimeoutMs;
    int FLastPosition = -1;
    QString FPending;
    bool FPlayEnabled = true;
    int FRequestCount = 0;
    int FReplyCount = 0;
};
