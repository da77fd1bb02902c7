#include "editor/UndoRing.h"

#include "script/CaptionScript.h"
#include "script/ScriptFile.h"
#include "support/Cp1252.h"
#include "support/Log.h"

#include <QBuffer>

#include <algorithm>
#include <vector>

TUndoRing::TUndoRing(CaptionScript& script, QObject* parent) : QObject(parent), FScript(script) {
    connect(&FScript, &CaptionScript::undoPointRequested, this, &TUndoRing::AddToUndo);
    connect(&FScript, &CaptionScript::undoResetRequested, this, [this] { FSlots.fill(TSlot{}); });
}

int TUndoRing::Count() const {
    int n = 0;
    while (n < kSlots && !FSlots[static_cast<size_t>(n)].Bytes.isEmpty()) ++n;
    return n;
}

qsizetype TUndoRing::StoredBytes() const {
    qsizetype bytes = 0;
    for (const TSlot& slot : FSlots) bytes += slot.Bytes.capacity();
    return bytes;
}

void TUndoRing::AddToUndo() {
    if (!FScript.Changed()) return;
    int target = Count();
    if (target == kSlots) {
        // Full: the oldest snapshot goes, the others move down one slot.
        std::move(FSlots.begin() + 1, FSlots.end(), FSlots.begin());
        target = kSlots - 1;
    }
    TSlot& slot = FSlots[static_cast<size_t>(target)];
    slot.Col = FScript.CurrentCol();
    slot.Row = FScript.CurrentRow();
    slot.Bytes = Serialise(FScript);
}

void TUndoRing::ResetUndo() {
    // The script tells every history that follows it, this one included.
    FScript.ResetUndo();
}

bool TUndoRing::Undo() {
    const int newest = Count() - 1;
    if (newest < 0) return false;
    TSlot slot = std::move(FSlots[static_cast<size_t>(newest)]);
    FSlots[static_cast<size_t>(newest)] = TSlot{};
    LogFileAdd(QStringLiteral("Undo"), QStringLiteral("slot %1").arg(newest));
    Restore(FScript, slot.Bytes);
    FScript.SetCurrentCell(slot.Col, slot.Row);
    if (newest == 0) {
        // The bottom of the history: keep the oldest state available for the next Undo.
        FScript.SetChanged(true);
        AddToUndo();
    }
    return true;
}

QByteArray TUndoRing::Serialise(const CaptionScript& script) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ScriptFile::SaveToStream(script, buffer);
    buffer.close();
    // Eleven of these are kept: hold no room beyond the bytes.
    bytes.squeeze();
    return bytes;
}

void TUndoRing::Restore(CaptionScript& script, const QByteArray& bytes) {
    std::vector<QStringList> rows;
    QStringList row;
    int width = 0;
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    while (p < end) {
        const char* q = p;
        while (q < end && *q != '\x00' && *q != '\x01') ++q;
        if (q == end) break; // bytes after the last row's end belong to no row
        row.append(Cp1252::Decode(QByteArrayView(p, q - p)));
        if (*q == '\x01') {
            width = std::max(width, static_cast<int>(row.size()));
            rows.push_back(std::move(row));
            row = QStringList();
        }
        p = q + 1;
    }
    // Columns the snapshot does not have stay, with their cells.
    const int cols = std::max(width, script.ColCount());
    if (cols > width) {
        const int kept = std::min(static_cast<int>(rows.size()), script.RowCount());
        for (int r = 0; r < kept; ++r) {
            QStringList& cells = rows[static_cast<size_t>(r)];
            for (int c = width; c < cols; ++c) {
                const QString& text = script.Cell(c, r);
                if (text.isEmpty()) continue;
                while (cells.size() < c) cells.append(QString());
                cells.append(text);
            }
        }
    }
    script.ReplaceAll(std::move(rows), cols);
}
