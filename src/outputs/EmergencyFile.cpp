/*
 * Converts the emergency screens to and from file bytes and wraps that in file input and output.
 * Saving pads and encodes each screen. Loading reads a bounded number of bytes and decodes them.
 * SplitTextLines then turns the text into lines, and ApplyEmergencyLines fills the screens in
 * order. The count of lines taken decides whether the load succeeds.
 */
#include "outputs/EmergencyFile.h"

#include "support/Cp1252.h"

#include <QFile>
#include <QSaveFile>

QStringList SplitTextLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        // Only CR and LF end a line; every other character stays in the current line.
        if (ch != QLatin1Char('\r') && ch != QLatin1Char('\n')) continue;
        lines << text.mid(start, i - start);
        // A CR directly followed by LF is one break, so "a\r\nb" gives "a" and "b" with no empty
        // line between them.
        if (ch == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    // Text after the last break becomes the final line, while a trailing break adds nothing: "a\n"
    // gives just "a".
    if (start < n) lines << text.mid(start);
    return lines;
}

QByteArray WriteEmergencyFile(const TEmergencyScreens& screens) {
    QByteArray out;
    for (const QStringList& screen : screens) {
        QStringList lines = screen;
        // Padding only lengthens a screen; a screen holding more than three lines is written in
        // full.
        while (lines.size() < kEmergencyLinesPerScreen)
            lines << QStringLiteral(" ");
        for (const QString& line : lines) {
            Cp1252::EncodeAppend(line, out);
            out += "\r\n";
        }
    }
    return out;
}

QStringList ReadEmergencyLines(QByteArrayView bytes) {
    return SplitTextLines(Cp1252::Decode(bytes));
}

int ApplyEmergencyLines(const QStringList& lines, TEmergencyScreens& screens) {
    int taken = 0;
    for (QStringList& screen : screens) {
        screen.clear();
        for (int k = 0; k < kEmergencyLinesPerScreen; ++k) {
            // Returning here leaves the current screen with the lines taken so far and the later
            // screens untouched.
            if (taken >= lines.size()) return taken;
            screen << lines.at(taken++);
        }
    }
    return taken;
}

bool SaveEmergencyFile(const QString& path, const TEmergencyScreens& screens, QString* error) {
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces Path only on commit, so a failed save
    // leaves the existing file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(WriteEmergencyFile(screens)) < 0 || !f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

bool LoadEmergencyFile(const QString& path, TEmergencyScreens& screens, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    if (f.size() > kMaxEmergencyFileBytes) {
        if (error) *error = QStringLiteral("not an emergency file: %1 bytes").arg(f.size());
        return false;
    }
    // Asking for one byte past the limit lets a file that holds more than its reported size still
    // be refused.
    const QByteArray bytes = f.read(kMaxEmergencyFileBytes + 1);
    if (bytes.size() > kMaxEmergencyFileBytes) {
        if (error)
            *error = QStringLiteral("not an emergency file: more than %1 bytes").arg(kMaxEmergencyFileBytes);
        return false;
    }
    const int taken = ApplyEmergencyLines(ReadEmergencyLines(bytes), screens);
    if (taken < kEmergencyFileLines) {
        if (error) *error = QStringLiteral("line %1 missing").arg(taken + 1);
        return false;
    }
    return true;
}
