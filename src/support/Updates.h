#pragma once
// The update check: asks the update server for the date of its newest build (a HEAD request
// and its Last-Modified header) and compares it with this build's date, whole days only. The
// download is fetched over TLS together with the SHA-256 checksum published beside it on the
// same server, and it is kept only when the two agree.
//
// No server is built in: with an empty server address nothing is asked and nothing is looked
// up. Every request runs on the event loop and is bounded in size and time.

#include <QByteArray>
#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QTimeZone>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QSaveFile;

struct TUpdateOptions {
    // "https://host[:port][/folder]"; empty: no update server.
    QString ServerUrl;
    // The date this program was built (UTC), compared in whole days.
    QDate LocalBuildDate;
    // The zone the server's date is taken into before it is cut to a day.
    QTimeZone LocalZone = QTimeZone::systemTimeZone();
    // Where the download is saved (created when missing).
    QString DownloadFolder;
    // TLS settings of every request (tests add their own certificate authority here).
    QSslConfiguration Tls = QSslConfiguration::defaultConfiguration();
    // The largest download accepted.
    qint64 MaxDownloadBytes = qint64(512) * 1024 * 1024;
    // A request with no data for this long has failed.
    int TransferTimeoutMs = 30000;
    // False when the system knows it has no network connection; empty: assume there is one.
    std::function<bool()> HasInternetConnection;
};

class TUpdateCheck : public QObject {
    Q_OBJECT
public:
    static QString UpdateFilePath() { return QStringLiteral("/client-software/LumivantaCaptioning.exe"); }
    static QString ChecksumSuffix() { return QStringLiteral(".sha256"); }
    static QString UpdateFileName() { return QStringLiteral("LumivantaCaptioning.exe"); }
    static QString NoConnectionMessage() { return QStringLiteral("No active internet connection available."); }
    static QString NoLastModifiedMessage() { return QStringLiteral("No Last-Modified header found."); }
    static QString NotConfiguredMessage() { return QStringLiteral("No update server is configured."); }
    static QString UpToDateMessage() { return QStringLiteral("Installation up to date"); }
    static constexpr qint64 kMaxChecksumBytes = 4096;

    explicit TUpdateCheck(QObject* parent = nullptr);
    ~TUpdateCheck() override;

    TUpdateOptions& Options() { return FOptions; }
    bool Configured() const { return !FOptions.ServerUrl.trimmed().isEmpty(); }

    // The update file's address on Server; invalid unless Server is an https address.
    static QUrl UpdateFileUrl(const QString& server);
    // 1 when the server's build (Last-Modified, taken into Zone) is of a later day than the
    // local build, else 0.
    static int CompareBuildDates(QDate localBuild, const QDateTime& lastModified, const QTimeZone& zone);
    // The checksum in a published .sha256 file ("<64 hex digits>" and optionally a file name),
    // as 32 bytes; empty when the text holds none.
    static QByteArray ParseChecksum(const QByteArray& text);
    // "Exception class name = <Class> Exception message = <Message>".
    static QString ErrorText(const QString& errorClass, const QString& message);

    // Starts the check; ends with checkFinished. Result: 1 update available, 0 up to date,
    // -1 no connection (message already raised); on failure Result is 0 and ErrorClass is set.
    void UpdateAvailable();
    // Fetches the checksum, then the update file into the download folder; ends with
    // downloadFinished.
    void DownloadUpdate();
    // Stops whatever runs (no signal).
    void Cancel();
    bool Busy() const { return FReply != nullptr; }

signals:
    void checkFinished(int result, const QString& errorClass, const QString& errorMessage);
    // Path is the saved, verified file; empty on failure.
    void downloadFinished(const QString& path, const QString& errorClass, const QString& errorMessage);
    void message(const QString& text);

private:
    QNetworkReply* Send(const QUrl& url, bool head);
    void FinishCheck(QNetworkReply* reply);
    void ChecksumFinished(QNetworkReply* reply);
    void FileReadyRead(QNetworkReply* reply);
    void FileFinished(QNetworkReply* reply);
    void FailDownload(const QString& errorClass, const QString& message);

    TUpdateOptions FOptions;
    QNetworkAccessManager* FNetwork;
    QPointer<QNetworkReply> FReply;
    QByteArray FChecksumText;
    QByteArray FExpected;
    std::unique_ptr<QSaveFile> FFile;
    std::unique_ptr<QCryptographicHash> FHash;
    qint64 FReceived = 0;
};
