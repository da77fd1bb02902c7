/*
 * Wraps one Hunspell dictionary for the caption editor. It finds dictionary file pairs, loads the
 * configured one with fallbacks, splits caption text into checkable words, and answers per word or
 * per whole text. A word passes when it is in the ignore set, the personal set or the dictionary,
 * and personal words are also added to each loaded Hunspell instance and saved one per line in
 * UTF-8. Every change to what counts as correct clears the text cache and emits changed, so views
 * that called HasMisspelling ask again.
 */
#include "editor/SpellChecker.h"

#include "support/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStringDecoder>
#include <QStringEncoder>

#include <hunspell/hunspell.hxx>

#include <algorithm>

namespace {

// The cache answers the grid's paints; typing adds a text per key, so it is bounded.
constexpr qsizetype kCacheLimit = 20000;
// Hunspell is not asked about absurdly long "words" (a pasted run of letters).
constexpr int kMaxWordLength = 100;

// Both the straight apostrophe and U+2019 can join a contraction such as don't.
bool IsApostrophe(QChar c) {
    return c == QLatin1Char('\'') || c == QChar(0x2019);
}

// Chunks that look like web or mail addresses are skipped whole, since their parts are not words.
bool IsAddress(const QString& chunk) {
    return chunk.contains(QLatin1String("://")) ||
           chunk.startsWith(QLatin1String("www."), Qt::CaseInsensitive) || chunk.contains(QLatin1Char('@'));
}

} // namespace

QStringList TSpellChecker::SystemDictionaryFolders() {
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell/dicts"),
            QStringLiteral("/usr/share/myspell")};
}

TSpellChecker::TSpellChecker(QString configFolder, QStringList dictionaryFolders, QObject* parent)
    : QObject(parent), FConfigFolder(std::move(configFolder)),
      FDictionaryFolders(std::move(dictionaryFolders)) {
    // With no folders given, the user folder under the config folder is searched before the system
    // ones, so a user copy of a name wins in LoadDictionary.
    if (FDictionaryFolders.isEmpty())
        FDictionaryFolders =
            QStringList{QDir(FConfigFolder).filePath(UserDictionaryFolder())} + SystemDictionaryFolders();
}

TSpellChecker::~TSpellChecker() = default;

QStringList TSpellChecker::AvailableDictionaries() const {
    QStringList names;
    for (const QString& folder : FDictionaryFolders) {
        const QDir dir(folder);
        for (const QFileInfo& aff :
             dir.entryInfoList({QStringLiteral("*.aff")}, QDir::Files | QDir::Readable)) {
            const QString name = aff.completeBaseName();
            // A name counts only when its .dic sits beside the .aff, and a name found in two
            // folders is listed once.
            if (QFileInfo(dir.filePath(name + QStringLiteral(".dic"))).isReadable() && !names.contains(name))
                names << name;
        }
    }
    names.sort();
    return names;
}

bool TSpellChecker::LoadConfiguration() {
    const QSettings cfg(QDir(FConfigFolder).filePath(ConfigFileName()), QSettings::IniFormat);
    const QString chosen = cfg.value(QStringLiteral("Dictionary"), DefaultDictionary()).toString();
    bool loaded = LoadDictionary(chosen);
    // The fallback order is the stored name, then the default, then the first loadable name in
    // sorted order. When all of them fail, FHunspell keeps what it held before (null on a first
    // load), and then every word passes IsCorrect.
    if (!loaded && chosen != DefaultDictionary()) loaded = LoadDictionary(DefaultDictionary());
    if (!loaded) {
        // Any installed dictionary is better than none.
        for (const QString& name : AvailableDictionaries())
            if ((loaded = LoadDictionary(name))) break;
    }
    // Personal words are read after the dictionary, so LoadPersonalWords can add them to the
    // instance just loaded.
    LoadPersonalWords();
    DropCache();
    emit changed();
    return loaded;
}

bool TSpellChecker::SetDictionary(const QString& name) {
    if (!LoadDictionary(name)) return false;
    QDir().mkpath(FConfigFolder);
    QSettings cfg(QDir(FConfigFolder).filePath(ConfigFileName()), QSettings::IniFormat);
    cfg.setValue(QStringLiteral("Dictionary"), name);
    cfg.sync();
    // The personal words go into the new dictionary's run-time word list too.
    for (const QString& word : std::as_const(FPersonal))
        FHunspell->add(Encode(word));
    DropCache();
    emit changed();
    return true;
}

bool TSpellChecker::LoadDictionary(const QString& name) {
    // A name is a file name in one of the folders, never a path.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.startsWith(QLatin1Char('.')))
        return false;
    for (const QString& folder : FDictionaryFolders) {
        const QDir dir(folder);
        const QString aff = dir.filePath(name + QStringLiteral(".aff"));
        const QString dic = dir.filePath(name + QStringLiteral(".dic"));
        if (!QFileInfo(aff).isReadable() || !QFileInfo(dic).isReadable()) continue;
        auto hunspell = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(),
                                                   QFile::encodeName(dic).constData());
        const QString encoding = QString::fromStdString(hunspell->get_dict_encoding()).trimmed();
        FHunspell = std::move(hunspell);
        // An empty or UTF-8 encoding name means words pass as UTF-8; any other name is used
        // through QStringEncoder and QStringDecoder in Encode and Decode.
        FUtf8 = encoding.isEmpty() || encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
        FEncoding = encoding;
        FDictionary = name;
        LogFileAdd(QStringLiteral("SpellCheckerDictionary"), name + QStringLiteral(", ") + encoding);
        return true;
    }
    return false;
}

std::string TSpellChecker::Encode(const QString& word) const {
    if (FUtf8) return word.toStdString();
    QStringEncoder encoder(FEncoding.toLatin1().constData());
    // An encoding that Qt does not know falls back to UTF-8 bytes instead of failing.
    if (!encoder.isValid()) return word.toStdString();
    const QByteArray bytes = encoder.encode(word);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString TSpellChecker::Decode(const std::string& bytes) const {
    if (FUtf8) return QString::fromStdString(bytes);
    QStringDecoder decoder(FEncoding.toLatin1().constData());
    if (!decoder.isValid()) return QString::fromStdString(bytes);
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::vector<TSpellChecker::TWord> TSpellChecker::Words(const QString& text) {
    std::vector<TWord> words;
    const int n = static_cast<int>(text.size());
    int i = 0;
    while (i < n) {
        // One chunk: a run of characters without blanks or italic toggles.
        while (i < n && (text.at(i).isSpace() || text.at(i) == QChar(0x1F)))
            ++i;
        const int chunkStart = i;
        while (i < n && !text.at(i).isSpace() && text.at(i) != QChar(0x1F))
            ++i;
        const QString chunk = text.mid(chunkStart, i - chunkStart);
        if (chunk.isEmpty() || IsAddress(chunk)) continue;
        // Tokens inside the chunk: letters and digits, apostrophes between them.
        int j = 0;
        const int m = static_cast<int>(chunk.size());
        while (j < m) {
            while (j < m && !chunk.at(j).isLetterOrNumber())
                ++j;
            const int start = j;
            // An apostrophe joins a token only when a letter or digit stands on both sides:
            // "don't" stays one token, while in "'tis" or "dogs'" the apostrophe is dropped.
            while (j < m &&
                   (chunk.at(j).isLetterOrNumber() || (IsApostrophe(chunk.at(j)) && j + 1 < m &&
                                                       chunk.at(j + 1).isLetterOrNumber() && j > start)))
                ++j;
            if (j == start) continue;
            const QString token = chunk.mid(start, j - start);
            const bool hasDigit =
                std::any_of(token.begin(), token.end(), [](QChar c) { return c.isDigit(); });
            // An all-capital token of two or more letters is taken as an abbreviation: "NASA" and
            // "TV" are skipped and "I" is checked; tokens with digits such as "3rd" are skipped as
            // well.
            const bool abbreviation =
                token.size() > 1 && token == token.toUpper() && token != token.toLower();
            if (hasDigit || abbreviation || token.size() > kMaxWordLength) continue;
            // Start is chunkStart plus start, an offset into the whole text, which SpellCheckRun
            // compares with its scan position.
            words.push_back(TWord{chunkStart + start, static_cast<int>(token.size()), token});
        }
    }
    return words;
}

bool TSpellChecker::IsCorrect(const QString& word) const {
    if (!FHunspell || word.isEmpty()) return true;
    // The ignore and personal sets are matched as written, before the U+2019 apostrophe is turned
    // straight for Hunspell.
    if (FIgnored.contains(word) || FPersonal.contains(word)) return true;
    QString plain = word;
    plain.replace(QChar(0x2019), QLatin1Char('\''));
    return FHunspell->spell(Encode(plain));
}

std::vector<TSpellChecker::TWord> TSpellChecker::Misspellings(const QString& text) const {
    std::vector<TWord> bad;
    for (TWord& w : Words(text))
        if (!IsCorrect(w.Text)) bad.push_back(std::move(w));
    return bad;
}

bool TSpellChecker::HasMisspelling(const QString& text) const {
    if (!FHunspell || text.isEmpty()) return false;
    // The cache is keyed by the whole text, so repainting an unchanged caption skips tokenizing;
    // it is emptied when it reaches kCacheLimit entries rather than trimmed.
    const auto hit = FCache.constFind(text);
    if (hit != FCache.constEnd()) return hit.value();
    bool any = false;
    for (const TWord& w : Words(text))
        if (!IsCorrect(w.Text)) {
            any = true;
            break;
        }
    if (FCache.size() >= kCacheLimit) FCache.clear();
    FCache.insert(text, any);
    return any;
}

QStringList TSpellChecker::Suggestions(const QString& word) const {
    QStringList out;
    if (!FHunspell || word.isEmpty()) return out;
    QString plain = word;
    plain.replace(QChar(0x2019), QLatin1Char('\''));
    // Suggestions come back in the dictionary's encoding and are decoded the same way words were
    // encoded.
    for (const std::string& s : FHunspell->suggest(Encode(plain)))
        out << Decode(s);
    return out;
}

void TSpellChecker::IgnoreAll(const QString& word) {
    if (word.isEmpty()) return;
    // Ignored words are held only in memory for this checker's life and are not saved with the
    // personal list.
    FIgnored.insert(word);
    DropCache();
    emit changed();
}

QString TSpellChecker::PersonalWordsPath() const {
    return QDir(FConfigFolder).filePath(PersonalFileName());
}

QStringList TSpellChecker::PersonalWords() const {
    QStringList words(FPersonal.begin(), FPersonal.end());
    words.sort(Qt::CaseInsensitive);
    return words;
}

void TSpellChecker::LoadPersonalWords() {
    FPersonal.clear();
    QFile f(PersonalWordsPath());
    if (f.open(QIODevice::ReadOnly)) {
        // The list is the operator's own; a huge file is not read past a sensible size.
        const QByteArray bytes = f.read(4 * 1024 * 1024);
        for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
            const QString word = line.trimmed();
            // Words longer than kMaxWordLength are dropped, which matches the limit that
            // AddToPersonal enforces.
            if (!word.isEmpty() && word.size() <= kMaxWordLength) FPersonal.insert(word);
        }
    }
    if (FHunspell)
        for (const QString& word : std::as_const(FPersonal))
            FHunspell->add(Encode(word));
}

bool TSpellChecker::SavePersonalWords() const {
    QDir().mkpath(FConfigFolder);
    // QSaveFile writes to a temporary file and replaces the list only on commit, so a failed write
    // leaves the old list in place.
    QSaveFile f(PersonalWordsPath());
    if (!f.open(QIODevice::WriteOnly)) return false;
    for (const QString& word : PersonalWords())
        f.write(word.toUtf8() + '\n');
    return f.commit();
}

bool TSpellChecker::AddToPersonal(const QString& word) {
    const QString w = word.trimmed();
    // The word is trimmed before the checks, and a word containing a newline would split the
    // one-word-per-line file.
    if (w.isEmpty() || w.size() > kMaxWordLength || w.contains(QLatin1Char('\n'))) return false;
    FPersonal.insert(w);
    if (FHunspell) FHunspell->add(Encode(w));
    DropCache();
    emit changed();
    // The word stays in use for this session even when saving fails; the return value reports only
    // the file write.
    const bool saved = SavePersonalWords();
    if (!saved)
        LogFileAdd(QStringLiteral("SpellCheckerAdd"), QStringLiteral("cannot write ") + PersonalWordsPath());
    return saved;
}

bool TSpellChecker::RemoveFromPersonal(const QString& word) {
    if (!FPersonal.remove(word)) return false;
    if (FHunspell) FHunspell->remove(Encode(word));
    DropCache();
    emit changed();
    return SavePersonalWords();
}

void TSpellChecker::DropCache() {
    FCache.clear();
}
