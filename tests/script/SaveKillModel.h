#pragma once
// The scripts that the save-kill test's child process writes, one per generation, and the exact
// bytes a complete file of each must hold. The bytes come from a plain writer of the file layout
// written here for the test (cells joined by 0x00, each row ended by 0x01, one byte a
// character), not from the program's writer.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace savekill {

constexpr int kColumns = 9; // the fixed columns and two languages

inline quint64 Mix(quint64 x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Lines vary with the generation, so a file cut short cannot pass for a smaller one.
inline int LineCount(quint32 seed, int generation, int baseLines) {
    return baseLines + int(Mix(seed ^ (quint64(generation) << 32)) % 997);
}

// Printable ASCII and a few Latin-1 letters: characters the file holds as one byte each, the
// same in Windows-1252 and Latin-1.
inline QString Words(quint64 h, int length) {
    static const QString chars = QString::fromUtf8("abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ "
                                                   "0123456789 .,;:!?'\"-()[] \u00E9\u00FC\u00DF\u00E0");
    QString s(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i) {
        if (i % 8 == 0) h = Mix(h);
        s[i] = chars.at(int((h >> (8 * (i % 8))) & 0xFF) % chars.size());
    }
    return s;
}

// The table of one generation: the header row and the lines. Row 1's caption starts with
// "generation N ", so a file says which generation it claims to be.
inline std::vector<QStringList> Rows(quint32 seed, int generation, int baseLines) {
    const int lines = LineCount(seed, generation, baseLines);
    std::vector<QStringList> rows;
    rows.reserve(size_t(lines) + 1);
    rows.push_back(
        {"Line", "CUE", "Justification", "Bright", "Speed", "Timing", "Caption", "French", "German"});
    static const QStringList just{"Left", "Centre", "Right"};
    for (int r = 1; r <= lines; ++r) {
        const quint64 h = Mix((quint64(seed) << 40) ^ (quint64(generation) << 20) ^ quint64(r));
        const QString caption = QStringLiteral("generation %1 ").arg(generation) + Words(h, 10 + int(h % 40));
        rows.push_back({QString::number(r), r % 10 == 0 ? QString::number(r / 10) : QString(),
                        just.at(int(h % 3)), QStringLiteral("100"), QString::number(10 + int((h >> 8) % 60)),
                        (h >> 16) % 4 == 0 ? QString::number(int((h >> 20) % 9000)) : QString(), caption,
                        Words(h ^ 1, int((h >> 24) % 30)), Words(h ^ 2, int((h >> 32) % 30))});
    }
    return rows;
}

inline QByteArray Bytes(const std::vector<QStringList>& rows) {
    QByteArray out;
    for (const QStringList& row : rows) {
        for (int c = 0; c < kColumns; ++c) {
            out += c < row.size() ? row.at(c).toLatin1() : QByteArray();
            out += c + 1 < kColumns ? '\x00' : '\x01';
        }
    }
    return out;
}

// The generation a file's bytes claim to be (from row 1's caption), or -1 when they do not
// reach that far.
inline int ClaimedGeneration(const QByteArray& bytes) {
    const qsizetype rowEnd = bytes.indexOf('\x01');
    if (rowEnd < 0) return -1;
    qsizetype at = rowEnd + 1;
    for (int c = 0; c < 6; ++c) {
        at = bytes.indexOf('\x00', at);
        if (at < 0) return -1;
        ++at;
    }
    static const QByteArray prefix("generation ");
    if (bytes.mid(at, prefix.size()) != prefix) return -1;
    at += prefix.size();
    const qsizetype space = bytes.indexOf(' ', at);
    if (space < 0) return -1;
    bool ok = false;
    const int g = bytes.mid(at, space - at).toInt(&ok);
    return ok ? g : -1;
}

} // namespace savekill
