#pragma once
// The emergency screens and their file (.emg).
//
// Six screens of three text lines each. The file is plain Windows-1252 text, lines ended by
// CR LF: screen 1's three lines, then screen 2's, and so on (18 lines). A screen with fewer than
// three lines is padded with lines holding one space before it is written.
//
// Reading never asks anything: it gives the lines of the file, and ApplyEmergencyLines fills the
// screens from them in order. A file with fewer than 18 lines fills the screens before the first
// missing line (the screen being filled keeps the lines taken so far) and reports where it
// stopped; the screens after it keep their text.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

constexpr int kEmergencyScreens = 6;
constexpr int kEmergencyLinesPerScreen = 3;
constexpr int kEmergencyFileLines = kEmergencyScreens * kEmergencyLinesPerScreen;
// A file larger than this is not an emergency file: it is refused before it is read.
constexpr qint64 kMaxEmergencyFileBytes = 1024 * 1024;

using TEmergencyScreens = std::array<QStringList, kEmergencyScreens>;

// The lines of Text as a text box holds them: the empty text has no lines; otherwise the text
// split at CR LF, CR or LF, a final line break ending the last line rather than starting one.
QStringList SplitTextLines(const QString& text);

// The file's bytes for Screens (each padded to at least three lines with " ").
QByteArray WriteEmergencyFile(const TEmergencyScreens& screens);
// The lines of a file's bytes (Windows-1252; CR LF, CR or LF end a line).
QStringList ReadEmergencyLines(QByteArrayView bytes);
// Screen by screen: clears it and takes the next three lines. Returns the number of lines taken
// (kEmergencyFileLines when the file was complete).
int ApplyEmergencyLines(const QStringList& lines, TEmergencyScreens& screens);

// File wrappers. Save: false with Error when the file cannot be written. Load: false with Error
// when it cannot be read, is too large, or has fewer than 18 lines (then the screens are filled
// as far as the file goes).
bool SaveEmergencyFile(const QString& path, const TEmergencyScreens& screens, QString* error = nullptr);
bool LoadEmergencyFile(const QString& path, TEmergencyScreens& screens, QString* error = nullptr);
