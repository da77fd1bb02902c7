// The SRT reader against the program's own SRT writer: a script table the input describes
// (captions and Timing cells) is exported and imported again, and the table read back must be
// the table a plain model expects.
//
// What an SRT file carries of a script, and so what the model expects back:
//  - one subtitle per line whose Caption is not exactly "START AUTO" or "STOP AUTO", between a
//    START AUTO line (row 1) and a STOP AUTO line, then nothing; the header row empty;
//  - the Caption: the same text, with a line break in it written (and so read) as a space and
//    an italic span left open closed at the end; "^" goes out as a music note and comes back;
//    the last subtitle's text, when it is blank (white space only), comes back empty, as the
//    blank lines that may end a file are not read as a subtitle;
//  - the Timing: the time to the next subtitle's start, in milliseconds, as the line's Timing
//    cell reads (empty, unreadable or not above 0: none; at most a day), written "s.mmm"; the
//    last subtitle has none, a single one "0.000";
//  - Line: the subtitle's number; Justification "Left", Bright "30", Speed "50"; CUE and the
//    other languages empty.
// A subtitle that starts or ends a day or more after the first does not fit the file's times
// of day: reading stops at its time line, with the subtitles before it read.
// The model leaves out of the captions what the reader takes for markup ("<"), the characters
// its 8-bit clean-up changes (straight and typographic quotes, the ellipsis, the en dash, and
// "\xE2", the start of a UTF-8 sequence read as Windows-1252) and control characters.
#include "FuzzCheck.h"

#include "script/CaptionScript.h"
#include "script/SubtitleFile.h"
#include "support/Cp1252.h"

#include <cstdint>
#include <vector>

namespace {
constexpr qint64 kDay = 24 * 60 * 60 * 1000;

struct TLine {
    QString Caption;
    QString Timing; // the cell
    qint64 Ms = 0;  // what the cell means
};

struct TInput {
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t At = 0;
    unsigned Byte() { return At < Size ? Data[At++] : 0; }
    bool Done() const { return At >= Size; }
};

bool Carried(unsigned char b) {
    if (b == 0x1F || b == '\r' || b == '\n' || b == '\t') return true;
    if (b < 0x20 || b == '"' || b == '<' || b == 0x85 || b == 0xE2 || b == 0x96) return false;
    return !(b >= 0x91 && b <= 0x94);
}

TLine MakeLine(TInput& in) {
    TLine line;
    const unsigned kind = in.Byte();
    const qint64 value = qint64(in.Byte()) << 8 | in.Byte();
    switch (kind % 9) {
    case 0:
        break; // empty
    case 1:
        line.Timing = QString::number(value % 900);
        line.Ms = (value % 900) * 1000;
        break;
    case 2:
        line.Timing = QStringLiteral("%1.%2").arg(value / 1000).arg(value % 1000, 3, 10, QLatin1Char('0'));
        line.Ms = value;
        break;
    case 3:
        line.Timing = QStringLiteral(" %1.%2 ").arg(value % 100).arg(value % 10);
        line.Ms = (value % 100) * 1000 + (value % 10) * 100;
        break;
    case 4:
        line.Timing = QStringLiteral("-%1").arg(value);
        break;
    case 5:
        line.Timing = QStringLiteral("soon");
        break;
    case 6:
        line.Timing = QStringLiteral("%1e1").arg(value % 100);
        line.Ms = (value % 100) * 10000;
        break;
    case 7:
        line.Timing = QStringLiteral("%1").arg(value * 10);
        line.Ms = std::min(value * 10000, kDay);
        break;
    default:
        line.Timing = QStringLiteral("0.0005");
        break;
    }
    if (kind & 0x80) {
        line.Caption = (kind & 0x40) ? QStringLiteral("START AUTO") : QStringLiteral("STOP AUTO");
        return line;
    }
    QByteArray bytes;
    const unsigned length = in.Byte() % 48;
    for (unsigned i = 0; i < length && !in.Done(); ++i) {
        const unsigned char b = static_cast<unsigned char>(in.Byte());
        if (Carried(b)) bytes += char(b);
    }
    line.Caption = Cp1252::Decode(bytes);
    return line;
}

QString ExpectedCaption(QString caption) {
    caption.replace(QLatin1Char('\r'), QLatin1Char(' '));
    caption.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (caption.count(QChar(0x1F)) % 2 == 1) caption += QChar(0x1F);
    return caption;
}

QString Gap(qint64 ms) {
    return QStringLiteral("%1.%2").arg(ms / 1000).arg(ms % 1000, 3, 10, QLatin1Char('0'));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TInput in{data, size};
    std::vector<TLine> lines;
    while (!in.Done() && lines.size() < 2000)
        lines.push_back(MakeLine(in));

    CaptionScript script;
    script.SetRowCount(int(lines.size()) + 1);
    for (int col = 0; col < script.ColCount(); ++col)
        for (int row = 0; row < script.RowCount(); ++row)
            script.SetCell(col, row, QString());
    for (size_t i = 0; i < lines.size(); ++i) {
        const int row = int(i) + 1;
        script.SetCell(CaptionScript::ColLine, row, QStringLiteral("L%1").arg(i));
        script.SetCell(CaptionScript::ColCue, row, QStringLiteral("Q%1").arg(i));
        script.SetCell(CaptionScript::ColTiming, row, lines[i].Timing);
        script.SetCell(CaptionScript::ColCaption, row, lines[i].Caption);
    }

    // The subtitles the file holds, with their starts and ends.
    std::vector<TLine> subtitles;
    for (const TLine& l : lines)
        if (l.Caption != QLatin1String("START AUTO") && l.Caption != QLatin1String("STOP AUTO"))
            subtitles.push_back(l);
    const int m = int(subtitles.size());
    // The first subtitle that does not fit the times of a day (its time line is where reading
    // stops); the first one's times are not read.
    int stop = m;
    qint64 running = 0;
    for (int k = 0; k < m; ++k) {
        const qint64 start = running;
        running += subtitles[size_t(k)].Ms;
        const qint64 end = subtitles[size_t(k)].Ms > 0 ? std::max(start, running - 10) : running;
        if (k > 0 && end >= kDay) {
            stop = k;
            break;
        }
    }

    const QByteArray file = SubtitleFile::ExportSrt(script);
    CaptionScript back;
    const SubtitleFile::TImportResult r = SubtitleFile::ImportSrt(back, SubtitleFile::DecodeText(file));
    FUZZ_CHECK(r.TableReplaced);
    FUZZ_CHECK(r.Complete == (stop == m));
    FUZZ_CHECK(r.Subtitles == stop);
    FUZZ_CHECK(back.ColCount() == CaptionScript::kFixedColumns);

    // The rows of the subtitles read whole: all of them, or those before the one that stopped
    // reading (whose Timing, written when the next time line is read, is then not known for
    // the last of them).
    for (int k = 0; k < stop; ++k) {
        const int row = k + 2;
        const TLine& l = subtitles[size_t(k)];
        FUZZ_CHECK(back.Cell(CaptionScript::ColLine, row) == QString::number(k + 1));
        FUZZ_CHECK(back.Cell(CaptionScript::ColCue, row).isEmpty());
        FUZZ_CHECK(back.Cell(CaptionScript::ColJustification, row) == QLatin1String("Left"));
        FUZZ_CHECK(back.Cell(CaptionScript::ColBright, row) == QLatin1String("30"));
        FUZZ_CHECK(back.Cell(CaptionScript::ColSpeed, row) == QLatin1String("50"));
        // The last subtitle's text line, when blank, cannot be told from the blank lines that
        // may end a file: it comes back empty.
        const QString caption = ExpectedCaption(l.Caption);
        const bool lostBlank = k == m - 1 && caption.trimmed().isEmpty();
        FUZZ_CHECK(back.Cell(CaptionScript::ColCaption, row) == (lostBlank ? QString() : caption));
        QString timing;
        if (k + 1 < stop)
            timing = Gap(l.Ms);
        else if (k == 0)
            timing = QStringLiteral("0.000");
        if (k + 1 < stop || stop == m) FUZZ_CHECK(back.Cell(CaptionScript::ColTiming, row) == timing);
    }
    if (stop < m) return 0;

    FUZZ_CHECK(back.Cell(CaptionScript::ColCaption, 1) == QLatin1String("START AUTO"));
    FUZZ_CHECK(back.Cell(CaptionScript::ColCaption, m + 2) == QLatin1String("STOP AUTO"));
    for (int col = 0; col < back.ColCount(); ++col) {
        FUZZ_CHECK(back.Cell(col, 0).isEmpty());
        for (int row = m + 3; row < back.RowCount(); ++row)
            FUZZ_CHECK(back.Cell(col, row).isEmpty());
    }
    return 0;
}
