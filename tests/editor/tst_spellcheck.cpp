// The spell checker and the spell check run without a window, on a tiny dictionary the test
// writes itself (so no installed word list decides the outcome): what counts as a word, the
// personal word list kept in its file, Ignore All, the dictionary choice kept in Spell.cfg,
// the run from a line to the end (never above it), Change, Change All over the remaining lines,
// Cancel keeping the corrections made, and one Undo restoring a corrected line.
#include "editor/SpellCheckRun.h"
#include "editor/SpellChecker.h"
#include "editor/UndoRing.h"
#include "script/CaptionScript.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using S = CaptionScript;

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A dictionary of a handful of words: "tiny" in Folder, and "other" knowing only "zebra".
void WriteDictionaries(const QString& folder) {
    // SET UTF-8 tells Hunspell to read the word list as UTF-8, so the entry "café" is taken as
    // written. TRY lists the letters Hunspell tries when it builds suggestions.
    WriteFile(folder + QStringLiteral("/tiny.aff"), "SET UTF-8\nTRY esianrtolcdugmphbyfvkwz\n");
    // The first line of a Hunspell .dic file is the entry count, here the nine words that follow.
    // "don't" and "café" are listed so that the apostrophe and accent cases can be judged correct.
    // Only lowercase "the" is listed, yet "The" at the start of a sentence is accepted through
    // Hunspell's capitalisation rules.
    WriteFile(folder + QStringLiteral("/tiny.dic"), "9\nhello\nworld\nthe\ncat\nsat\non\nmat\ncafé\ndon't\n");
    WriteFile(folder + QStringLiteral("/other.aff"), "SET UTF-8\n");
    // Knowing only "zebra" makes a switch easy to see: after SetDictionary("other"), "hello" turns
    // into a misspelling.
    WriteFile(folder + QStringLiteral("/other.dic"), "1\nzebra\n");
}

// Each word becomes Text@Start, so one list comparison checks both the word and its offset. For
// example, "world" found at index 6 gives "world@6".
QStringList WordTexts(const std::vector<TSpellChecker::TWord>& words) {
    QStringList out;
    for (const auto& w : words)
        out << QStringLiteral("%1@%2").arg(w.Text).arg(w.Start);
    return out;
}

// Row 0 holds the fixed headers, so caption i lands on row i + 1 and the row count is one more
// than the number of captions. The changed flag is cleared at the end so that later checks of
// Changed() see only what the run itself did.
void MakeScript(CaptionScript& s, const QStringList& captions) {
    s.SetColCount(S::kFixedColumns);
    s.SetFixedHeaders();
    s.SetRowCount(static_cast<int>(captions.size()) + 1);
    for (int i = 0; i < captions.size(); ++i) {
        s.SetCell(S::ColLine, i + 1, QString::number(i + 1));
        s.SetCell(S::ColCaption, i + 1, captions.at(i));
    }
    s.SetChanged(false);
}

// Starts at row 1 to leave out the header row, giving one entry per caption in script order.
QStringList Captions(const CaptionScript& s) {
    QStringList out;
    for (int r = 1; r < s.RowCount(); ++r)
        out << s.Cell(S::ColCaption, r);
    return out;
}
} // namespace

// FDir is replaced before every test, so the personal word list and Spell.cfg written by one test
// never reach the next.
class TstSpellCheck : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> FDir;

    QString DictFolder() const { return FDir->filePath(QStringLiteral("dicts")); }
    QString ConfigFolder() const { return FDir->filePath(QStringLiteral("config")); }
    // Each call builds a separate checker over the same config folder. Tests use a second checker
    // to see what was kept on disk rather than in memory. It returns nullptr when "tiny" cannot be
    // selected, and callers catch that with QVERIFY(checker).
    std::unique_ptr<TSpellChecker> MakeChecker() {
        auto checker = std::make_unique<TSpellChecker>(ConfigFolder(), QStringList{DictFolder()});
        if (!checker->SetDictionary(QStringLiteral("tiny"))) return nullptr;
        checker->LoadConfiguration();
        return checker;
    }

private slots:
    // QtTest calls init before each test function, so every test gets a new temporary folder
    // holding freshly written dictionaries.
    void init() {
        FDir = std::make_unique<QTemporaryDir>();
        WriteDictionaries(DictFolder());
    }

    void words_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("plain") << "Hello world" << QStringList{"Hello@0", "world@6"};
        // Offsets are QString indices. "(hello), " takes indices 0 to 8, so "hello" starts at 1
        // and "world" at 9. The brackets, comma and "!" are not part of any word.
        QTest::newRow("punctuation") << "(hello), world!" << QStringList{"hello@1", "world@9"};
        // An apostrophe between letters stays in the word, while the quotes around "quote" are
        // dropped. "don't '" takes indices 0 to 6, so "quote" starts at 7.
        QTest::newRow("apostrophe inside a word") << "don't 'quote'" << QStringList{"don't@0", "quote@7"};
        QTest::newRow("italic toggles separate words")
            << QStringLiteral("one\x1ftwo\x1f three") << QStringList{"one@0", "two@4", "three@9"};
        // "2nd" is dropped as a whole rather than split into "nd", and "42" gives nothing.
        QTest::newRow("digits are skipped") << "2nd take 42" << QStringList{"take@4"};
        QTest::newRow("abbreviations are skipped") << "the BBC said" << QStringList{"the@0", "said@8"};
        QTest::newRow("addresses are skipped") << "see www.example.org or http://x.y/z or me@example.org now"
                                               << QStringList{"see@0", "or@20", "or@36", "now@54"};
        QTest::newRow("hyphen separates") << "well-known" << QStringList{"well@0", "known@5"};
        // Each accented letter counts as one index here: "café" takes 0 to 3 and the space 4, so
        // "olé" starts at 5.
        QTest::newRow("accented letters") << "café olé" << QStringList{"café@0", "olé@5"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void words() {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        // Words is called on the class, with no checker, so splitting into words needs no
        // dictionary.
        QCOMPARE(WordTexts(TSpellChecker::Words(text)), words);
    }

    void misspellings() {
        auto checker = MakeChecker();
        QVERIFY(checker);
        QCOMPARE(checker->Dictionary(), QStringLiteral("tiny"));
        QCOMPARE(WordTexts(checker->Misspellings(QStringLiteral("The cat szat on teh mat"))),
                 (QStringList{"szat@8", "teh@16"}));
        QVERIFY(checker->HasMisspelling(QStringLiteral("hello wrold")));
        // The comma after "world" is stripped by the word split, and "café" and "don't" pass only
        // because tiny.dic lists them.
        QVERIFY(!checker->HasMisspelling(QStringLiteral("Hello world, café, don't")));
        QVERIFY(checker->Suggestions(QStringLiteral("wrold")).contains(QStringLiteral("world")));
    }

    void ignoreAllAndPersonalWords() {
        auto checker = MakeChecker();
        QVERIFY(checker);
        QSignalSpy changed(checker.get(), &TSpellChecker::changed);
        QVERIFY(checker->HasMisspelling(QStringLiteral("Lumivanta")));
        checker->IgnoreAll(QStringLiteral("Lumivanta"));
        QVERIFY(!checker->HasMisspelling(QStringLiteral("Lumivanta"))); // the cache was emptied
        QCOMPARE(changed.count(), 1);
        // Ignore All lasts for the session only.
        QVERIFY(MakeChecker()->HasMisspelling(QStringLiteral("Lumivanta")));

        QVERIFY(checker->AddToPersonal(QStringLiteral("Brennhaven")));
        QVERIFY(!checker->HasMisspelling(QStringLiteral("Brennhaven")));
        QFile f(checker->PersonalWordsPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("Brennhaven\n"));
        f.close();
        QCOMPARE(QFileInfo(checker->PersonalWordsPath()).path(), ConfigFolder());
        // A later start knows the word.
        auto later = MakeChecker();
        QVERIFY(!later->HasMisspelling(QStringLiteral("Brennhaven")));
        QCOMPARE(later->PersonalWords(), QStringList{QStringLiteral("Brennhaven")});
        QVERIFY(later->RemoveFromPersonal(QStringLiteral("Brennhaven")));
        QVERIFY(later->HasMisspelling(QStringLiteral("Brennhaven")));
        QVERIFY(MakeChecker()->HasMisspelling(QStringLiteral("Brennhaven")));
    }

    void dictionaryChoice() {
        // No SetDictionary call is made here, so the choice must come from LoadConfiguration.
        TSpellChecker checker(ConfigFolder(), {DictFolder()});
        // The expected list is in name order, "other" before "tiny".
        QCOMPARE(checker.AvailableDictionaries(), (QStringList{"other", "tiny"}));
        // No choice recorded and no en_US in the folder: the first installed one is taken.
        QVERIFY(checker.LoadConfiguration());
        QVERIFY(checker.HasDictionary());
        QVERIFY(checker.SetDictionary(QStringLiteral("other")));
        QVERIFY(!checker.HasMisspelling(QStringLiteral("zebra")));
        QVERIFY(checker.HasMisspelling(QStringLiteral("hello")));
        QCOMPARE(QSettings(ConfigFolder() + QStringLiteral("/Spell.cfg"), QSettings::IniFormat)
                     .value(QStringLiteral("Dictionary"))
                     .toString(),
                 QStringLiteral("other"));
        // Kept for the next start.
        TSpellChecker next(ConfigFolder(), {DictFolder()});
        QVERIFY(next.LoadConfiguration());
        QCOMPARE(next.Dictionary(), QStringLiteral("other"));
        // A name that is not installed, or is a path, is refused and changes nothing.
        for (const QString& bad : {QStringLiteral("missing"), QStringLiteral("../dicts/tiny"), QString()})
            QVERIFY(!next.SetDictionary(bad));
        // The refused names included an empty string and a relative path that climbs out of the
        // folder. Neither replaced the earlier choice.
        QCOMPARE(next.Dictionary(), QStringLiteral("other"));
    }

    void installedEnglish() {
        // The program's default: the installed en_US (and en_GB selectable).
        TSpellChecker checker(ConfigFolder());
        if (!checker.AvailableDictionaries().contains(QStringLiteral("en_US")))
            QSKIP("hunspell-en-us is not installed");
        QVERIFY(checker.LoadConfiguration());
        // The config folder is new for this test, so no recorded choice exists and en_US is picked
        // as the default.
        QCOMPARE(checker.Dictionary(), QStringLiteral("en_US"));
        QVERIFY(checker.HasMisspelling(QStringLiteral("Helo world")));
        QVERIFY(!checker.HasMisspelling(QStringLiteral("Hello world")));
        QVERIFY(checker.AvailableDictionaries().contains(QStringLiteral("en_GB")));
        QVERIFY(checker.SetDictionary(QStringLiteral("en_GB")));
        // "colour" is the British spelling, so accepting it shows that en_GB is really in use.
        QVERIFY(!checker.HasMisspelling(QStringLiteral("colour")));
    }

    void runFromCurrentLine() {
        auto checker = MakeChecker();
        QVERIFY(checker);
        CaptionScript s;
        TUndoRing undo(s);
        MakeScript(s, {"teh cat", "teh mat", "hello wrold", "the kat sat", "on teh mat"});
        TSpellCheckRun run(s, *checker, 2);
        QList<int> prompts;
        // WordPrompt is called with the row each time a question is placed, giving 2, 3, 4 and 5
        // in this run.
        run.WordPrompt = [&](int row) { prompts << row; };
        QVERIFY(run.Start());
        QCOMPARE(run.Question()->Row, 2);
        QCOMPARE(run.Question()->Word, QStringLiteral("teh"));
        run.Change(QStringLiteral("the"));
        QCOMPARE(run.Question()->Row, 3);
        QCOMPARE(run.Question()->Word, QStringLiteral("wrold"));
        QCOMPARE(run.Question()->Start, 6);
        run.Ignore();
        QCOMPARE(run.Question()->Word, QStringLiteral("kat"));
        run.Change(QStringLiteral("cat"));
        QCOMPARE(run.Question()->Row, 5);
        run.Cancel();
        QVERIFY(run.Finished());
        QVERIFY(run.Cancelled());
        // Line 1 never checked; the corrections made before Cancel are kept.
        QCOMPARE(Captions(s),
                 (QStringList{"teh cat", "the mat", "hello wrold", "the cat sat", "on teh mat"}));
        QCOMPARE(prompts, (QList<int>{2, 3, 4, 5}));
        // Only rows 2 and 4 had text replaced. Row 3 was ignored, and row 5 was still being asked
        // about when the run was cancelled.
        QCOMPARE(run.CorrectedRows(), (QList<int>{2, 4}));
        QVERIFY(s.Changed());
        // One Undo per corrected line, newest first.
        QVERIFY(undo.Undo());
        // The newest point belongs to row 4, so the first Undo restores "kat" there while row 2
        // keeps its correction.
        QCOMPARE(s.Cell(S::ColCaption, 4), QStringLiteral("the kat sat"));
        QCOMPARE(s.Cell(S::ColCaption, 2), QStringLiteral("the mat"));
        QVERIFY(undo.Undo());
        QCOMPARE(s.Cell(S::ColCaption, 2), QStringLiteral("teh mat"));
    }

    void twoCorrectionsOnOneLineAreOneUndo() {
        auto checker = MakeChecker();
        QVERIFY(checker);
        CaptionScript s;
        TUndoRing undo(s);
        MakeScript(s, {"teh kat szat"});
        // All three misspellings are on the one line, and each Change moves to the next word on
        // it.
        TSpellCheckRun run(s, *checker, 1);
        QVERIFY(run.Start());
        run.Change(QStringLiteral("the"));
        run.Change(QStringLiteral("cat"));
        run.Change(QStringLiteral("sat"));
        QVERIFY(run.Finished());
        QVERIFY(!run.Cancelled());
        QCOMPARE(s.Cell(S::ColCaption, 1), QStringLiteral("the cat sat"));
        // Three replacements on the same row make one undo point, so a single Undo brings back all
        // three words.
        QCOMPARE(undo.Count(), 1);
        QVERIFY(undo.Undo());
        QCOMPARE(s.Cell(S::ColCaption, 1), QStringLiteral("teh kat szat"));
    }

    void changeAllOverRemainingLines() {
        auto checker = MakeChecker();
        QVERIFY(checker);
        CaptionScript s;
        TUndoRing undo(s);
        MakeScript(s, {"teh cat", "hello", "teh mat teh", "Teh cat", "on teh mat"});
        TSpellCheckRun run(s, *checker, 2);
        QVERIFY(run.Start());
        // Row 2, "hello", is correct, so the first question is on row 3 even though the run starts
        // at row 2.
        QCOMPARE(run.Question()->Row, 3);
        // ChangeAll replaces exact-case "teh" in rows 3 to 5, including both occurrences on row 3
        // and the one on row 5. It leaves row 1 and the capitalised "Teh" on row 4 alone.
        run.ChangeAll(QStringLiteral("the"));
        // Case-sensitive, from the questioned line to the last; lines above keep theirs.
        QCOMPARE(Captions(s), (QStringList{"teh cat", "hello", "the mat the", "Teh cat", "on the mat"}));
        QCOMPARE(run.Question()->Row, 4);
        QCOMPARE(run.Question()->Word, QStringLiteral("Teh"));
        run.Ignore();
        // Row 5 was already corrected by ChangeAll, so ignoring "Teh" ends the run.
        QVERIFY(run.Finished());
        // One Undo restores rows 3 and 5 together, so ChangeAll recorded a single point for all of
        // its rows.
        QVERIFY(undo.Undo());
        QCOMPARE(Captions(s), (QStringList{"teh cat", "hello", "teh mat teh", "Teh cat", "on teh mat"}));
    }

    void spellCheckOneLine() {
        auto checker = MakeChecker();
        QVERIFY(checker);
        CaptionScript s;
        MakeScript(s, {"teh", "teh", "teh"});
        // The fourth argument stops the run at row 2, so the "teh" on row 3 is never asked about
        // and one Change ends the run.
        TSpellCheckRun run(s, *checker, 2, 2);
        QVERIFY(run.Start());
        run.Change(QStringLiteral("the"));
        QVERIFY(run.Finished());
        QCOMPARE(Captions(s), (QStringList{"teh", "the", "teh"}));
    }

    void editedWhileAsked() {
        // The operator changes the line while the dialog asks about it: nothing is written over
        // the new text; the line is checked again as it stands.
        auto checker = MakeChecker();
        QVERIFY(checker);
        CaptionScript s;
        MakeScript(s, {"hello wrold"});
        TSpellCheckRun run(s, *checker, 1);
        QVERIFY(run.Start());
        // The cell is written directly, as the operator would edit it, while the question about
        // "wrold" is still open.
        s.SetCell(S::ColCaption, 1, QStringLiteral("world kat"));
        run.Change(QStringLiteral("world"));
        QCOMPARE(s.Cell(S::ColCaption, 1), QStringLiteral("world kat"));
        // "world" is in the dictionary, so checking the edited line again lands on "kat".
        QCOMPARE(run.Question()->Word, QStringLiteral("kat"));
    }

    void addAndIgnoreAllInRun() {
        auto checker = MakeChecker();
        QVERIFY(checker);
        CaptionScript s;
        MakeScript(s, {"Zork and Quux", "Zork Quux"});
        TSpellCheckRun run(s, *checker, 1);
        QVERIFY(run.Start());
        QCOMPARE(run.Question()->Word, QStringLiteral("Zork"));
        // Add puts "Zork" in the personal list in this test's own config folder, and the run moves
        // on to the next word.
        run.Add();
        // "and" is not in tiny.dic, so it is asked about like any other unknown word.
        QCOMPARE(run.Question()->Word, QStringLiteral("and"));
        run.Ignore();
        QCOMPARE(run.Question()->Word, QStringLiteral("Quux"));
        run.IgnoreAll();
        // Neither is asked again on line 2.
        QVERIFY(run.Finished());
        // Add, Ignore and IgnoreAll replace no text, so the script is still unchanged.
        QVERIFY(!s.Changed());
    }
};

// Runs the test functions with a core application only, with no GUI.
QTEST_GUILESS_MAIN(TstSpellCheck)
#include "tst_spellcheck.moc"
