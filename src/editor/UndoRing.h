#pragma once
// The undo history of a caption script: up to eleven snapshots of the whole script, each the
// script's file bytes (the .lvc layout without anything around it) with the current cell at
// the moment it was taken. Slot 0 holds the oldest; the filled slots always run from slot 0
// without gaps. There is no redo.
//
// The ring follows one CaptionScript: whoever holds the script records an undo point with
// CaptionScript::AddToUndo() (after setting the changed flag, before changing the table) and
// empties the history with CaptionScript::ResetUndo() on a load; the ring answers both. The
// ring's own AddToUndo() and ResetUndo() do the same for code that holds the ring.
//
// Undo() restores the newest snapshot and empties its slot, so each Undo goes one step further
// back. Restoring the oldest snapshot (slot 0) records it again at once, so repeated Undo at
// the bottom of the history keeps returning to that state. A restore never removes columns:
// the column count only grows, and cells of columns the snapshot does not have keep their text.
//
// An undo point is taken before nearly every edit, also in scripts of 100,000 lines, so taking
// one must not hold up the keyboard. AddToUndo therefore only takes a shared copy of the rows
// (their text is implicitly shared, so this costs one reference per row) and hands it to the
// ring's own worker thread, which writes the snapshot bytes and drops the copy. Whatever reads
// a slot (Undo, Slot, StoredBytes) first waits for that slot's bytes.

#include <QByteArray>
#include <QObject>

#include <QThreadPool>

#include <array>
#include <atomic>
#include <memory>

class CaptionScript;

class TUndoRing : public QObject {
    Q_OBJECT
    struct TPending;

public:
    static constexpr int kSlots = 11;

    struct TSlot {
        QByteArray Bytes; // empty, with nothing pending: the slot holds nothing
        int Col = 0;      // the current cell when the snapshot was taken
        int Row = 0;
        // While the worker writes the bytes: the shared copy of the rows and the result.
        std::shared_ptr<TPending> Pending;
    };

    explicit TUndoRing(CaptionScript& script, QObject* parent = nullptr);
    ~TUndoRing() override;

    // Records the script as it is now, unless its changed flag is clear. With all slots full
    // the oldest snapshot is dropped.
    void AddToUndo();
    // Empties every slot, clears the changed flag, then AddToUndo (which records nothing).
    void ResetUndo();
    // Restores the newest snapshot (table and current cell) and empties its slot. False, and
    // nothing changed, when the history is empty.
    bool Undo();

    // The number of filled slots (0..11).
    int Count() const;
    // Slot i, its bytes written.
    const TSlot& Slot(int i) const;
    // The bytes the snapshots hold, all slots together, once every snapshot is written.
    qsizetype StoredBytes() const;

    // The snapshot bytes of Script: its file layout, row 0 first. SizeHint: room to start with;
    // Room: a buffer to write into (a dropped snapshot's), for speed.
    static QByteArray Serialise(const CaptionScript& script, qsizetype sizeHint = 0, QByteArray&& room = {});
    // Rebuilds Script's table from snapshot Bytes: rows as read, columns enlarged to the
    // snapshot's width but never reduced (cells beyond the snapshot's width keep their text).
    static void Restore(CaptionScript& script, const QByteArray& bytes);

private:
    // Waits until the worker has written Slot's bytes (nothing to do when it has).
    static void Settle(TSlot& slot);
    static bool Filled(const TSlot& slot) { return !slot.Bytes.isEmpty() || slot.Pending; }

    CaptionScript& FScript;
    // Reading a slot waits for its bytes, which changes how the slot holds them, not what it holds.
    mutable std::array<TSlot, kSlots> FSlots;
    // One thread: snapshots are written in the order they were taken, and the other core stays
    // with the window.
    QThreadPool FWorker;
    std::atomic<qsizetype> FLastSize{0}; // the size of the last snapshot the worker wrote
};
