/*
 * Checks an HTTPS server for a newer update and downloads it. UpdateAvailable sends a HEAD request
 * and reports through checkFinished whether the file's Last-Modified day is after the local build
 * date. DownloadUpdate fetches the published SHA-256 checksum, then streams the update into a
 * QSaveFile while hashing it, and commits the file only when the digests agree, reporting through
 * downloadFinished. FReply is the single request in flight: new calls are ignored while it is set,
 * and every handler drops a reply that is no longer FReply.
 */
#include "support/Updates.h"

#include "support/Log.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

#include <cctype>

namespace {
// These error class names are passed with the finished signals as their second argument.
const QString kUpdateError = QStringLiteral("EUpdateCheck");
const QString kNetworkError = QStringLiteral("ENetworkError");
const QString kFileError = QStringLiteral("EInOutError");

QString HttpError(QNetworkReply* reply) {
    if (reply->error() != QNetworkReply::NoError) return reply->errorString();
    // Redirects are not followed, so a 3xx answer also ends here as text like "HTTP 301 Moved
    // Permanently"; a missing status reads as 0 and fails too.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 200 && status <= 299) return {};
    return QStringLiteral("HTTP %1 %2")
        .arg(status)
        .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
}
} // namespace

// The network manager is parented to this object and is destroyed with it.
TUpdateCheck::TUpdateCheck(QObject* parent) : QObject(parent), FNetwork(new QNetworkAccessManager(this)) {}

TUpdateCheck::~TUpdateCheck() {
    Cancel();
}

QUrl TUpdateCheck::UpdateFileUrl(const QString& server) {
    QUrl url(server.trimmed(), QUrl::StrictMode);
    // Anything other than an https address with a host gives an empty, invalid QUrl, which both
    // callers treat as a bad server address.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return {};
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + UpdateFilePath(), QUrl::StrictMode);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

int TUpdateCheck::CompareBuildDates(QDate localBuild, const QDateTime& lastModified, const QTimeZone& zone) {
    // The dates are compared as calendar days in Zone. A change on the build's own day gives 0,
    // while one late in the UTC day may fall on the next day in a zone ahead of UTC and give 1.
    return localBuild < lastModified.toTimeZone(zone).date() ? 1 : 0;
}

QByteArray TUpdateCheck::ParseChecksum(const QByteArray& text) {
    // Whitespace is collapsed and only the first field is kept, so a "hash  filename" line works;
    // an empty text yields one empty field and fails the length test.
    const QList<QByteArray> fields = text.simplified().split(' ');
    if (fields.isEmpty()) return {};
    const QByteArray hex = fields.first();
    // 64 hex digits are the 32 bytes of a SHA-256 digest; an empty result means there is no usable
    // checksum.
    if (hex.size() != 64) return {};
    for (const char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
    return QByteArray::fromHex(hex);
}

QString TUpdateCheck::ErrorText(const QString& errorClass, const QString& message) {
    return QStringLiteral("Exception class name = ") + errorClass + QStringLiteral(" Exception message = ") + message;
}

QNetworkReply* TUpdateCheck::Send(const QUrl& url, bool head) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/5.0"));
    QSslConfiguration tls = FOptions.Tls;
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
    // Only the configured server is asked: a redirect elsewhere is a failure.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(FOptions.TransferTimeoutMs);
    QNetworkReply* reply = head ? FNetwork->head(request) : FNetwork->get(request);
    FReply = reply;
    return reply;
}

void TUpdateCheck::UpdateAvailable() {
    LogFileAdd(QStringLiteral("UpdateAvailable"), FOptions.ServerUrl);
    // A request already in flight makes a second call do nothing, though the call is still logged.
    if (FReply) return;
    // HasInternetConnection is optional; when it is unset, the check goes straight to the server.
    if (FOptions.HasInternetConnection && !FOptions.HasInternetConnection()) {
        emit message(NoConnectionMessage());
        emit checkFinished(-1, {}, {});
        return;
    }
    const QUrl url = UpdateFileUrl(FOptions.ServerUrl);
    if (!url.isValid() || url.isEmpty()) {
        emit checkFinished(0, kUpdateError,
                           QStringLiteral("The update server address must begin with https://: ") + FOptions.ServerUrl);
        return;
    }
    QNetworkReply* reply = Send(url, true);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { FinishCheck(reply); });
}

void TUpdateCheck::FinishCheck(QNetworkReply* reply) {
    reply->deleteLater();
    // deleteLater runs first, so a stale reply is freed even when it is ignored.
    if (reply != FReply) return;
    FReply = nullptr;
    const QString error = HttpError(reply);
    if (!error.isEmpty()) {
        emit checkFinished(0, kNetworkError, error);
        return;
    }
    const QDateTime lastModified = reply->header(QNetworkRequest::LastModifiedHeader).toDateTime();
    if (!lastModified.isValid()) {
        emit checkFinished(0, kUpdateError, NoLastModifiedMessage());
        return;
    }
    const int result = CompareBuildDates(FOptions.LocalBuildDate, lastModified, FOptions.LocalZone);
    LogFileAdd(QStringLiteral("UpdateAvailable"),
               lastModified.toString(Qt::ISODate) + QStringLiteral(" -> ") + QString::number(result));
    emit checkFinished(result, {}, {});
}

void TUpdateCheck::DownloadUpdate() {
    LogFileAdd(QStringLiteral("DownloadUpdate"), FOptions.ServerUrl);
    if (FReply) return;
    QUrl checksum = UpdateFileUrl(FOptions.ServerUrl);
    if (!checksum.isValid() || checksum.isEmpty()) {
        FailDownload(kUpdateError,
                     QStringLiteral("The update server address must begin with https://: ") + FOptions.ServerUrl);
        return;
    }
    checksum.setPath(checksum.path(QUrl::FullyEncoded) + ChecksumSuffix(), QUrl::StrictMode);
    FChecksumText.clear();
    QNetworkReply* reply = Send(checksum, false);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (reply != FReply) return;
        // Reads at most one byte past kMaxChecksumBytes, which is enough to detect an oversized
        // file without buffering all of it.
        FChecksumText += reply->read(kMaxChecksumBytes + 1 - FChecksumText.size());
        if (FChecksumText.size() > kMaxChecksumBytes)
            FailDownload(kUpdateError, QStringLiteral("The published checksum file is too large."));
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { ChecksumFinished(reply); });
}

void TUpdateCheck::ChecksumFinished(QNetworkReply* reply) {
    reply->deleteLater();
    if (reply != FReply) return;
    FReply = nullptr;
    const QString error = HttpError(reply);
    if (!error.isEmpty()) {
        FailDownload(kNetworkError, error);
        return;
    }
    FChecksumText += reply->read(kMaxChecksumBytes + 1 - FChecksumText.size());
    // An oversized text is treated like an unparsable one and ends with the missing-checksum
    // message.
    FExpected = FChecksumText.size() <= kMaxChecksumBytes ? ParseChecksum(FChecksumText) : QByteArray();
    if (FExpected.isEmpty()) {
        FailDownload(kUpdateError, QStringLiteral("No SHA-256 checksum is published beside the update."));
        return;
    }
    const QString folder = FOptions.DownloadFolder.isEmpty() ? QDir::tempPath() : FOptions.DownloadFolder;
    if (!QDir().mkpath(folder)) {
        FailDownload(kFileError, QStringLiteral("Cannot create the folder ") + folder);
        return;
    }
    // Written beside the final name and renamed over it only once the checksum agrees.
    FFile = std::make_unique<QSaveFile>(QDir(folder).filePath(UpdateFileName()));
    if (!FFile->open(QIODevice::WriteOnly)) {
        const QString why = FFile->errorString();
        FFile.reset();
        FailDownload(kFileError, why);
        return;
    }
    FHash = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    FReceived = 0;
    QNetworkReply* file = Send(UpdateFileUrl(FOptions.ServerUrl), false);
    // Caps what the reply buffers unread, so memory stays bounded while FileReadyRead drains it.
    file->setReadBufferSize(256 * 1024);
    connect(file, &QNetworkReply::metaDataChanged, this, [this, file] {
        if (file != FReply) return;
        const QVariant length = file->header(QNetworkRequest::ContentLengthHeader);
        // A declared Content-Length over the limit fails before any body arrives; FileReadyRead
        // still counts the actual bytes for servers that omit or understate it.
        if (length.isValid() && length.toLongLong() > FOptions.MaxDownloadBytes)
            FailDownload(kUpdateError, QStringLiteral("The update is larger than the largest download accepted."));
    });
    connect(file, &QNetworkReply::readyRead, this, [this, file] { FileReadyRead(file); });
    connect(file, &QNetworkReply::finished, this, [this, file] { FileFinished(file); });
}

void TUpdateCheck::FileReadyRead(QNetworkReply* reply) {
    if (reply != FReply || !FFile) return;
    const QByteArray data = reply->readAll();
    FReceived += data.size();
    if (FReceived > FOptions.MaxDownloadBytes) {
        FailDownload(kUpdateError, QStringLiteral("The update is larger than the largest download accepted."));
        return;
    }
    FHash->addData(data);
    // A short write fails the download, and FailDownload then cancels the save file.
    if (FFile->write(data) != data.size()) FailDownload(kFileError, FFile->errorString());
}

void TUpdateCheck::FileFinished(QNetworkReply* reply) {
    reply->deleteLater();
    if (reply != FReply) return;
    const QString error = HttpError(reply);
    if (!error.isEmpty()) {
        FailDownload(kNetworkError, error);
        return;
    }
    // Drains any data left unread. FReply must still be set here, because FileReadyRead ignores
    // any other reply.
    FileReadyRead(reply);
    if (!FFile) return; // failed while reading the rest
    FReply = nullptr;
    // FailDownload cancels the save file, so a mismatched download never reaches its final name.
    if (FHash->result() != FExpected) {
        FailDownload(kUpdateError,
                     QStringLiteral("The download does not match the SHA-256 checksum published beside it; "
                                    "it was not kept."));
        return;
    }
    const QString path = FFile->fileName();
    if (!FFile->commit()) {
        const QString why = FFile->errorString();
        FFile.reset();
        FailDownload(kFileError, why);
        return;
    }
    FFile.reset();
    LogFileAdd(QStringLiteral("DownloadUpdate"), QStringLiteral("saved and checked: ") + path);
    emit downloadFinished(path, {}, {});
}

void TUpdateCheck::Cancel() {
    if (QNetworkReply* reply = FReply) {
        FReply = nullptr;
        // Disconnecting before abort stops the aborted reply's finished signal from reaching the
        // handlers.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (FFile) {
        FFile->cancelWriting();
        FFile.reset();
    }
}

void TUpdateCheck::FailDownload(const QString& errorClass, const QString& message) {
    LogFileAdd(QStringLiteral("DownloadUpdate"), errorClass + QLatin1Char(' ') + message);
    // Cancel runs before the signal is emitted, so a connected slot may start a new download at
    // once.
    Cancel();
    emit downloadFinished(QString(), errorClass, message);
}
