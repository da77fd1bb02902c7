/*
 * Turns the output tree to and from .otp text and files, and holds the small lookups and readers
 * that the port table builder and discovery share: the RGB colour table, the language-column
 * lookup and parsers for enquiry answers and GI replies. Writing emits one line per entry and one
 * TAB-indented line per child, both through Cp1252, and reading takes them back the same way.
 * Nothing here keeps state except the colour-name list, which is built once.
 */
#include "outputs/OutputConfig.h"

#include "support/Cp1252.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <limits>

// Each top-level text is checked, then its children; an empty tree gives false.
bool TOutputConfig::ContainsText(const QString& text) const {
    for (const auto& e : Entries) {
        if (e.Text.compare(text, Qt::CaseInsensitive) == 0) return true;
        for (const auto& c : e.Children)
            if (c.compare(text, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

bool OutputKind::IsKindName(const QString& text) {
    for (const QString* k : {&Serial, &Tcp, &Udp, &TextIP, &Tablet, &Lumivanta, &LumivantaRGB, &Zoom, &Obs})
        if (text == *k) return true;
    return false;
}

// The count of leading TABs is the level, and any level above 0 becomes a child of the last entry.
// So "TCP Port", "\thost:4000" and "\t\tX" give one entry whose children are "host:4000" and "X".
TOutputConfig ReadOutputConfig(const QByteArray& bytes) {
    TOutputConfig config;
    const QString text = Cp1252::Decode(bytes);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Dropping a trailing CR lets files with CR LF and with bare LF read the same.
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        int level = 0;
        while (level < line.size() && line.at(level) == QLatin1Char('\t'))
            ++level;
        const QString entry = line.mid(level);
        // Blank lines and lines of only TABs are dropped, so writing the tree back does not keep
        // them.
        if (entry.isEmpty()) continue;
        if (level == 0 || config.Entries.isEmpty())
            config.Entries.append({entry, {}});
        else
            config.Entries.last().Children.append(entry);
    }
    return config;
}

// Every line, the last included, ends with CR LF; an empty tree gives empty bytes.
QByteArray WriteOutputConfig(const TOutputConfig& config) {
    QByteArray out;
    for (const auto& e : config.Entries) {
        Cp1252::EncodeAppend(e.Text, out);
        out += "\r\n";
        for (const auto& c : e.Children) {
            out += '\t';
            Cp1252::EncodeAppend(c, out);
            out += "\r\n";
        }
    }
    return out;
}

bool LoadOutputConfigFile(const QString& path, TOutputConfig& config, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    config = ReadOutputConfig(f.readAll());
    return true;
}

bool SaveOutputConfigFile(const QString& path, const TOutputConfig& config, QString* error) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the old file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(WriteOutputConfig(config)) < 0 || !f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

namespace {
struct TColourRow {
    const char* Name;
    quint8 Palette;
    quint32 Custom;
};
// The row order is the order RGBColourList returns; names are matched exactly, case included.
constexpr TColourRow kColours[15] = {
    {"Red", 9, 0xFFFF00},       {"Green", 10, 0xFFFF00},    {"Yellow", 11, 0xFFFF00},
    {"Blue", 12, 0xFFFF00},     {"Magenta", 13, 0xFFFF00},  {"Cyan", 14, 0xFFFF00},
    {"White", 15, 0xFFFF00},    {"Amber", 11, 0xFFC000},    {"Custom Colour", 11, 0xFF7000},
    {"Amber #1", 11, 0xFF8000}, {"Amber #2", 11, 0xFF9000}, {"Amber #3", 11, 0xFFA000},
    {"Amber #4", 11, 0xFFB000}, {"Amber #5", 11, 0xFFC000}, {"Amber #6", 11, 0xFFD000},
};
} // namespace

const QStringList& RGBColourList() {
    // Built on the first call and reused after that.
    static const QStringList list = [] {
        QStringList l;
        for (const auto& c : kColours)
            l << QString::fromLatin1(c.Name);
        return l;
    }();
    return list;
}

quint8 ColourFromRGBColourList(const QString& c) {
    for (const auto& row : kColours)
        if (c == QLatin1String(row.Name)) return row.Palette;
    return 11;
}

quint32 DiscoveryCustomColour(const QString& name, int width) {
    // "Custom Colour" is the one name whose value depends on the width: 384 gives 0xFFB400, and
    // any other width gives the same value as its table row.
    if (name == QLatin1String("Custom Colour")) return width == 384 ? 0xFFB400 : 0xFF7000;
    for (const auto& row : kColours)
        if (name == QLatin1String(row.Name)) return row.Custom;
    return 0xFF7000;
}

int IndexFromLanguage(const QString& lang, const QStringList& headers) {
    // Searching from the end makes the last match win: with headers {"Caption","French","French"},
    // "French" gives 2.
    for (int i = static_cast<int>(headers.size()) - 1; i >= 0; --i)
        if (headers.at(i) == lang) return i;
    return -1;
}

QString FindValue(const QString& dataString, const QString& variable) {
    // Only the first occurrence counts, even when it sits inside a longer name. With
    // "DisplayWidth=352\r", the tail after "=" is "352\r" and the result is "352".
    const qsizetype at = dataString.indexOf(variable);
    // An empty Variable is found at position 0, so it is turned away here.
    if (at < 0 || variable.isEmpty()) return QString();
    const QString tail = dataString.mid(at + variable.size() + 1, 100);
    const qsizetype cr = tail.indexOf(QLatin1Char('\r'));
    return cr < 0 ? QString() : tail.left(cr);
}

// With answer "..\rW352\r.." and letter 'W', this gives 352; "\rW3x5\r" gives 35, because
// non-digits are skipped rather than ending the field.
int GetEnquiryValue(const QByteArray& answer, char letter) {
    const QByteArray key = QByteArray("\r") + letter;
    const qsizetype at = answer.indexOf(key);
    if (at < 0) return -1;
    qint64 value = 0;
    bool any = false;
    for (qsizetype i = at + 2; i < answer.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(answer.at(i));
        if (c < 0x20) break;
        if (c >= '0' && c <= '9') {
            // Held just past what an int holds, however many digits follow.
            value = std::min<qint64>(value * 10 + (c - '0'), qint64(std::numeric_limits<int>::max()) + 1);
            any = true;
        }
    }
    // Ten digits can pass what an int holds: such a field reads as the largest int, not as
    // whatever the overflow would make of it.
    return any ? static_cast<int>(std::min<qint64>(value, std::numeric_limits<int>::max())) : -1;
}

// The first 'V' anywhere counts: "V2.1a" gives "2.1".
QString GetEnquiryVersion(const QByteArray& answer) {
    const qsizetype at = answer.indexOf('V');
    if (at < 0) return QString();
    QString v;
    for (const char c : answer.mid(at + 1, 10)) {
        if (!((c >= '0' && c <= '9') || c == '.')) break;
        v += QLatin1Char(c);
    }
    return v;
}

namespace {
// The leading number of a short field ("0352", "64\r" -> 64); 0 when there is none.
double LeadingNumber(const QByteArray& field, bool allowPoint) {
    QByteArray digits;
    for (const char c : field.trimmed()) {
        // A second point ends the number, so "1.2.3" reads 1.2.
        if ((c >= '0' && c <= '9') || (allowPoint && c == '.' && !digits.contains('.')))
            digits += c;
        else
            break;
    }
    bool ok = false;
    const double v = digits.toDouble(&ok);
    return ok ? v : 0.0;
}
} // namespace

// For "W352H16V2.1", the W field "352H" reads 352, the H field "16V2" reads 16 and the V field
// "2.1" gives 21. The 1e-9 keeps a product such as 2.1 * 10 from landing just under 21 and
// truncating to 20.
TGiReply ReadGiReply(const QByteArray& reply) {
    TGiReply r;
    if (const qsizetype w = reply.indexOf('W'); w >= 0)
        r.Width = static_cast<int>(LeadingNumber(reply.mid(w + 1, 4), false));
    if (const qsizetype h = reply.indexOf('H'); h >= 0)
        r.Height = static_cast<int>(LeadingNumber(reply.mid(h + 1, 4), false));
    if (const qsizetype v = reply.indexOf('V'); v >= 0)
        r.Version = static_cast<int>(LeadingNumber(reply.mid(v + 1, 3), true) * 10.0 + 1e-9);
    return r;
}

void SplitDestination(const QString& destination, QString& address, QString& port) {
    // Splitting happens at the first colon, so "host:4000:1" gives address "host" and port
    // "4000:1".
    const qsizetype colon = destination.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        address = destination;
        port.clear();
    } else {
        address = destination.left(colon);
        port = destination.mid(colon + 1);
    }
}
