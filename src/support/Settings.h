#pragma once
// The operator's preferences, typed, with their defaults in one place. The main window reads
// them once at start-up (LoadFromRegistry) and writes them all back when it closes
// (SaveToRegistry). On Windows they live in the registry key
// HKEY_CURRENT_USER\Software\Brennhaven\Lumivanta\Captioning, elsewhere in an INI file with
// the same value names; --settings FILE points the program at another file.
//
// Core objects never open the store themselves: they receive the values they need.

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

// Colours are 0x00BBGGRR, red in the low byte.
using TColourRef = quint32;

struct TColourPair {
    TColourRef Text;
    TColourRef Background;
};

struct TSettings {
    static constexpr int kReopenListSize = 10;

    QString ComPort = DefaultComPort();
    int OverallBrightness = 100;
    // Window placement; -1 means "not stored": the window keeps its designed place and size.
    int MainTop = -1;
    int MainLeft = -1;
    int MainHeight = -1;
    int MainWidth = -1;
    QString CaptionGridFontName = QStringLiteral("MS Sans Serif");
    int CaptionGridFontSize = 10;
    TColourPair ShowMode = DefaultShowMode();
    TColourPair Caption = DefaultCaption();
    TColourPair Comment = DefaultComment();
    TColourPair Overlength = DefaultOverlength();
    int CaptionGridDefaultRowHeight = 24;
    bool DisableEndKeyInShowMode = false;
    // Values of the DMX setup dialog; read after the window is first shown.
    int DmxUniverse = 0;
    int DmxSubnet = 0;
    int DmxNet = 0;
    int DmxSelectorItemIndex = 0;
    bool DmxUseListPosition = false;
    // The recently used files, most recent first, "" for an unused slot. Exactly ten entries
    // after a successful read; empty when the store could not be opened.
    QStringList ReOpenList;
    // The streaming-text service's address ("http://host:port"), as typed in the StreamCast
    // window; empty until the operator gives one.
    QString StreamCastServiceURL;
    // The update server ("https://host[:port][/folder]"); empty: no update check at all.
    QString UpdateServerURL;

    static QString DefaultComPort();
    static constexpr TColourPair DefaultShowMode() { return {0x0000FFFF, 0x00000000}; }
    static constexpr TColourPair DefaultCaption() { return {0x0000FFFF, 0x00000000}; }
    static constexpr TColourPair DefaultComment() { return {0x00FFFFFF, 0x00000000}; }
    static constexpr TColourPair DefaultOverlength() { return {0x00FFFF00, 0x000000FF}; }

    // Reads every value but the five DMX values; a missing value or one of the wrong type keeps
    // its default. A colour pair whose two colours are equal is reset to its defaults.
    // Returns false when the store cannot be read (then nothing is applied and the reopen list
    // stays empty).
    bool LoadFromRegistry(QSettings& store);
    // The five DMX values, read once the DMX setup exists.
    void LoadDmxFromRegistry(QSettings& store);
    // Writes every value, in the documented order.
    void SaveToRegistry(QSettings& store) const;
};

// The store: the given INI file when FileOverride is not empty, else the platform's place.
std::unique_ptr<QSettings> OpenSettingsStore(const QString& fileOverride = QString());
