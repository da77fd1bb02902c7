#pragma once
// The output configuration: a two-level tree, one top-level entry per output whose text is the
// output kind ("TCP Port", "TCP Lumivanta RGB", ...), with child lines holding the destination
// and the settings ("Language: Caption", "Width: 352", ...). The dialog edits it, "Ok" builds
// the live port table from it, and .otp files hold it as text: one line per entry in tree order,
// one TAB per nesting level, CR LF line ends, Windows-1252, no byte-order mark.
//
// Also here: the fixed names of the output kinds and setting lines, the colour list of the RGB
// signs and the small text readers the table builder and discovery share.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct TOutputConfigEntry {
    QString Text;         // the kind name, for a real output
    QStringList Children; // destination first, then the setting lines
    bool operator==(const TOutputConfigEntry&) const = default;
};

// Top-level entries from the top of the tree down.
struct TOutputConfig {
    QList<TOutputConfigEntry> Entries;
    bool operator==(const TOutputConfig&) const = default;

    // Adds an entry at the top of the tree, as every add button does.
    void InsertAtTop(const TOutputConfigEntry& e) { Entries.prepend(e); }
    // The serial-port menu: the whole tree becomes one "Serial Port" entry with PortName.
    void SetSingleSerialPort(const QString& portName) {
        Entries = {TOutputConfigEntry{QStringLiteral("Serial Port"), {portName}}};
    }
    // True when any entry, at any level, reads Text (case-insensitive).
    bool ContainsText(const QString& text) const;
};

namespace OutputKind {
inline const QString Serial = QStringLiteral("Serial Port");
inline const QString Tcp = QStringLiteral("TCP Port");
inline const QString Udp = QStringLiteral("UDP Port");
inline const QString TextIP = QStringLiteral("TextIP Port");
inline const QString Tablet = QStringLiteral("TABLET Port");
inline const QString Lumivanta = QStringLiteral("TCP Lumivanta");
inline const QString LumivantaRGB = QStringLiteral("TCP Lumivanta RGB");
inline const QString Zoom = QStringLiteral("ZOOM Port");
inline const QString Obs = QStringLiteral("OBS Port");
// The audience viewer: served by the program itself, every language at once, so it takes no
// slot of the port table (IsKindName is false for it, and older versions skip the entry).
inline const QString WebViewer = QStringLiteral("WEB Viewer");
// Kinds that take slots of the port table.
bool IsKindName(const QString& text);
} // namespace OutputKind

namespace SettingPrefix {
inline const QString Language = QStringLiteral("Language: ");
inline const QString Colour = QStringLiteral("Colour: ");
inline const QString Width = QStringLiteral("Width: ");
inline const QString Height = QStringLiteral("Height: ");
inline const QString CustomColour = QStringLiteral("Custom Colour: 0x");
inline const QString Version = QStringLiteral("Version: ");
inline const QString Brightness = QStringLiteral("Brightness: ");
inline const QString MaxViewers = QStringLiteral("Max Viewers: ");
} // namespace SettingPrefix

// .otp text <-> tree. Reading never fails: lines are taken as they come (a child line before any
// top-level entry, or one nested deeper than one level, is kept as well as the two-level tree
// allows: as a top-level entry, or as a child of the entry above).
TOutputConfig ReadOutputConfig(const QByteArray& bytes);
QByteArray WriteOutputConfig(const TOutputConfig& config);
// File wrappers; false (with Error) when the file cannot be read or written.
bool LoadOutputConfigFile(const QString& path, TOutputConfig& config, QString* error = nullptr);
bool SaveOutputConfigFile(const QString& path, const TOutputConfig& config, QString* error = nullptr);

// The 15 colour names of the RGB signs, in list order.
const QStringList& RGBColourList();
// Palette number of a colour name; 11 for any other text.
quint8 ColourFromRGBColourList(const QString& c);
// The custom colour discovery writes for a colour name (0xRRGGBB), given the sign's width.
quint32 DiscoveryCustomColour(const QString& name, int width);

// The language index of Lang: the position, from 0 at the Caption column, of the last of
// Headers (the Caption column's header and the language columns' headers, in column order) that
// equals Lang exactly; -1 if none.
int IndexFromLanguage(const QString& lang, const QStringList& headers);

// The value after Variable and one separator character, up to 100 characters cut at the first
// CR; empty if Variable is missing or no CR follows.
QString FindValue(const QString& dataString, const QString& variable);

// A numeric field of a sign's enquiry answer: CR, Letter, then the decimal digits up to the
// first control character, other characters skipped; -1 if missing or without digits.
int GetEnquiryValue(const QByteArray& answer, char letter);
// The version text of an enquiry answer: up to 10 characters after the first "V", cut at the
// first character that is neither a digit nor ".".
QString GetEnquiryVersion(const QByteArray& answer);

// What the table builder reads from a "GI" reply: the number after the first "W" (at most 4
// characters), after the first "H" (4 characters) and the version after the first "V"
// (3 characters) times ten, truncated. 0 where nothing readable is found.
struct TGiReply {
    int Width = 0;
    int Height = 0;
    int Version = 0;
};
TGiReply ReadGiReply(const QByteArray& reply);

// Address and port of an "address:port" destination, split at the first ":".
void SplitDestination(const QString& destination, QString& address, QString& port);
