#pragma once
// What the audience viewer shows of a sign message: the text lines it carries, as plain text in
// runs of upright and italic characters, and the clear requests.
//
// The codes are read as the signs read them: VT with the justification letter ("X", "Y", "Z",
// "C") is two bytes, every other VT code three (the italic code VT "I" "1" / "0" switches
// italic); TAB starts the text of a line; CR ends a line (a lone CR is an empty line); BEL and
// FF clear the display; DEL (a fine space for positioning) is dropped. The padding that centres
// or right-justifies a line on a sign is trimmed, every "^" becomes a music note, and the text is
// decoded from Windows-1252. Text left after the last CR still counts as a line.

#include <QByteArray>
#include <QList>
#include <QString>

struct TViewerRun {
    QString Text;
    bool Italic = false;
    bool operator==(const TViewerRun&) const = default;
};

struct TViewerEvent {
    enum class TKind { Line, Clear };
    TKind Kind = TKind::Line;
    QList<TViewerRun> Runs; // a line's text; empty for a clear or an empty line
    bool operator==(const TViewerEvent&) const = default;
};

QList<TViewerEvent> ViewerEventsFromMessage(const QByteArray& m);

// The feed's JSON text for one event: {"type":"line","runs":[{"text":"..","italic":false}]} or
// {"type":"clear"}.
QString ViewerEventJson(const TViewerEvent& e);
// The plain text of a line's runs, italic spans between "_" marks (for logs and tests).
QString ViewerLinePlainText(const QList<TViewerRun>& runs);
