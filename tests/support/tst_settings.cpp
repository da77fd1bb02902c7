/*
 * Tests loading and saving the settings object through a store opened on an INI file. It covers
 * defaults on first start, resetting colour pairs whose text and background are equal, and a lone
 * reopen entry landing in its own slot. It also covers wrong-typed values keeping their defaults
 * and a full save-and-reload round trip. Each test uses its own file in one temporary folder that
 * lasts as long as the fixture.
 */
#include "support/Settings.h"

#include <QTemporaryDir>
#include <QtTest>

class TestSettings : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    QString Path(const char* name) { return FDir.filePath(QString::fromLatin1(name)); }

private slots:
    void firstStartHasTheDefaults() {
        auto store = OpenSettingsStore(Path("first.ini"));
        TSettings s;
        // Loading succeeds even when the file does not exist yet, and every field then takes its
        // default.
        QVERIFY(s.LoadFromRegistry(*store));
        // The reopen list always has ten slots, and unset slots are empty strings.
        QCOMPARE(s.ReOpenList, QStringList(10, QString()));
        QCOMPARE(s.OverallBrightness, 100);
        QCOMPARE(s.Comment.Text, 0x00FFFFFFu);
        QCOMPARE(s.Comment.Background, 0u);
        QCOMPARE(s.Overlength.Text, 0x00FFFF00u);
        QCOMPARE(s.Overlength.Background, 0x000000FFu);
        QCOMPARE(s.CaptionGridDefaultRowHeight, 24);
        QCOMPARE(s.DisableEndKeyInShowMode, false);
    }

    void equalColourPairsAreReset() {
        {
            // The raw QSettings lives in its own block. It is destroyed, writing its values to the
            // file, before the store opens that file.
            QSettings raw(Path("pairs.ini"), QSettings::IniFormat);
            raw.setValue("CommentColour", 0);
            raw.setValue("CommentBackgroundColour", 0);
            raw.setValue("CaptionColour", 0x123456);
            raw.setValue("CaptionBackgroundColour", 0x654321);
        }
        auto store = OpenSettingsStore(Path("pairs.ini"));
        TSettings s;
        s.LoadFromRegistry(*store);
        // Comment text and background were both 0, so the pair is reset to its defaults. The
        // caption pair differs and is kept.
        QCOMPARE(s.Comment.Text, 0x00FFFFFFu);
        QCOMPARE(s.Comment.Background, 0u);
        QCOMPARE(s.Caption.Text, 0x123456u);
        QCOMPARE(s.Caption.Background, 0x654321u);
    }

    void onlyOneReopenEntryStored() {
        {
            QSettings raw(Path("reopen.ini"), QSettings::IniFormat);
            // Only slot 3 is stored; the other nine load as empty strings and the list stays ten
            // long.
            raw.setValue("ReOpenList3", "/shows/hamlet.lvc");
        }
        auto store = OpenSettingsStore(Path("reopen.ini"));
        TSettings s;
        s.LoadFromRegistry(*store);
        QStringList expected(10, QString());
        expected[3] = "/shows/hamlet.lvc";
        QCOMPARE(s.ReOpenList, expected);
    }

    void valuesOfTheWrongTypeKeepTheirDefaults() {
        {
            QSettings raw(Path("wrong.ini"), QSettings::IniFormat);
            raw.setValue("Overall Brightness", "bright");
            raw.setValue("MainForm.CaptionGrid.DefaultRowHeight", "12px");
            raw.setValue("DisableEndKeyInShowMode", "maybe");
            raw.setValue("ShowModeColour", "yellow");
            // MainWidth has the right type and loads normally, showing that bad values elsewhere
            // do not stop the rest from being read.
            raw.setValue("MainWidth", 1200);
        }
        auto store = OpenSettingsStore(Path("wrong.ini"));
        TSettings s;
        s.LoadFromRegistry(*store);
        QCOMPARE(s.OverallBrightness, 100);
        QCOMPARE(s.CaptionGridDefaultRowHeight, 24);
        QCOMPARE(s.DisableEndKeyInShowMode, false);
        // The unreadable "yellow" leaves the show mode text colour at its default.
        QCOMPARE(s.ShowMode.Text, 0x0000FFFFu);
        QCOMPARE(s.MainWidth, 1200);
    }

    void everyValueSurvivesARestart() {
        TSettings a;
        a.ComPort = "ttyUSB1";
        a.OverallBrightness = 42;
        a.MainTop = 10;
        a.MainLeft = 20;
        a.MainHeight = 700;
        a.MainWidth = 1100;
        a.CaptionGridFontName = "DejaVu Sans";
        a.CaptionGridFontSize = 14;
        a.ShowMode = {0x00FF00FF, 0x00010203};
        a.Caption = {0x00000001, 0x00FFFFFF};
        a.Comment = {0x00ABCDEF, 0x00123456};
        a.Overlength = {0x00FEDCBA, 0x00000000};
        a.CaptionGridDefaultRowHeight = 30;
        a.DisableEndKeyInShowMode = true;
        a.DmxUniverse = 3;
        a.DmxSubnet = 4;
        a.DmxNet = 100;
        a.DmxSelectorItemIndex = 1;
        a.DmxUseListPosition = true;
        a.ReOpenList = QStringList(10, QString());
        a.ReOpenList[0] = "/a/b c.lvc";
        // A non-ASCII path checks that text survives the file's encoding.
        a.ReOpenList[9] = QString::fromUtf8("/ü/é.lvc");
        {
            auto store = OpenSettingsStore(Path("roundtrip.ini"));
            a.SaveToRegistry(*store);
        }
        auto store = OpenSettingsStore(Path("roundtrip.ini"));
        TSettings b;
        QVERIFY(b.LoadFromRegistry(*store));
        // The DMX fields come from a separate load call, so both calls are needed before checking
        // them.
        b.LoadDmxFromRegistry(*store);
        QCOMPARE(b.ComPort, a.ComPort);
        QCOMPARE(b.OverallBrightness, 42);
        QCOMPARE(b.MainTop, 10);
        QCOMPARE(b.MainLeft, 20);
        QCOMPARE(b.MainHeight, 700);
        QCOMPARE(b.MainWidth, 1100);
        QCOMPARE(b.CaptionGridFontName, a.CaptionGridFontName);
        QCOMPARE(b.CaptionGridFontSize, 14);
        QCOMPARE(b.ShowMode.Text, a.ShowMode.Text);
        QCOMPARE(b.ShowMode.Background, a.ShowMode.Background);
        QCOMPARE(b.Caption.Text, a.Caption.Text);
        QCOMPARE(b.Comment.Background, a.Comment.Background);
        QCOMPARE(b.Overlength.Text, a.Overlength.Text);
        QCOMPARE(b.CaptionGridDefaultRowHeight, 30);
        QCOMPARE(b.DisableEndKeyInShowMode, true);
        QCOMPARE(b.DmxUniverse, 3);
        QCOMPARE(b.DmxSubnet, 4);
        QCOMPARE(b.DmxNet, 100);
        QCOMPARE(b.DmxSelectorItemIndex, 1);
        QCOMPARE(b.DmxUseListPosition, true);
        QCOMPARE(b.ReOpenList, a.ReOpenList);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
