#pragma once
// The live output port table: 256 slots, filled from slot 0 up without gaps (the first empty
// slot ends the table), each a TSendCOMTCPUDP transport with its kind name and language index,
// plus the slot's TZOOMOutput record. SignDetails slot i (render/SignDisplayDetails.h) belongs
// to table slot i.
//
// Build ("Ok" of the output dialog) turns the configuration tree into the table. The part that
// needs no answer from a display is done at once; the displays' questions (the UDP display
// query and the signs' "GI" enquiry, up to 10 tries) then run in the background, all slots at
// once, reporting progress, so the window never freezes. Each try sends one question; over TCP
// it waits for the connection (up to the transport's 5 s), and the 200 ms reply wait starts when
// the question has gone out. A sign that never answers is
// reported through Message with "Sign on IP:" + address + " not responding".
//
// Each slot keeps the name of its language, so that when the script's language columns
// change (another script opened, a column added, renamed or deleted) ResolveLanguages gives
// every slot its language index again; a slot whose language the script lacks sends nothing
// and says so (LanguageMissing, the log, the status window).

#include "outputs/OutputConfig.h"
#include "render/SignDisplayDetails.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <array>
#include <vector>

class TClock;
class TSendCOMTCPUDP;

struct TZOOMOutput {
    QString ZOOMBaseURL;         // caption URL of a "ZOOM Port" slot
    QStringList ZOOMCaptionList; // the last captions sent, at most 3
    bool CaptionListCreated = false;
    QString YouTubeBaseURL; // kept with the record; nothing uses it
    int ZOOMseq = 0;        // the next sequence number of the slot
};

class TOutputPortTable : public QObject {
    Q_OBJECT
public:
    static constexpr int kSlots = 256;
    static constexpr qint64 kReplyWaitMs = 200;
    static constexpr int kSignTries = 10;
    static constexpr int kFirstSequence = 100;
    // The RGB sign's colour for the yellow palette entry when its entry names none (yellow).
    static constexpr quint32 kDefaultYellowReplacement = kSignYellowReplacement;

    TOutputPortTable(TClock& clock, TSignDetailsTable& signDetails, QObject* parent = nullptr);
    ~TOutputPortTable() override;

    TSendCOMTCPUDP* OutputPort(int slot) const { return FPorts[size_t(slot)]; }
    TZOOMOutput& ZOOM(int slot) { return FZoom[size_t(slot)]; }
    const TZOOMOutput& ZOOM(int slot) const { return FZoom[size_t(slot)]; }
    TSignDetailsTable& SignDetails() { return FSignDetails; }
    const TSignDetailsTable& SignDetails() const { return FSignDetails; }
    TClock& Clock() const { return FClock; }
    // Number of filled slots (the table ends at the first empty one).
    int Count() const;

    // The sequence high-water mark: 100 at start, never goes down while the program runs.
    int SequenceHighWater() const { return FSequenceHighWater; }
    void RaiseSequenceHighWater(int seq) { FSequenceHighWater = qMax(FSequenceHighWater, seq); }

    // Closes every port (entering edit mode); the next send reopens.
    void CloseAll();

    // Builds the table from Config; Headers are the Caption column's header and the language
    // columns' headers in column order. Returns at once; BuildFinished follows when every
    // display has answered or given up. A build started while one runs replaces it.
    void Build(const TOutputConfig& config, const QStringList& headers);
    // Sizes the text of displays that size their own text ("Configure Widths"): rebuilds the
    // serial, TCP, TextIP, UDP and tablet slots and asks each display (not TextIP) to fit
    // WidestCaption (VT "TL"), then reads its settings back. Ends with BuildFinished; a reply
    // that cannot be read ends the command with Message("Invalid display setting ...").
    void ConfigureWidths(const TOutputConfig& config, const QStringList& headers,
                         const QByteArray& widestCaption);
    bool IsBuilding() const { return !FQueries.empty(); }
    // The script's language columns changed: every slot takes the index of its language in
    // Headers again. A table whose tablet fans out over another number of columns is built
    // again from its configuration. Slots whose language is missing are logged.
    void ResolveLanguages(const QStringList& headers);
    // The language name of the slot's entry ("Caption" when the entry has no language line).
    QString Language(int slot) const { return FLanguages[size_t(slot)]; }
    // The slot has a port but its language matched no column of the script.
    bool LanguageMissing(int slot) const;
    // Advances the displays' questions by the clock; runs from a timer, tests call it too.
    void CheckQueries();

    // The slot's language index may be -1 (its language matched no column).
    static constexpr int kNoLanguage = -1;

signals:
    // Slots were replaced (the status window follows this).
    void TableChanged();
    void BuildProgress(int done, int total);
    void BuildFinished();
    // The slots' language indexes were resolved again (the ports stay).
    void LanguagesResolved();
    // A text for the captioner, shown without stopping the show.
    void Message(const QString& text);

private:
    enum class TQueryKind { UdpDisplay, SignEnquiry, Widths };
    struct TQuery {
        int Slot = 0;
        TQueryKind Kind = TQueryKind::UdpDisplay;
        int Tries = 0;
        int Phase = 0;
        qint64 Due = 0;
        // The question waits in the transport for the connection to the display; the reply
        // wait starts when it has gone out (or was given up).
        bool WaitingForWire = false;
        QByteArray Widest;
        QString Address;
    };
    enum class TBuiltBy { Nothing, Build, Widths };
    void ClearSlots();
    void LogMissingLanguages();
    TSendCOMTCPUDP* NewPort(int slot, const QString& kind, int tag);
    void StartQueries();
    void Ask(TQuery& q, const QString& question, qint64 now);
    bool StepQuery(TQuery& q, qint64 now);
    void ReadDisplaySettings(int slot, const QByteArray& reply, bool withDefaults);
    void Finish();

    TClock& FClock;
    TSignDetailsTable& FSignDetails;
    std::array<TSendCOMTCPUDP*, kSlots> FPorts{};
    std::array<TZOOMOutput, kSlots> FZoom{};
    std::array<QString, kSlots> FLanguages{};
    // What the table was last made from, to build it again when the columns change.
    TBuiltBy FBuiltBy = TBuiltBy::Nothing;
    TOutputConfig FBuiltConfig;
    int FTabletColumns = 0; // the columns a tablet entry fanned out over; 0: no tablet
    int FSequenceHighWater = kFirstSequence;
    std::vector<TQuery> FQueries;
    int FQueryTotal = 0;
    QTimer FQueryTimer;
};
