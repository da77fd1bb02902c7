/*
 * Reads and writes the operator's preferences through a QSettings store. Each Read helper changes
 * its target only when the key exists and its text parses, so the defaults set in TSettings
 * survive missing or malformed values. LoadFromRegistry and LoadDmxFromRegistry read separate
 * groups of keys, and SaveToRegistry writes both groups back and then syncs. OpenSettingsStore
 * chooses the store those calls use.
 */
#include "support/Settings.h"

#include "support/Log.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace {

void ReadInt(QSettings& s, const QString& key, int& value) {
    // A missing key gives an invalid QVariant, which leaves the value as it was.
    const QVariant v = s.value(key);
    if (!v.isValid()) return;
    bool ok = false;
    // Surrounding spaces are ignored: " 12 " reads as 12, while "12px" fails and keeps the old
    // value.
    const int i = v.toString().trimmed().toInt(&ok);
    if (ok) value = i;
}

void ReadColour(QSettings& s, const QString& key, TColourRef& value) {
    const QVariant v = s.value(key);
    if (!v.isValid()) return;
    bool ok = false;
    // Base 0 accepts decimal, 0x-prefixed hex and 0-prefixed octal, so "0x00FF00" and "65280" give
    // the same colour.
    const qint64 i = v.toString().trimmed().toLongLong(&ok, 0);
    // Both signed and unsigned 32-bit forms are accepted; -1 wraps to 0xFFFFFFFF.
    if (ok && i >= INT32_MIN && i <= UINT32_MAX) value = static_cast<TColourRef>(i);
}

void ReadBool(QSettings& s, const QString& key, bool& value) {
    const QVariant v = s.value(key);
    if (!v.isValid()) return;
    const QString t = v.toString().trimmed().toLower();
    // Case is ignored; any other text, such as "yes", leaves the default.
    if (t == QLatin1String("1") || t == QLatin1String("true")) value = true;
    else if (t == QLatin1String("0") || t == QLatin1String("false")) value = false;
}

void ReadString(QSettings& s, const QString& key, QString& value) {
    const QVariant v = s.value(key);
    // In an INI file, a value containing a comma comes back from QSettings as a QStringList; it is
    // rejected and the old value is kept.
    if (v.isValid() && v.canConvert<QString>() && v.typeId() != QMetaType::QStringList) value = v.toString();
}

void CheckPair(TColourPair& pair, TColourPair defaults) {
    // Both colours of the pair revert, not only the one that was read.
    if (pair.Text == pair.Background) pair = defaults;
}

} // namespace

QString TSettings::DefaultComPort() {
#ifdef Q_OS_WIN
    return QStringLiteral("COM1");
#else
    return QStringLiteral("ttyS0");
#endif
}

bool TSettings::LoadFromRegistry(QSettings& s) {
    LogFileAdd(QStringLiteral("LoadFromRegistry"), s.fileName());
    // A failure returns before any value is assigned, so every field keeps what it held,
    // ReOpenList included.
    if (s.status() == QSettings::AccessError) return false;
    // A missing INI file is not a failure; all values simply keep their defaults.
    if (QFileInfo f(s.fileName()); s.format() == QSettings::IniFormat && f.exists() && !f.isReadable())
        return false;

    ReadString(s, QStringLiteral("COM Port"), ComPort);
    ReadInt(s, QStringLiteral("Overall Brightness"), OverallBrightness);
    ReadInt(s, QStringLiteral("MainTop"), MainTop);
    ReadInt(s, QStringLiteral("MainLeft"), MainLeft);
    ReadInt(s, QStringLiteral("MainHeight"), MainHeight);
    ReadInt(s, QStringLiteral("MainWidth"), MainWidth);
    ReadString(s, QStringLiteral("MainForm.CaptionGrid.Font.Name"), CaptionGridFontName);
    ReadInt(s, QStringLiteral("MainForm.CaptionGrid.Font.Size"), CaptionGridFontSize);
    ReadColour(s, QStringLiteral("ShowModeColour"), ShowMode.Text);
    ReadColour(s, QStringLiteral("ShowModeBackColour"), ShowMode.Background);
    ReadColour(s, QStringLiteral("CaptionColour"), Caption.Text);
    ReadColour(s, QStringLiteral("CaptionBackgroundColour"), Caption.Background);
    ReadColour(s, QStringLiteral("CommentColour"), Comment.Text);
    ReadColour(s, QStringLiteral("CommentBackgroundColour"), Comment.Background);
    ReadColour(s, QStringLiteral("OverlengthColour"), Overlength.Text);
    ReadColour(s, QStringLiteral("OverlengthBackgroundColour"), Overlength.Background);
    ReadInt(s, QStringLiteral("MainForm.CaptionGrid.DefaultRowHeight"), CaptionGridDefaultRowHeight);
    ReadBool(s, QStringLiteral("DisableEndKeyInShowMode"), DisableEndKeyInShowMode);
    ReadString(s, QStringLiteral("StreamCastForm.ServiceEdit.Text"), StreamCastServiceURL);
    ReadString(s, QStringLiteral("UpdateServerURL"), UpdateServerURL);

    // Pairs are checked only after both halves have been read, so each pair is judged on its
    // stored text and background together.
    CheckPair(Comment, DefaultComment());
    CheckPair(Caption, DefaultCaption());
    CheckPair(Overlength, DefaultOverlength());
    CheckPair(ShowMode, DefaultShowMode());

    ReOpenList.clear();
    // The list always gets kReopenListSize entries; a missing slot is read as an empty string.
    for (int i = 0; i < kReopenListSize; ++i) {
        QString entry;
        ReadString(s, QStringLiteral("ReOpenList%1").arg(i), entry);
        ReOpenList.append(entry);
    }
    return true;
}

void TSettings::LoadDmxFromRegistry(QSettings& s) {
    // Unlike LoadFromRegistry, no status check is made here; each value follows the same
    // keep-on-missing rule.
    ReadInt(s, QStringLiteral("dmxsetup.UniverseSpin.Value"), DmxUniverse);
    ReadInt(s, QStringLiteral("dmxsetup.SubnetSpin.Value"), DmxSubnet);
    ReadInt(s, QStringLiteral("dmxsetup.NetSpin.Value"), DmxNet);
    ReadInt(s, QStringLiteral("dmxsetup.DMXSelector.ItemIndex"), DmxSelectorItemIndex);
    ReadBool(s, QStringLiteral("DMXSetup.UseListPosition"), DmxUseListPosition);
}

void TSettings::SaveToRegistry(QSettings& s) const {
    LogFileAdd(QStringLiteral("SaveToRegistry"), s.fileName());
    s.setValue(QStringLiteral("COM Port"), ComPort);
    s.setValue(QStringLiteral("Overall Brightness"), OverallBrightness);
    s.setValue(QStringLiteral("MainTop"), MainTop);
    s.setValue(QStringLiteral("MainLeft"), MainLeft);
    s.setValue(QStringLiteral("MainHeight"), MainHeight);
    s.setValue(QStringLiteral("MainWidth"), MainWidth);
    s.setValue(QStringLiteral("MainForm.CaptionGrid.Font.Name"), CaptionGridFontName);
    s.setValue(QStringLiteral("MainForm.CaptionGrid.Font.Size"), CaptionGridFontSize);
    s.setValue(QStringLiteral("ShowModeColour"), ShowMode.Text);
    s.setValue(QStringLiteral("ShowModeBackColour"), ShowMode.Background);
    s.setValue(QStringLiteral("CaptionColour"), Caption.Text);
    s.setValue(QStringLiteral("CaptionBackgroundColour"), Caption.Background);
    s.setValue(QStringLiteral("CommentColour"), Comment.Text);
    s.setValue(QStringLiteral("CommentBackgroundColour"), Comment.Background);
    s.setValue(QStringLiteral("OverlengthColour"), Overlength.Text);
    s.setValue(QStringLiteral("OverlengthBackgroundColour"), Overlength.Background);
    s.setValue(QStringLiteral("MainForm.CaptionGrid.DefaultRowHeight"), CaptionGridDefaultRowHeight);
    // Booleans are stored as 1 or 0, which ReadBool accepts on the next load.
    s.setValue(QStringLiteral("DisableEndKeyInShowMode"), DisableEndKeyInShowMode ? 1 : 0);
    s.setValue(QStringLiteral("dmxsetup.UniverseSpin.Value"), DmxUniverse);
    s.setValue(QStringLiteral("dmxsetup.SubnetSpin.Value"), DmxSubnet);
    s.setValue(QStringLiteral("dmxsetup.NetSpin.Value"), DmxNet);
    s.setValue(QStringLiteral("dmxsetup.DMXSelector.ItemIndex"), DmxSelectorItemIndex);
    s.setValue(QStringLiteral("DMXSetup.UseListPosition"), DmxUseListPosition ? 1 : 0);
    // Only as many slots as ReOpenList holds are written; higher-numbered keys already in the
    // store are left as they are.
    for (int i = 0; i < ReOpenList.size(); ++i) s.setValue(QStringLiteral("ReOpenList%1").arg(i), ReOpenList.at(i));
    s.setValue(QStringLiteral("StreamCastForm.ServiceEdit.Text"), StreamCastServiceURL);
    s.setValue(QStringLiteral("UpdateServerURL"), UpdateServerURL);
    // Pushes the written values to the registry or file now, rather than when the QSettings is
    // destroyed.
    s.sync();
}

std::unique_ptr<QSettings> OpenSettingsStore(const QString& fileOverride) {
    // A non-empty override always wins and is read as INI, on every platform.
    if (!fileOverride.isEmpty()) return std::make_unique<QSettings>(fileOverride, QSettings::IniFormat);
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\Brennhaven\\Lumivanta\\Captioning"),
                                       QSettings::NativeFormat);
#else
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::make_unique<QSettings>(folder + QStringLiteral("/Brennhaven/Lumivanta/Captioning.ini"),
                                       QSettings::IniFormat);
#endif
}
