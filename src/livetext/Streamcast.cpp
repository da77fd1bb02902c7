/*
 * Polls an HTTP service for new caption text and types it into the relay target. The poll timer
 * drives PollTimerTimer, which sends a GET only when no reply is outstanding and no received text
 * waits to be typed. ReplyFinished checks status and size, parses the JSON, advances FLastPosition
 * and appends the decoded text to FPending. TypePending types one slice per event-loop pass,
 * rescheduling itself through FTypeTimer. A bad address, HTTP error, oversize reply or expired
 * deadline goes through RequestFailed, which stops everything and posts a message.
 */
#include "livetext/Streamcast.h"

#include "support/Log.h"
#include "support/PercentDecode.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>

#include <cmath>
#include <limits>

TStreamCast::TStreamCast(QObject* parent) : QObject(parent), FNetwork(new QNetworkAccessManager(this)) {
    // Polling uses the minimum interval until PollingIntervalSpinEditChange sets another.
    FPollTimer.setInterval(kMinInterval);
    connect(&FPollTimer, &QTimer::timeout, this, &TStreamCast::PollTimerTimer);
    FTypeTimer.setSingleShot(true);
    FTypeTimer.setInterval(0);
    connect(&FTypeTimer, &QTimer::timeout, this, &TStreamCast::TypePending);
    // The deadline covers a request that neither finishes nor fails; it is started per request and
    // stopped when the reply finishes or is aborted.
    FDeadline.setSingleShot(true);
    connect(&FDeadline, &QTimer::timeout, this, [this] {
        LogFileAdd(QStringLiteral("PollTimerTimer"), QStringLiteral("no complete reply in time"));
        RequestFailed();
    });
}

TStreamCast::~TStreamCast() {
    // The reply's signals are cut before it is aborted, so nothing calls back into the object
    // being destroyed.
    AbortRequest();
}

QUrl TStreamCast::ReturnStreamCastURL(const QString& serviceUrl, const QString& event, int position,
                                      const QString& language) {
    // Anything not http or https, or without a host, yields an empty QUrl, which PollTimerTimer
    // treats as a failure.
    QUrl url(serviceUrl.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
        url.host().isEmpty())
        return {};
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/text-data.ashx"), QUrl::StrictMode);
    // Each value is encoded before the query is assembled, so event "a&b" is sent as "a%26b";
    // position -1 is sent as "last=-1".
    const QByteArray query = "event=" + QUrl::toPercentEncoding(event) + "&last=" + QByteArray::number(position) +
                             "&language=" + QUrl::toPercentEncoding(language);
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    url.setFragment(QString());
    return url;
}

TStreamCastReply TStreamCast::ParseReply(const QByteArray& reply) {
    TStreamCastReply r;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(reply, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return r;
    r.Parsed = true;
    const QJsonObject root = doc.object();
    // The position is a number, sometimes sent as text.
    const QJsonValue position = root.value(QStringLiteral("lastPosition"));
    // Only a whole number in int range counts: 12.0 gives 12, while 12.5 or 1e12 leave HasPosition
    // false.
    if (position.isDouble()) {
        const double d = position.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && d >= std::numeric_limits<int>::min() &&
            d <= std::numeric_limits<int>::max()) {
            r.LastPosition = int(d);
            r.HasPosition = true;
        }
    } else if (position.isString()) {
        // " 42 " is trimmed and read as 42; "42x" fails and leaves no position.
        bool ok = false;
        const int i = position.toString().trimmed().toInt(&ok);
        if (ok) {
            r.LastPosition = i;
            r.HasPosition = true;
        }
    }
    const QJsonValue items = root.value(QStringLiteral("i"));
    if (items.isArray() && !items.toArray().isEmpty()) {
        // A non-object first item or a non-string "d" leaves Text empty, while Parsed and the
        // position still stand.
        const QJsonValue text = items.toArray().first().toObject().value(QStringLiteral("d"));
        if (text.isString()) r.Text = text.toString();
    }
    return r;
}

QString TStreamCast::TypedText(const QString& encoded) {
    QString decoded = PercentDecode::Utf8(encoded.toUtf8());
    // LF is turned into CR so a line end reaches the box as CR; a decoded "Hi\nthere\t" is typed
    // as "Hi\rthere".
    decoded.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    QString typed;
    typed.reserve(decoded.size());
    for (const QChar c : std::as_const(decoded))
        if (c == QChar(0x08) || c == QChar(0x0D) || c.unicode() >= 0x20) typed.append(c);
    return typed;
}

void TStreamCast::SetButtons(bool playEnabled) {
    // Emits only on a real change, so repeated ticks do not signal again.
    if (FPlayEnabled == playEnabled) return;
    FPlayEnabled = playEnabled;
    emit buttonsChanged();
}

void TStreamCast::PlayBitBtnClick() {
    LogFileAdd(QStringLiteral("PlayBitBtnClick"), FEvent);
    // With no show-mode callback set, Play is allowed.
    if (FIsShowMode && !FIsShowMode()) {
        emit message(EnterShowModeMessage());
        return;
    }
    AbortRequest();
    FTypeTimer.stop();
    // Queued text and any outstanding request from an earlier run are dropped, and the first
    // request sends last=-1.
    FLastPosition = -1;
    FPending.clear();
    // The first request goes out one interval after Play, not at once.
    FPollTimer.start();
}

void TStreamCast::StopBitBtnClick() {
    LogFileAdd(QStringLiteral("StopBitBtnClick"));
    FPollTimer.stop();
    AbortRequest();
    FTypeTimer.stop();
    SetButtons(true);
}

void TStreamCast::PollingIntervalSpinEditChange(int ms) {
    // Out-of-range values are clamped: 100 becomes 500 and 60000 becomes 10000.
    FPollTimer.setInterval(std::clamp(ms, kMinInterval, kMaxInterval));
}

void TStreamCast::PollTimerTimer() {
    // Outside show mode a tick does nothing, yet the timer keeps running.
    if (FIsShowMode && !FIsShowMode()) return;
    // The buttons switch to Stop on the first tick in show mode, not at Play.
    SetButtons(false);
    // One request at a time, and none while received text is still being typed: the service
    // keeps what comes after the last position, so nothing is lost by waiting.
    if (FReply || !FPending.isEmpty()) return;
    const QUrl url = ReturnStreamCastURL(FServiceUrl, FEvent.trimmed(), FLastPosition, FLanguage.trimmed());
    if (!url.isValid() || url.isEmpty()) {
        LogFileAdd(QStringLiteral("ReturnStreamCastURL"), QStringLiteral("no usable service address: ") + FServiceUrl);
        RequestFailed();
        return;
    }
    QNetworkRequest request(url);
    // The reply must come from the configured service itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    ++FRequestCount;
    FBody.clear();
    QNetworkReply* reply = FNetwork->get(request);
    FReply = reply;
    reply->setReadBufferSize(64 * 1024);
    // Comparing with FReply makes signals from a reply that was replaced or aborted do nothing.
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply != FReply) return;
        // At most one byte past the limit is read: with the 256 KiB default and 200 KiB held, up
        // to 56 KiB + 1 are read, and going over proves the reply too large without buffering all
        // of it.
        FBody += reply->read(FMaxReplyBytes + 1 - FBody.size());
        if (FBody.size() > FMaxReplyBytes) {
            LogFileAdd(QStringLiteral("GetURLAsString"), QStringLiteral("reply too large"));
            RequestFailed();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { ReplyFinished(reply); });
    FDeadline.start(FRequestTimeoutMs);
}

void TStreamCast::ReplyFinished(QNetworkReply* reply) {
    // deleteLater is scheduled before the stale check, so a replaced reply is still freed.
    reply->deleteLater();
    if (reply != FReply) return;
    FDeadline.stop();
    FReply = nullptr;
    // A missing status converts to 0, which fails the 2xx check.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        LogFileAdd(QStringLiteral("GetURLAsString"), reply->errorString());
        RequestFailed();
        return;
    }
    // Bytes that readyRead has not taken are read here under the same limit.
    FBody += reply->read(FMaxReplyBytes + 1 - FBody.size());
    if (FBody.size() > FMaxReplyBytes) {
        RequestFailed();
        return;
    }
    ++FReplyCount;
    const TStreamCastReply parsed = ParseReply(FBody);
    FBody.clear();
    // A reply without a usable position changes nothing and polling goes on; only request failures
    // stop it.
    if (parsed.Parsed && parsed.HasPosition) {
        FLastPosition = parsed.LastPosition;
        FPending += TypedText(parsed.Text);
        // The caret goes to the end so new text is appended, not inserted.
        if (FTarget.MoveCaretToEnd) FTarget.MoveCaretToEnd();
        // Typing starts at once; no new request is sent until FPending is empty.
        TypePending();
    } else {
        LogFileAdd(QStringLiteral("PollTimerTimer"), QStringLiteral("reply not understood"));
    }
    emit replyHandled();
}

void TStreamCast::RequestFailed() {
    // Stopping also aborts the request and re-enables Play, so one failure ends polling.
    StopBitBtnClick();
    emit message(CheckParametersMessage());
}

void TStreamCast::AbortRequest() {
    FDeadline.stop();
    FBody.clear();
    // FReply is cleared and the reply's signals to this object are cut before abort, so the abort
    // cannot reach ReplyFinished or the readyRead handler.
    if (QNetworkReply* reply = FReply) {
        FReply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void TStreamCast::TypePending() {
    if (FPending.isEmpty()) return;
    // The window's show-mode letter keys must not see relayed characters.
    if (FTarget.SetKeyPreview) FTarget.SetKeyPreview(false);
    const auto previewOn = qScopeGuard([this] {
        if (FTarget.SetKeyPreview) FTarget.SetKeyPreview(true);
    });
    // Example: 450 pending characters are typed as 200, 200 and 50 over three passes.
    const qsizetype n = std::min<qsizetype>(FPending.size(), kTypeSlice);
    const QString slice = FPending.left(n);
    FPending.remove(0, n);
    // The timer is started only while text remains, so the chain ends once FPending is empty.
    if (!FPending.isEmpty()) FTypeTimer.start();
    for (const QChar c : slice)
        if (FTarget.TypeCharacter) FTarget.TypeCharacter(c);
}
