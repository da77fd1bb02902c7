#include "editor/UndoRing.h"

#include "script/CaptionScript.h"
#include "script/ScriptFile.h"
#include "support/Cp1252.h"
#include "support/Log.h"

#include <QRunnable>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

// A snapshot on its way: the worker writes Bytes from Rows, then drops Rows and sets Done.
struct TUndoRing::TPending {
    std::vector<QStringList> Rows; // shares its text with the script's table
    int Cols = 0;
    qsizetype SizeHint = 0;
    QByteArray Room;

    std::atomic<bool> Dropped{false}; // the slot went before the worker came to it

    std::mutex Lock;
    std::condition_variable Written;
    bool Done = false;
    QByteArray Bytes;
};

namespace {
template <typename CellAt>
QByteArray SerialiseCells(int rows, int cols, CellAt cellAt, qsizetype sizeHint, QByteArray&& room);
} // namespace

TUndoRing::TUndoRing(CaptionScript& script, QObject* parent) : QObject(parent), FScript(script) {
    FWorker.setMaxThreadCount(1);
    connect(&FScript, &CaptionScript::undoPointRequested, this, &TUndoRing::AddToUndo);
    connect(&FScript, &CaptionScript::undoResetRequested, this, [this] {
        for (TSlot& slot : FSlots)
            if (slot.Pending) slot.Pending->Dropped = true;
        FSlots.fill(TSlot{});
    });
}

TUndoRing::~TUndoRing() {
    // A job holds its own copy of what it needs; this only keeps threads from outliving the ring.
    FWorker.clear();
    FWorker.waitForDone();
}

void TUndoRing::Settle(TSlot& slot) {
    if (!slot.Pending) return;
    TPending& p = *slot.Pending;
    {
        std::unique_lock<std::mutex> lock(p.Lock);
        p.Written.wait(lock, [&p] { return p.Done; });
        slot.Bytes = std::move(p.Bytes);
    }
    slot.Pending.reset();
}

int TUndoRing::Count() const {
    int n = 0;
    while (n < kSlots && Filled(FSlots[static_cast<size_t>(n)]))
        ++n;
    return n;
}

const TUndoRing::TSlot& TUndoRing::Slot(int i) const {
    TSlot& slot = FSlots[static_cast<size_t>(i)];
    Settle(slot);
    return slot;
}

qsizetype TUndoRing::StoredBytes() const {
    qsizetype bytes = 0;
    for (TSlot& slot : FSlots) {
        Settle(slot);
        bytes += slot.Bytes.capacity();
    }
    return bytes;
}

void TUndoRing::AddToUndo() {
    if (!FScript.Changed()) return;
    int target = Count();
    auto pending = std::make_shared<TPending>();
    if (target == kSlots) {
        // Full: the oldest snapshot goes, the others move down one slot. Its memory takes the
        // new snapshot (already mapped, so writing it costs no page faults). Should the worker
        // still be behind with it (points taken faster than it writes), it is dropped unwritten.
        TSlot& oldest = FSlots[0];
        if (oldest.Pending) {
            std::lock_guard<std::mutex> lock(oldest.Pending->Lock);
            if (oldest.Pending->Done) oldest.Bytes = std::move(oldest.Pending->Bytes);
            oldest.Pending->Dropped = true;
        }
        pending->Room = std::move(oldest.Bytes);
        oldest = TSlot{};
        std::move(FSlots.begin() + 1, FSlots.end(), FSlots.begin());
        target = kSlots - 1;
    }
    TSlot& slot = FSlots[static_cast<size_t>(target)];
    slot = TSlot{};
    slot.Col = FScript.CurrentCol();
    slot.Row = FScript.CurrentRow();
    // The last snapshot written is a close guess of this one's size.
    const qsizetype hint = FLastSize.load(std::memory_order_relaxed);
    pending->SizeHint = hint + hint / 16;
    pending->Rows = FScript.SharedRows();
    pending->Cols = FScript.ColCount();
    slot.Pending = pending;
    // The ring outlives every job: its destructor waits for the worker.
    FWorker.start([this, pending] {
        const std::vector<QStringList>& rows = pending->Rows;
        QByteArray bytes;
        if (!pending->Dropped)
            bytes = SerialiseCells(
                static_cast<int>(rows.size()), pending->Cols,
                [&rows](int c, int r) -> QStringView {
                    const QStringList& row = rows[static_cast<size_t>(r)];
                    return c < row.size() ? QStringView(row.at(c)) : QStringView();
                },
                pending->SizeHint, std::move(pending->Room));
        // The copy goes here, on the worker: releasing 100,000 rows is work the window is spared.
        std::vector<QStringList>().swap(pending->Rows);
        if (!bytes.isEmpty()) FLastSize.store(bytes.size(), std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> lock(pending->Lock);
            pending->Bytes = std::move(bytes);
            pending->Done = true;
        }
        pending->Written.notify_all();
    });
}

void TUndoRing::ResetUndo() {
    // The script tells every history that follows it, this one included.
    FScript.ResetUndo();
}

bool TUndoRing::Undo() {
    const int newest = Count() - 1;
    if (newest < 0) return false;
    Settle(FSlots[static_cast<size_t>(newest)]);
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

QByteArray TUndoRing::Serialise(const CaptionScript& script, qsizetype sizeHint, QByteArray&& room) {
    return SerialiseCells(
        script.RowCount(), script.ColCount(),
        [&script](int c, int r) { return QStringView(script.Cell(c, r)); }, sizeHint, std::move(room));
}

namespace {
template <typename CellAt>
QByteArray SerialiseCells(int rows, int cols, CellAt cellAt, qsizetype sizeHint, QByteArray&& room) {
    // The bytes ScriptFile::SaveToStream writes (0x00 and 0x01 left out of the text, cells cut
    // to the longest a file holds), written in one pass: an undo point is taken before nearly
    // every edit, also in long scripts. Plain ASCII, the bulk of a script, is copied straight.
    constexpr qsizetype kMax = ScriptFile::kMaxCellLength;
    QByteArray bytes = std::move(room);
    bytes.resize(std::max<qsizetype>({sizeHint, bytes.capacity(), 4096}));
    qsizetype used = 0;
    auto isControl = [](char b) { return b == '\x00' || b == '\x01'; };
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const QStringView cell = cellAt(c, r);
            const qsizetype n = std::min(cell.size(), kMax);
            if (bytes.size() - used < n + 1) bytes.resize(std::max(bytes.size() * 3 / 2, used + n + 1));
            char* const start = bytes.data() + used;
            char* dst = start;
            if (cell.size() <= kMax) {
                const char16_t* src = reinterpret_cast<const char16_t*>(cell.constData());
                qsizetype i = 0;
                bool control = false;
                // Four characters at a time while they are ASCII; a lane below 2 (U+0000,
                // U+0001) is noticed by the zero-lane test on its bits 1..6.
                for (; i + 4 <= n; i += 4) {
                    quint64 w;
                    std::memcpy(&w, src + i, sizeof w);
                    if (w & 0xFF80FF80FF80FF80ull) break;
                    const quint64 t = w & 0x007E007E007E007Eull;
                    control |= ((t - 0x0001000100010001ull) & ~t & 0x8000800080008000ull) != 0;
                    dst[i] = static_cast<char>(w);
                    dst[i + 1] = static_cast<char>(w >> 16);
                    dst[i + 2] = static_cast<char>(w >> 32);
                    dst[i + 3] = static_cast<char>(w >> 48);
                }
                for (; i < n; ++i) {
                    const char16_t u = src[i];
                    if (u >= 0x80) break;
                    control |= u < 2;
                    dst[i] = static_cast<char>(u);
                }
                dst += i;
                if (i < n) {
                    dst = Cp1252::EncodeTo(QStringView(src + i, n - i), dst);
                    control = true; // look again: the rest was not checked
                }
                // Only U+0000 and U+0001 give these bytes; the file cannot carry them.
                if (control && std::find_if(start, dst, isControl) != dst)
                    dst = std::remove_if(start, dst, isControl);
            } else {
                QString cleaned = cell.toString();
                cleaned.remove(QChar(0));
                cleaned.remove(QChar(1));
                dst = Cp1252::EncodeTo(QStringView(cleaned).first(std::min(cleaned.size(), kMax)), dst);
            }
            *dst++ = c + 1 < cols ? '\x00' : '\x01';
            used = dst - bytes.constData();
        }
    }
    bytes.truncate(used);
    // Eleven of these are kept: hold no room beyond the bytes.
    bytes.squeeze();
    return bytes;
}
} // namespace

void TUndoRing::Restore(CaptionScript& script, const QByteArray& bytes) {
    std::vector<QStringList> rows;
    QStringList row;
    int width = 0;
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    while (p < end) {
        const char* q = p;
        while (q < end && *q != '\x00' && *q != '\x01')
            ++q;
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
                while (cells.size() < c)
                    cells.append(QString());
                cells.append(text);
            }
        }
    }
    script.ReplaceAll(std::move(rows), cols);
}
