#pragma once
// Short media files made by the tests themselves with GStreamer's test sources.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace mediatest {

// Writes a video of Seconds seconds (25 frames a second, 320 x 240, the colour bars, with a
// tone as its sound) as Motion-JPEG and PCM in an AVI file. Empty result when it could not be
// made (the error in Why).
inline QString MakeTestVideo(const QString& path, int seconds, QString* why) {
    const QString gst = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (gst.isEmpty()) {
        *why = QStringLiteral("gst-launch-1.0 not found (scripts/install-deps.sh installs it)");
        return {};
    }
    QProcess p;
    // The pipeline as gst-launch-1.0 reads it: the colour bars as JPEG frames and a 440 Hz tone
    // (1024 samples a buffer) into one AVI file.
    const QString pipeline =
        QStringLiteral("avimux name=m ! filesink location=%1 "
                       "videotestsrc num-buffers=%2 pattern=smpte ! "
                       "video/x-raw,width=320,height=240,framerate=25/1 ! videoconvert ! jpegenc ! m. "
                       "audiotestsrc num-buffers=%3 ! audio/x-raw,format=S16LE,rate=44100,channels=1 ! m.")
            .arg(path)
            .arg(seconds * 25)
            .arg(seconds * 44100 / 1024 + 1);
    p.start(gst, QStringList{QStringLiteral("-q")} + pipeline.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    if (!p.waitForFinished(60000) || p.exitCode() != 0 || !QFile::exists(path)) {
        *why = QStringLiteral("gst-launch-1.0 failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    return path;
}

} // namespace mediatest
