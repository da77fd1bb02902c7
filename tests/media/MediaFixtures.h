#pragma once
// Short media files made by the tests themselves with GStreamer's test sources.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace mediatest {

// Writes a video of Seconds seconds (25 frames a second, 320 x 240, the colour bars) as
// Motion-JPEG in an AVI file. Empty result when it could not be made (the error in Why).
inline QString MakeTestVideo(const QString& path, int seconds, QString* why) {
    const QString gst = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (gst.isEmpty()) {
        *why = QStringLiteral("gst-launch-1.0 not found (scripts/install-deps.sh installs it)");
        return {};
    }
    QProcess p;
    p.start(gst, {QStringLiteral("-q"), QStringLiteral("videotestsrc"),
                  QStringLiteral("num-buffers=%1").arg(seconds * 25), QStringLiteral("pattern=smpte"),
                  QStringLiteral("!"), QStringLiteral("video/x-raw,width=320,height=240,framerate=25/1"),
                  QStringLiteral("!"), QStringLiteral("videoconvert"), QStringLiteral("!"),
                  QStringLiteral("jpegenc"), QStringLiteral("!"), QStringLiteral("avimux"),
                  QStringLiteral("!"), QStringLiteral("filesink"), QStringLiteral("location=") + path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0 || !QFile::exists(path)) {
        *why = QStringLiteral("gst-launch-1.0 failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    return path;
}

} // namespace mediatest
