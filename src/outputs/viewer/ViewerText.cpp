/*
 * Turns a sign message into viewer events in one pass over its bytes. VT codes are skipped or, for
 * the italic code, change the italic state, and printable bytes go into a TLineBuilder that groups
 * them into runs by that state. CR hands the built line out as a Line event and BEL or FF add a
 * Clear, so the events keep the message's order. ViewerEventJson renders one event as compact
 * JSON, and ViewerLinePlainText flattens a line for logs.
 */
#include "outputs/viewer/ViewerText.h"

#include "render/SignCodes.h"
#include "support/Cp1252.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// The sign codes the text is read from, as the messages are built.
using SignCodes::BEL;
using SignCodes::CR;
using SignCodes::DEL;
using SignCodes::FF;
using SignCodes::TAB;
using SignCodes::VT;
// The raw toggle byte that ReplaceItalicCode turns into VT "I" codes; text that still carries it
// flips the italic state each time it appears.
constexpr char ItalicToggle = 0x1F; // in caption text, before it becomes italic codes

bool IsJustificationLetter(char c) {
    return c == 'X' || c == 'Y' || c == 'Z' || c == 'C';
}

// Collects the bytes of one line in runs of the same italic state.
class TLineBuilder {
public:
    void Append(char c, bool italic) {
        // A new run starts only when the italic state changes, so consecutive upright bytes share
        // one run.
        if (FRuns.isEmpty() || FRuns.last().second != italic) FRuns.append({QByteArray(), italic});
        FRuns.last().first += c;
    }
    void Clear() { FRuns.clear(); }
    bool HasText() const {
        for (const auto& r : FRuns)
            if (!r.first.trimmed().isEmpty()) return true;
        return false;
    }
    // The line's runs: decoded, "^" as a music note, the padding around the text trimmed.
    QList<TViewerRun> Take() {
        QList<TViewerRun> runs;
        for (const auto& r : FRuns) {
            QString text = Cp1252::Decode(r.first);
            text.replace(QLatin1Char('^'), QChar(0x266A));
            runs.append({text, r.second});
        }
        FRuns.clear();
        // Leading padding, trailing space.
        while (!runs.isEmpty()) {
            QString& t = runs.first().Text;
            qsizetype n = 0;
            while (n < t.size() && t.at(n).isSpace())
                ++n;
            t.remove(0, n);
            if (!t.isEmpty()) break;
            runs.removeFirst();
        }
        while (!runs.isEmpty()) {
            QString& t = runs.last().Text;
            qsizetype n = t.size();
            while (n > 0 && t.at(n - 1).isSpace())
                --n;
            t.truncate(n);
            if (!t.isEmpty()) break;
            runs.removeLast();
        }
        // Runs left empty inside the line go, and neighbours of the same kind join.
        QList<TViewerRun> joined;
        // Skipping empty runs before joining leaves one run per change of style: upright "a", an
        // empty italic run and upright "b" become upright "ab".
        for (const TViewerRun& r : runs) {
            if (r.Text.isEmpty()) continue;
            if (!joined.isEmpty() && joined.last().Italic == r.Italic)
                joined.last().Text += r.Text;
            else
                joined.append(r);
        }
        return joined;
    }

private:
    QList<QPair<QByteArray, bool>> FRuns;
};
} // namespace

QList<TViewerEvent> ViewerEventsFromMessage(const QByteArray& m) {
    QList<TViewerEvent> events;
    TLineBuilder line;
    bool italic = false;
    for (qsizetype i = 0; i < m.size(); ++i) {
        const char c = m.at(i);
        if (c == VT) {
            // A VT at the very end reads as '\0' here; the step past the end then ends the loop.
            const char code = i + 1 < m.size() ? m.at(i + 1) : '\0';
            if (IsJustificationLetter(code)) {
                i += 1;
            } else {
                if (code == 'I' && i + 2 < m.size()) {
                    if (m.at(i + 2) == '1') italic = true;
                    if (m.at(i + 2) == '0') italic = false;
                }
                i += 2;
            }
            continue;
        }
        switch (c) {
        case BEL:
        case FF:
            line.Clear();
            events.append({TViewerEvent::TKind::Clear, {}});
            break;
        case TAB:
            // The bytes collected before TAB are dropped, since the text of a line starts after
            // it.
            line.Clear();
            break;
        case CR:
            // Emitted even when the builder is empty, so a lone CR yields a Line event with no
            // runs.
            events.append({TViewerEvent::TKind::Line, line.Take()});
            break;
        case ItalicToggle:
            italic = !italic;
            break;
        case DEL:
            break;
        default:
            // Other control bytes below 0x20 are dropped; bytes from 0x80 up are kept and decoded
            // from Windows-1252 in Take.
            if (static_cast<unsigned char>(c) >= 0x20) line.Append(c, italic);
        }
    }
    // Bytes after the last CR become a line only if they hold more than whitespace.
    if (line.HasText()) events.append({TViewerEvent::TKind::Line, line.Take()});
    return events;
}

QString ViewerEventJson(const TViewerEvent& e) {
    QJsonObject o;
    if (e.Kind == TViewerEvent::TKind::Clear) {
        o.insert(QStringLiteral("type"), QStringLiteral("clear"));
    } else {
        o.insert(QStringLiteral("type"), QStringLiteral("line"));
        QJsonArray runs;
        for (const TViewerRun& r : e.Runs)
            runs.append(QJsonObject{{QStringLiteral("text"), r.Text}, {QStringLiteral("italic"), r.Italic}});
        o.insert(QStringLiteral("runs"), runs);
    }
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString ViewerLinePlainText(const QList<TViewerRun>& runs) {
    QString s;
    // The runs ("Hello ", upright) and ("world", italic) give "Hello _world_".
    for (const TViewerRun& r : runs)
        s += r.Italic ? QLatin1Char('_') + r.Text + QLatin1Char('_') : r.Text;
    return s;
}
