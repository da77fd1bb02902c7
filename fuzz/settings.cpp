// The settings file as start-up reads it: whatever the file holds, the values read stay in their
// bounds (ten reopen entries, no colour pair drawn in one colour, no text longer than the file),
// and what is read, written and read again is the same: reading is a fixed point of writing,
// and the second file written is byte for byte the first.
#include "FuzzCheck.h"

#include "support/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {
bool Same(const TSettings& a, const TSettings& b) {
    auto pair = [](const TColourPair& x, const TColourPair& y) {
        return x.Text == y.Text && x.Background == y.Background;
    };
    return a.ComPort == b.ComPort && a.OverallBrightness == b.OverallBrightness && a.MainTop == b.MainTop &&
           a.MainLeft == b.MainLeft && a.MainHeight == b.MainHeight && a.MainWidth == b.MainWidth &&
           a.CaptionGridFontName == b.CaptionGridFontName && a.CaptionGridFontSize == b.CaptionGridFontSize &&
           pair(a.ShowMode, b.ShowMode) && pair(a.Caption, b.Caption) && pair(a.Comment, b.Comment) &&
           pair(a.Overlength, b.Overlength) &&
           a.CaptionGridDefaultRowHeight == b.CaptionGridDefaultRowHeight &&
           a.DisableEndKeyInShowMode == b.DisableEndKeyInShowMode && a.DmxUniverse == b.DmxUniverse &&
           a.DmxSubnet == b.DmxSubnet && a.DmxNet == b.DmxNet &&
           a.DmxSelectorItemIndex == b.DmxSelectorItemIndex && a.DmxUseListPosition == b.DmxUseListPosition &&
           a.ReOpenList == b.ReOpenList && a.StreamCastServiceURL == b.StreamCastServiceURL &&
           a.UpdateServerURL == b.UpdateServerURL;
}

// In memory where the system has such a folder: the store writes each file safely (synced to
// disk), which on a disk would make every run wait for it.
const QTemporaryDir& Folder() {
    static const QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                       ? QStringLiteral("/dev/shm/lumivanta-fuzz-settings-XXXXXX")
                                       : QDir::tempPath() +
                                             QStringLiteral("/lumivanta-fuzz-settings-XXXXXX"));
    return dir;
}

// A file name used once: the settings store keeps parsed files by name.
QString FreshName() {
    static quint64 n = 0;
    return Folder().filePath(QStringLiteral("settings-%1.ini").arg(++n));
}

TSettings Read(const QString& path) {
    QSettings store(path, QSettings::IniFormat);
    TSettings s;
    FUZZ_CHECK(s.LoadFromRegistry(store));
    s.LoadDmxFromRegistry(store);
    return s;
}

QString Write(const TSettings& s) {
    const QString path = FreshName();
    QSettings store(path, QSettings::IniFormat);
    s.SaveToRegistry(store);
    return path;
}

QByteArray Contents(const QString& path) {
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::ReadOnly));
    return f.readAll();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FUZZ_CHECK(Folder().isValid());
    const QString input = FreshName();
    {
        QFile f(input);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const TSettings first = Read(input);

    // Bounds.
    FUZZ_CHECK(first.ReOpenList.size() == TSettings::kReopenListSize);
    for (const TColourPair& p : {first.ShowMode, first.Caption, first.Comment, first.Overlength})
        FUZZ_CHECK(p.Text != p.Background);
    QStringList texts = first.ReOpenList;
    texts << first.ComPort << first.CaptionGridFontName << first.StreamCastServiceURL
          << first.UpdateServerURL;
    for (const QString& t : texts)
        FUZZ_CHECK(t.size() <= qsizetype(size) + 16);

    // Read, written, read again: the same values; written again: the same file.
    const QString written = Write(first);
    const TSettings second = Read(written);
    FUZZ_CHECK(Same(first, second));
    const QString rewritten = Write(second);
    FUZZ_CHECK(Contents(written) == Contents(rewritten));

    for (const QString& path : {input, written, rewritten})
        QFile::remove(path);
    return 0;
}
