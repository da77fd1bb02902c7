#pragma once
// Small helpers shared by the script tests.

#include "script/CaptionScript.h"

#include <QFile>
#include <QStringList>

// Builds a script from rows of cells (row 0 first).
inline void FillScript(CaptionScript& s, const QList<QStringList>& rows) {
    int cols = 0;
    for (const QStringList& r : rows) cols = std::max(cols, int(r.size()));
    std::vector<QStringList> copy(rows.begin(), rows.end());
    s.ReplaceAll(std::move(copy), cols);
}

inline QStringList RowOf(const CaptionScript& s, int row) {
    QStringList cells;
    for (int c = 0; c < s.ColCount(); ++c) cells << s.Cell(c, row);
    return cells;
}

inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A byte string literal with embedded NULs, whole.
template <size_t N>
QByteArray Bytes(const char (&s)[N]) {
    return QByteArray(s, int(N - 1));
}
