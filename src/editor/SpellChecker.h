#pragma once
// The spell checker: Hunspell with one dictionary at a time (en_US unless the operator chose
// another in "Setup Spell Checker"), the operator's personal word list, and the words ignored
// for the rest of the session. It splits a caption into words, says which are misspelled and
// what it suggests, and answers the grid's question whether a text holds any misspelled word
// from a cache that is emptied whenever the dictionary or the word lists change.
//
// The configuration (the chosen dictionary) and the personal word list are kept in a folder
// of their own, the user's data folder in the program, a temporary folder in tests:
// "Spell.cfg" and "PersonalWords.dic" (one word a line, UTF-8).
//
// Words are runs of letters, with apostrophes inside a word; the italic toggle and every other
// character separate words. Words with digits, internet and mail addresses, and abbreviations
// (words in capitals) are skipped.

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class Hunspell;

class TSpellChecker : public QObject {
    Q_OBJECT
public:
    static QString DefaultDictionary() { return QStringLiteral("en_US"); }
    static QString ConfigFileName() { return QStringLiteral("Spell.cfg"); }
    static QString PersonalFileName() { return QStringLiteral("PersonalWords.dic"); }
    // Where installed Hunspell dictionaries are looked for, after the user's own folder
    // "Dictionaries" beside the configuration.
    static QStringList SystemDictionaryFolders();
    static QString UserDictionaryFolder() { return QStringLiteral("Dictionaries"); }

    struct TWord {
        int Start = 0;
        int Length = 0;
        QString Text;
        bool operator==(const TWord&) const = default;
    };

    // ConfigFolder: where Spell.cfg and the personal word list live. DictionaryFolders: where
    // to look for "<name>.aff" and "<name>.dic" (empty: the user's folder, then the system's).
    explicit TSpellChecker(QString configFolder, QStringList dictionaryFolders = {},
                           QObject* parent = nullptr);
    ~TSpellChecker() override;

    // The installed dictionaries (names such as "en_US"), sorted, each listed once.
    QStringList AvailableDictionaries() const;
    // Loads the dictionary named in Spell.cfg (en_US when none is named or it is missing) and
    // the personal word list. Returns whether a dictionary is loaded.
    bool LoadConfiguration();
    // Loads a dictionary by name and records the choice in Spell.cfg. False, and the current
    // dictionary kept, when it is not installed or cannot be read.
    bool SetDictionary(const QString& name);
    QString Dictionary() const { return FDictionary; }
    bool HasDictionary() const { return FHunspell != nullptr; }

    // The words of Text as checked (see above).
    static std::vector<TWord> Words(const QString& text);
    bool IsCorrect(const QString& word) const;
    // The misspelled words of Text, in order.
    std::vector<TWord> Misspellings(const QString& text) const;
    // Whether Text holds at least one misspelled word (cached by text).
    bool HasMisspelling(const QString& text) const;
    QStringList Suggestions(const QString& word) const;

    // Ignore All: the word passes for the rest of the session.
    void IgnoreAll(const QString& word);
    // Add: the word joins the personal word list (kept in its file at once). False when the
    // file cannot be written (the word still passes for this session).
    bool AddToPersonal(const QString& word);
    bool RemoveFromPersonal(const QString& word);
    QStringList PersonalWords() const;
    QString PersonalWordsPath() const;

signals:
    // The dictionary or a word list changed: what is underlined may have changed.
    void changed();

private:
    bool LoadDictionary(const QString& name);
    void LoadPersonalWords();
    bool SavePersonalWords() const;
    std::string Encode(const QString& word) const;
    QString Decode(const std::string& bytes) const;
    void DropCache();

    QString FConfigFolder;
    QStringList FDictionaryFolders;
    std::unique_ptr<Hunspell> FHunspell;
    QString FDictionary;
    bool FUtf8 = true;
    QString FEncoding;
    QSet<QString> FPersonal;
    QSet<QString> FIgnored;
    mutable QHash<QString, bool> FCache;
};
