#include "script/SubtitleFile.h"

#include "outputs/Dispatcher.h"
#include "script/CaptionScript.h"
#include "support/Cp1252.h"
#include "support/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <vector>

namespace SubtitleFile {

namespace {

const QChar kItalicToggle(0x1F);
const QChar kMusicNote(0x266A);
const QString kAutoStart = QStringLiteral("START AUTO");
const QString kAutoStop = QStringLiteral("STOP AUTO");
const QString kImportSpeed = QStringLiteral("50");
const QString kImportBright = QStringLiteral("30");
const QString kImportJustification = QStringLiteral("Left");

// The lines of a text, ending at CR LF, CR or LF; a line end at the very end of the text does
// not start one more (empty) line, and an empty text has no lines. No list is built: a file of
// millions of empty lines costs nothing but the scan.
class TLineReader {
public:
    explicit TLineReader(QStringView text) : FText(text) {}
    bool Next(QStringView& line) {
        if (FPos >= FText.size()) return false;
        qsizetype end = FPos;
        while (end < FText.size() && FText[end] != u'\r' && FText[end] != u'\n')
            ++end;
        line = FText.sliced(FPos, end - FPos);
        FPos = end;
        if (FPos < FText.size()) {
            if (FText[FPos] == u'\r' && FPos + 1 < FText.size() && FText[FPos + 1] == u'\n') ++FPos;
            ++FPos;
        }
        ++FNumber;
        return true;
    }
    // Reads to the end of a block: through the next empty (or blank) line. False at the end.
    bool SkipBlock() {
        QStringView line;
        while (Next(line))
            if (line.trimmed().isEmpty()) return true;
        return false;
    }
    // Reads past empty lines; Line is the first other one. False at the end.
    bool NextNonBlank(QStringView& line) {
        while (Next(line))
            if (!line.trimmed().isEmpty()) return true;
        return false;
    }
    // The number of the line Next gave last, counted from 1.
    int Number() const { return FNumber; }

private:
    QStringView FText;
    qsizetype FPos = 0;
    int FNumber = 0;
};

// The text up to the first blank or TAB, leading blanks skipped.
QStringView FirstWord(QStringView s) {
    s = s.trimmed();
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i] == u' ' || s[i] == u'\t') return s.first(i);
    return s;
}

bool IsVttHeader(QStringView line) {
    return line.startsWith(u"WEBVTT") && (line.size() == 6 || line[6] == u' ' || line[6] == u'\t');
}

bool IsBlank(QStringView line) {
    return line.trimmed().isEmpty();
}

// Digits only, between Min and Max of them; their value.
bool Digits(QStringView s, int minDigits, int maxDigits, qint64& value) {
    if (s.size() < minDigits || s.size() > maxDigits) return false;
    value = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    return true;
}

// Text made 8-bit as a script cell holds it: the characters Windows-1252 lacks as their best
// fit (a music note becomes the sign font's "^") or "?", typographic marks cleaned.
QString EightBitCaption(QString text) {
    if (text.size() > kMaxCellLength) text.truncate(kMaxCellLength);
    QString clean = Cp1252::Decode(RemoveInvalidCharacter(Cp1252::Encode(text)));
    if (clean.size() > kMaxCellLength) clean.truncate(kMaxCellLength);
    return clean;
}

QString CutCell(QStringView text) {
    return text.left(kMaxCellLength).toString();
}

// Empties every cell of Script and gives it Rows rows; the column count stays.
void EmptyTable(CaptionScript& script, int rows) {
    std::vector<QStringList> empty(static_cast<size_t>(std::max(rows, 1)));
    script.ReplaceAll(std::move(empty), script.ColCount());
    script.SetCurrentRow(1);
}

void SetSubtitleLook(CaptionScript& script, int row) {
    script.SetCell(CaptionScript::ColSpeed, row, kImportSpeed);
    script.SetCell(CaptionScript::ColBright, row, kImportBright);
    script.SetCell(CaptionScript::ColJustification, row, kImportJustification);
}

// The caption text of an export: toggles as alternate <i> and </i> (an open span closed at the
// end), "^" as a music note. A line break left in a cell would split the subtitle's one text
// line and shift every later block for a reader, so it is written as a space.
QString ExportCaption(const QString& caption, EFormat format) {
    QString out;
    out.reserve(caption.size() + 8);
    bool italic = false;
    for (QChar c : caption) {
        if (c == kItalicToggle) {
            out += italic ? QStringLiteral("</i>") : QStringLiteral("<i>");
            italic = !italic;
        } else if (c == u'^') {
            out += kMusicNote;
        } else if (c == u'\r' || c == u'\n') {
            out += QLatin1Char(' ');
        } else if (format == EFormat::Vtt && c == u'&') {
            out += QStringLiteral("&amp;");
        } else if (format == EFormat::Vtt && c == u'<') {
            out += QStringLiteral("&lt;");
        } else if (format == EFormat::Vtt && c == u'>') {
            out += QStringLiteral("&gt;");
        } else {
            out += c;
        }
    }
    if (italic) out += QStringLiteral("</i>");
    return out;
}

bool IsExportedLine(const CaptionScript& script, int row) {
    const QString& caption = script.Cell(CaptionScript::ColCaption, row);
    return caption != kAutoStart && caption != kAutoStop;
}

// The timing part shared by both formats: a gap written into the previous subtitle's row.
// Subtitle (counted from 0) starts at Start; the first one's start is not used: the gaps are
// measured from 0, so its line stays up until the second one's start.
void WriteTiming(CaptionScript& script, int subtitle, int row, qint64 start, qint64& previousStart) {
    if (subtitle == 0) {
        script.SetCell(CaptionScript::ColTiming, row, QStringLiteral("0.000"));
        return;
    }
    script.SetCell(CaptionScript::ColTiming, row - 1, FormatGap(start - previousStart));
    previousStart = start;
}

QString Quoted(QStringView s) {
    return QLatin1Char('"') + s.left(80).toString() + QLatin1Char('"');
}

// Decodes the character references a WebVTT cue may use; anything else stays as written.
QString DecodeVttEntities(QStringView s) {
    if (!s.contains(u'&')) return s.toString();
    static const std::pair<QStringView, QStringView> named[] = {
        {u"&amp;", u"&"},  {u"&lt;", u"<"},        {u"&gt;", u">"}, {u"&quot;", u"\""},
        {u"&apos;", u"'"}, {u"&nbsp;", u"\u00A0"}, {u"&lrm;", u""}, {u"&rlm;", u""},
    };
    QString out;
    out.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        if (s[i] != u'&') {
            out += s[i++];
            continue;
        }
        bool done = false;
        for (const auto& [entity, text] : named)
            if (s.sliced(i).startsWith(entity)) {
                out += text;
                i += entity.size();
                done = true;
                break;
            }
        if (!done && i + 2 < s.size() && s[i + 1] == u'#') {
            const qsizetype semi = s.indexOf(u';', i);
            if (semi > i + 2 && semi - i <= 10) {
                QStringView number = s.sliced(i + 2, semi - i - 2);
                bool ok = false;
                uint cp = 0;
                if (number.startsWith(u'x') || number.startsWith(u'X'))
                    cp = number.sliced(1).toUInt(&ok, 16);
                else
                    cp = number.toUInt(&ok, 10);
                if (ok && cp > 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
                    const char32_t c = cp;
                    out += QString::fromUcs4(&c, 1);
                    i = semi + 1;
                    done = true;
                }
            }
        }
        if (!done) out += s[i++];
    }
    return out;
}

bool IsVttKeywordBlock(QStringView line) {
    for (QStringView word : {QStringView(u"NOTE"), QStringView(u"STYLE"), QStringView(u"REGION")})
        if (line.startsWith(word) &&
            (line.size() == word.size() || line[word.size()] == u' ' || line[word.size()] == u'\t'))
            return true;
    return false;
}

} // namespace

EFormat FormatOf(const QString& fileName, QStringView text) {
    if (QFileInfo(fileName).suffix().compare(QLatin1String("vtt"), Qt::CaseInsensitive) == 0)
        return EFormat::Vtt;
    QStringView first;
    if (TLineReader(text).Next(first) && IsVttHeader(first)) return EFormat::Vtt;
    return EFormat::Srt;
}

bool IsSubtitleFileName(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.compare(QLatin1String("srt"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("vtt"), Qt::CaseInsensitive) == 0;
}

QString DecodeText(QByteArrayView bytes) {
    const auto startsWith = [&](std::initializer_list<unsigned char> bom) {
        if (bytes.size() < qsizetype(bom.size())) return false;
        qsizetype i = 0;
        for (unsigned char b : bom)
            if (static_cast<unsigned char>(bytes[i++]) != b) return false;
        return true;
    };
    const auto decode = [](QStringConverter::Encoding encoding, QByteArrayView data) {
        // Stateless: an incomplete character at the end reads as U+FFFD instead of vanishing.
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
        return QString(decoder(data));
    };
    if (startsWith({0xEF, 0xBB, 0xBF})) return decode(QStringConverter::Utf8, bytes.sliced(3));
    // UTF-16: a byte left over at the end (a file cut short) is half a character and is ignored.
    const auto even = [&](QByteArrayView data) { return data.first(data.size() & ~qsizetype(1)); };
    if (startsWith({0xFF, 0xFE})) return decode(QStringConverter::Utf16LE, even(bytes.sliced(2)));
    if (startsWith({0xFE, 0xFF})) return decode(QStringConverter::Utf16BE, even(bytes.sliced(2)));
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return Cp1252::Decode(bytes);
}

bool ParseSrtTime(QStringView text, qint64& ms) {
    text = text.trimmed();
    const qsizetype c1 = text.indexOf(u':');
    const qsizetype c2 = c1 < 0 ? -1 : text.indexOf(u':', c1 + 1);
    if (c2 < 0) return false;
    qsizetype dot = text.indexOf(u'.', c2 + 1);
    if (dot < 0) dot = text.indexOf(u',', c2 + 1);
    qint64 h = 0, m = 0, s = 0, f = 0;
    const QStringView seconds = dot < 0 ? text.sliced(c2 + 1) : text.sliced(c2 + 1, dot - c2 - 1);
    if (!Digits(text.first(c1), 1, 2, h) || !Digits(text.sliced(c1 + 1, c2 - c1 - 1), 1, 2, m) ||
        !Digits(seconds, 1, 2, s))
        return false;
    if (dot >= 0) {
        const QStringView fraction = text.sliced(dot + 1);
        if (!Digits(fraction, 1, 3, f)) return false;
        for (qsizetype n = fraction.size(); n < 3; ++n)
            f *= 10;
    }
    if (h > 23 || m > 59 || s > 59) return false;
    ms = ((h * 60 + m) * 60 + s) * 1000 + f;
    return true;
}

bool ParseVttTime(QStringView text, qint64& ms) {
    const qsizetype dot = text.lastIndexOf(u'.');
    if (dot < 0) return false;
    qint64 f = 0, s = 0, m = 0, h = 0;
    if (!Digits(text.sliced(dot + 1), 3, 3, f)) return false;
    const QStringView clock = text.first(dot);
    const qsizetype c2 = clock.lastIndexOf(u':');
    if (c2 < 0 || !Digits(clock.sliced(c2 + 1), 2, 2, s)) return false;
    const QStringView rest = clock.first(c2);
    const qsizetype c1 = rest.lastIndexOf(u':');
    if (!Digits(rest.sliced(c1 + 1), 2, 2, m)) return false;
    if (c1 >= 0 && !Digits(rest.first(c1), 2, 6, h)) return false;
    if (m > 59 || s > 59) return false;
    ms = ((h * 60 + m) * 60 + s) * 1000 + f;
    return true;
}

static QString FormatTime(qint64 ms, char separator) {
    ms = std::max<qint64>(ms, 0);
    return QString::asprintf("%02lld:%02lld:%02lld%c%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                             separator, ms % 1000);
}

QString FormatSrtTime(qint64 ms) {
    return FormatTime(ms, ',');
}

QString FormatVttTime(qint64 ms) {
    return FormatTime(ms, '.');
}

QString FormatGap(qint64 ms) {
    const qint64 magnitude = ms < 0 ? -ms : ms;
    return QString::asprintf("%s%lld.%03lld", ms < 0 ? "-" : "", magnitude / 1000, magnitude % 1000);
}

qint64 TimingCellMs(const QString& cell) {
    bool ok = false;
    double seconds = cell.trimmed().toDouble(&ok);
    if (!ok || !(seconds > 0)) return 0; // also NaN
    seconds = std::min(seconds, double(kMaxLineSeconds));
    return qint64(std::floor(seconds * 1000.0 + 1e-6));
}

QString SrtCaptionText(QString line) {
    if (line.size() > kMaxCellLength) line.truncate(kMaxCellLength);
    line.replace(QStringLiteral("<i>"), QString(kItalicToggle));
    line.replace(QStringLiteral("</i>"), QString(kItalicToggle));
    for (const char* tag : {"<u>", "</u>", "<b>", "</b>", "</font>"})
        line.remove(QLatin1String(tag));
    const QString fontTag = QStringLiteral("<font color=#");
    qsizetype from = 0;
    while ((from = line.indexOf(fontTag, from)) >= 0) {
        const qsizetype end = line.indexOf(QLatin1Char('>'), from + fontTag.size());
        if (end < 0) break; // an unclosed tag stays as text
        line.remove(from, end - from + 1);
    }
    return EightBitCaption(line);
}

QString VttCaptionText(QString text) {
    if (text.size() > kMaxCellLength) text.truncate(kMaxCellLength);
    // Tags go (class names, voices, languages, ruby, timestamps), <i> and </i> become toggles;
    // what lies between the tags is text with character references.
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('<'), i);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('>'), open);
        if (close < 0) {
            out += DecodeVttEntities(QStringView(text).sliced(i));
            break;
        }
        out += DecodeVttEntities(QStringView(text).sliced(i, open - i));
        const QStringView tag = QStringView(text).sliced(open + 1, close - open - 1);
        const QStringView name = tag.startsWith(u'/') ? tag.sliced(1) : tag;
        if (name == u"i" || name.startsWith(u"i.") || name.startsWith(u"i ")) out += kItalicToggle;
        i = close + 1;
    }
    return EightBitCaption(out);
}

TImportResult ImportSrt(CaptionScript& script, QStringView text) {
    TImportResult result;
    // The blocks are counted up to the last line that is not blank: a file without the final
    // empty line keeps its last subtitle before the STOP AUTO line, and empty lines after the
    // last block make no empty subtitle.
    int count = 0;
    {
        TLineReader lines(text);
        QStringView line;
        while (lines.Next(line))
            if (!IsBlank(line)) count = lines.Number();
    }
    const int blocks = (count + 3) / 4;
    EmptyTable(script, blocks + 2);
    result.TableReplaced = true;
    script.AddMarkerToCaptions(1, kAutoStart);
    script.SetCurrentRow(1);

    TLineReader lines(text);
    QStringView line;
    qint64 previousStart = 0;
    for (int i = 0; i < count && lines.Next(line); ++i) {
        const int row = i / 4 + 2;
        SetSubtitleLook(script, row);
        switch (i % 4) {
        case 0:
            script.SetCell(CaptionScript::ColLine, row, CutCell(line));
            break;
        case 1: {
            if (i == 1) {
                WriteTiming(script, 0, row, 0, previousStart);
                break;
            }
            const qsizetype arrow = line.indexOf(u" -->");
            qint64 start = 0, end = 0;
            // Only the end time's form is checked; what may follow it (positions) is not read.
            const QStringView endText = arrow >= 0 ? FirstWord(line.sliced(arrow + 4)) : QStringView();
            if (arrow < 0) {
                result.Error = QStringLiteral("Line %1: no \" -->\" in the time line %2")
                                   .arg(lines.Number())
                                   .arg(Quoted(line));
            } else if (!ParseSrtTime(line.first(arrow), start) || !ParseSrtTime(endText, end)) {
                result.Error = QStringLiteral("Line %1: %2 is not a time line of the form "
                                              "hh:nn:ss,zzz --> hh:nn:ss,zzz")
                                   .arg(lines.Number())
                                   .arg(Quoted(line));
            }
            if (!result.Error.isEmpty()) {
                result.FailedLine = lines.Number();
                result.Subtitles = row - 2;
                return result;
            }
            WriteTiming(script, i / 4, row, start, previousStart);
            break;
        }
        case 2:
            script.SetCell(CaptionScript::ColCaption, row, SrtCaptionText(line.toString()));
            break;
        default:
            break;
        }
    }
    const int stopRow = blocks + 2;
    script.AddMarkerToCaptions(stopRow, kAutoStop);
    script.SetCurrentRow(stopRow);
    result.Complete = true;
    result.Subtitles = blocks;
    return result;
}

TImportResult ImportVtt(CaptionScript& script, QStringView text) {
    TImportResult result;
    TLineReader lines(text);
    QStringView line;
    if (!lines.Next(line) || !IsVttHeader(line)) {
        result.FailedLine = 1;
        result.Error = QStringLiteral("Line 1: no WEBVTT header");
        return result;
    }
    // The header block runs to the first empty line.
    bool more = lines.SkipBlock();

    EmptyTable(script, 2);
    result.TableReplaced = true;
    script.AddMarkerToCaptions(1, kAutoStart);
    script.SetCurrentRow(1);
    const auto fail = [&](const QString& why) {
        result.FailedLine = lines.Number();
        result.Error = QStringLiteral("Line %1: %2").arg(lines.Number()).arg(why);
        return result;
    };
    qint64 previousStart = 0;
    int cue = 0;
    while (more) {
        if (!lines.NextNonBlank(line)) break;
        if (IsVttKeywordBlock(line)) {
            more = lines.SkipBlock();
            continue;
        }
        if (!line.contains(u"-->")) {
            // A cue identifier; its timing line follows.
            if (!lines.Next(line) || IsBlank(line)) return fail(QStringLiteral("a cue has no timing line"));
            if (!line.contains(u"-->"))
                return fail(QStringLiteral("no \"-->\" in the timing line %1").arg(Quoted(line)));
        }
        const qsizetype arrow = line.indexOf(u"-->");
        const QStringView endText = FirstWord(line.sliced(arrow + 3)); // cue settings follow
        qint64 start = 0, end = 0;
        if (!ParseVttTime(line.first(arrow).trimmed(), start) || !ParseVttTime(endText, end))
            return fail(QStringLiteral("%1 is not a timing line of the form hh:mm:ss.ttt --> hh:mm:ss.ttt")
                            .arg(Quoted(line)));
        QString caption;
        while ((more = lines.Next(line)) && !IsBlank(line)) {
            if (caption.size() >= kMaxCellLength) continue;
            if (!caption.isEmpty()) caption += QLatin1Char(' ');
            caption += line.left(kMaxCellLength);
        }
        const int row = cue + 2;
        script.InsertRows(row, 1);
        SetSubtitleLook(script, row);
        script.SetCell(CaptionScript::ColLine, row, QString::number(cue + 1));
        script.SetCell(CaptionScript::ColCaption, row, VttCaptionText(caption));
        WriteTiming(script, cue, row, start, previousStart);
        ++cue;
        result.Subtitles = cue;
    }
    // Like an SRT import: the STOP AUTO line after the last subtitle, then one empty line.
    script.AddMarkerToCaptions(cue + 2, kAutoStop);
    script.SetCurrentRow(cue + 2);
    result.Complete = true;
    return result;
}

TImportResult Import(CaptionScript& script, QStringView text, EFormat format) {
    return format == EFormat::Vtt ? ImportVtt(script, text) : ImportSrt(script, text);
}

static QByteArray ExportLines(const CaptionScript& script, EFormat format) {
    QString out;
    const QString crlf = QStringLiteral("\r\n");
    if (format == EFormat::Vtt) out += QStringLiteral("WEBVTT") + crlf + crlf;
    qint64 running = 0;
    int n = 1;
    for (int row = 1; row < script.RowCount(); ++row) {
        if (!IsExportedLine(script, row)) continue;
        const qint64 d = TimingCellMs(script.Cell(CaptionScript::ColTiming, row));
        const qint64 start = running;
        running += d;
        // 10 ms before the next start; a Timing under 10 ms cannot end before its own start.
        const qint64 end = d > 0 ? std::max(start, running - 10) : running;
        out += QString::number(n++) + crlf;
        if (format == EFormat::Vtt)
            out += FormatVttTime(start) + QStringLiteral(" --> ") + FormatVttTime(end) + crlf;
        else
            out += FormatSrtTime(start) + QStringLiteral(" --> ") + FormatSrtTime(end) + crlf;
        out += ExportCaption(script.Cell(CaptionScript::ColCaption, row), format) + crlf + crlf;
    }
    return out.toUtf8();
}

QByteArray ExportSrt(const CaptionScript& script) {
    return ExportLines(script, EFormat::Srt);
}

QByteArray ExportVtt(const CaptionScript& script) {
    return ExportLines(script, EFormat::Vtt);
}

QByteArray Export(const CaptionScript& script, EFormat format) {
    return ExportLines(script, format);
}

bool ReadSubtitleText(const QString& fileName, QString& text, QString* error) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Unable to open file \"%1\": %2").arg(fileName, file.errorString());
        return false;
    }
    if (file.size() > kMaxFileBytes) {
        if (error)
            *error = QStringLiteral("\"%1\" is too large for a subtitle file (%2 bytes, at most %3)")
                         .arg(fileName)
                         .arg(file.size())
                         .arg(kMaxFileBytes);
        return false;
    }
    // Read to the bound, not to the size: a device or a growing file may hold more.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaxFileBytes) {
        if (error)
            *error = QStringLiteral("Unable to read file \"%1\": %2").arg(fileName, file.errorString());
        return false;
    }
    text = DecodeText(bytes);
    return true;
}

bool WriteSubtitleFile(const CaptionScript& script, const QString& fileName, QString* error) {
    LogFileAdd(QStringLiteral("ExportSRT1Click"), fileName);
    QSaveFile file(fileName);
    const QByteArray bytes = Export(script, FormatOf(fileName));
    bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (!ok) {
        const QString why = file.errorString();
        ApplicationEvents1Exception(QStringLiteral("Cannot save \"%1\": %2").arg(fileName, why));
        if (error) *error = QStringLiteral("Unable to save file \"%1\": %2").arg(fileName, why);
        return false;
    }
    return true;
}

} // namespace SubtitleFile
