/*
 * Builds and drives the table of output ports: up to kSlots TSendCOMTCPUDP objects, each paired
 * with the language text it was configured for and a tag holding that language's index in the
 * script headers, negative when the language is missing. Build turns the configuration tree into
 * ports, and ConfigureWidths builds a table used to size displays. Both clear the old slots, fill
 * FSignDetails and queue per-slot queries. A 10 ms timer steps those queries until each is
 * answered, has used up its tries or aborts the lot, and then BuildFinished is emitted.
 * ResolveLanguages maps the tags again when the headers change, and rebuilds the whole table when
 * a tablet's column count no longer fits.
 */
#include "outputs/OutputPortTable.h"

#include "outputs/SendData.h"
#include "support/Clock.h"
#include "support/Cp1252.h"
#include "support/Log.h"

#include <QHash>

#include <stdexcept>

namespace {

// The question put to UDP displays and to displays being sized; ReadDisplaySettings reads the
// answer.
const QByteArray kDisplayQuery("\x0B?0");

// Colours of a display's reply: a colour name ("clYellow"), "$" and hexadecimal digits, or a
// decimal number; all 0x00BBGGRR.
bool ReadColour(const QString& text, quint32& out) {
    static const QHash<QString, quint32> names = {
        {"clblack", 0x000000},   {"clmaroon", 0x000080}, {"clgreen", 0x008000},   {"clolive", 0x008080},
        {"clnavy", 0x800000},    {"clpurple", 0x800080}, {"clteal", 0x808000},    {"clgray", 0x808080},
        {"clgrey", 0x808080},    {"clsilver", 0xC0C0C0}, {"clred", 0x0000FF},     {"cllime", 0x00FF00},
        {"clyellow", 0x00FFFF},  {"clblue", 0xFF0000},   {"clfuchsia", 0xFF00FF}, {"claqua", 0xFFFF00},
        {"clltgray", 0xC0C0C0},  {"cldkgray", 0x808080}, {"clwhite", 0xFFFFFF},   {"clmoneygreen", 0xC0DCC0},
        {"clskyblue", 0xF0CAA6}, {"clcream", 0xF0FBFF},  {"clmedgray", 0xA4A0A0},
    };
    const QString t = text.trimmed();
    // Names are looked up after trimming and lowercasing, so "clYellow" and "CLYELLOW" match
    // alike.
    if (auto it = names.find(t.toLower()); it != names.end()) {
        out = it.value();
        return true;
    }
    bool ok = false;
    qint64 v = 0;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // Values outside 0..0xFFFFFFFF are rejected, so "-1" fails instead of wrapping in the cast.
    if (!ok || v < 0 || v > 0xFFFFFFFFLL) return false;
    out = static_cast<quint32>(v);
    return true;
}

bool ReadNumber(const QString& text, int& out) {
    bool ok = false;
    // The added '0' also makes "352" read as "0352", which is 352, while "-5" becomes "0-5" and
    // fails. On failure Out keeps its earlier value.
    const int v = (QLatin1Char('0') + text).toInt(&ok); // an empty value reads 0
    if (ok) out = v;
    return ok;
}

} // namespace

TOutputPortTable::TOutputPortTable(TClock& clock, TSignDetailsTable& signDetails, QObject* parent)
    : QObject(parent), FClock(clock), FSignDetails(signDetails) {
    // Each tick runs CheckQueries, so a query is seen at most about 10 ms after it falls due.
    FQueryTimer.setInterval(10);
    connect(&FQueryTimer, &QTimer::timeout, this, [this] { GuardedCall([this] { CheckQueries(); }); });
}

TOutputPortTable::~TOutputPortTable() = default; // the ports are children

// Counts up to the first empty slot. ConfigureWidths can leave gaps, so this can be smaller than
// SignDetailsCount.
int TOutputPortTable::Count() const {
    int n = 0;
    while (n < kSlots && FPorts[size_t(n)])
        ++n;
    return n;
}

void TOutputPortTable::CloseAll() {
    for (TSendCOMTCPUDP* p : FPorts)
        if (p) p->Close();
}

void TOutputPortTable::ClearSlots() {
    // Queries stop before any port is deleted, so no pending step touches a port that is going
    // away.
    FQueries.clear();
    FQueryTimer.stop();
    for (int i = 0; i < kSlots; ++i) {
        TZOOMOutput& z = FZoom[size_t(i)];
        FLanguages[size_t(i)].clear();
        z.ZOOMBaseURL.clear();
        z.ZOOMseq = FSequenceHighWater;
        if (TSendCOMTCPUDP* p = FPorts[size_t(i)]) {
            GuardedCall([p] { p->Close(); });
            // deleteLater leaves the deletion to the event loop, so a port signal still on the
            // stack does not run on a freed object.
            p->deleteLater();
            FPorts[size_t(i)] = nullptr;
        }
    }
    // Values a display reported for an earlier table must not stick to a different output.
    FSignDetails.Reset();
}

// The table is the parent, so Qt deletes the port with it. The slot is overwritten without closing
// what was there, so callers clear the slots first.
TSendCOMTCPUDP* TOutputPortTable::NewPort(int slot, const QString& kind, int tag) {
    auto* p = new TSendCOMTCPUDP(FClock, this);
    p->FPortName = kind;
    p->FTag = tag;
    FPorts[size_t(slot)] = p;
    return p;
}

bool TOutputPortTable::LanguageMissing(int slot) const {
    const TSendCOMTCPUDP* p = FPorts[size_t(slot)];
    return p && p->FTag < 0;
}

void TOutputPortTable::LogMissingLanguages() {
    for (int i = 0; i < kSlots; ++i)
        if (LanguageMissing(i))
            LogFileAdd(
                QStringLiteral("Output language missing"),
                QStringLiteral("slot %1 %2: \"%3\" is not a column of the script; the output gets nothing")
                    .arg(i)
                    .arg(FPorts[size_t(i)]->FPortName, FLanguages[size_t(i)]));
}

// q is the next free slot. Entries that are not port kinds, such as the web viewer, are skipped
// without using a slot, and entries past kSlots are dropped.
void TOutputPortTable::Build(const TOutputConfig& config, const QStringList& headers) {
    LogFileAdd(QStringLiteral("OKButtonClick"));
    const TOutputConfig built = config; // Config may be this table's own copy
    ClearSlots();
    FBuiltBy = TBuiltBy::Build;
    // Kept so that ResolveLanguages can rebuild from the same tree.
    FBuiltConfig = built;
    FTabletColumns = 0;
    int q = 0;
    for (const TOutputConfigEntry& entry : config.Entries) {
        if (q >= kSlots) break;
        const QString& kind = entry.Text;
        if (!OutputKind::IsKindName(kind)) continue;
        const QString language =
            entry.Children.size() >= 2 ? entry.Children.at(1).mid(10) : QStringLiteral("Caption");
        const int tag = IndexFromLanguage(language, headers);
        const QString destination = entry.Children.value(0);
        QString address, port;
        SplitDestination(destination, address, port);
        TSignDisplayDetails& sd = FSignDetails[q];

        // A tablet takes one slot per header column, on consecutive UDP ports. With base 5000 and
        // headers {Caption, French, German}, three slots get ports 5000, 5001 and 5002 with tags
        // 0, 1 and 2. The inner loop has already moved q, so continue skips the ++q below.
        if (kind == OutputKind::Tablet) {
            // A port that is not a number reads 0, so the columns start at port 0.
            const int base = port.trimmed().toInt();
            FTabletColumns = static_cast<int>(headers.size());
            for (int k = 0; k < headers.size() && q < kSlots; ++k, ++q) {
                TSendCOMTCPUDP* p = NewPort(q, kind, k);
                FLanguages[size_t(q)] = headers.at(k);
                p->FUDPAddress = address;
                p->FUDPPort = QString::number(base + k);
                p->ResolveUdpAddress();
            }
            continue;
        }
        TSendCOMTCPUDP* p = NewPort(q, kind, tag);
        FLanguages[size_t(q)] = language;
        if (kind == OutputKind::Serial) {
            p->FCOMPortName = destination;
        } else if (kind == OutputKind::Tcp || kind == OutputKind::TextIP || kind == OutputKind::Lumivanta ||
                   kind == OutputKind::LumivantaRGB) {
            p->FTCPAddress = address;
            p->FTCPPort = port;
            if (kind == OutputKind::Lumivanta) {
                sd.RGBOutputColour = 11;
                sd.YellowReplacement = kDefaultYellowReplacement;
            } else if (kind == OutputKind::LumivantaRGB) {
                // The settings lines follow the destination. A setting with no line keeps the
                // value the slot had after the reset.
                for (qsizetype i = 1; i < entry.Children.size(); ++i) {
                    const QString& line = entry.Children.at(i);
                    if (line.startsWith(SettingPrefix::Brightness)) {
                        bool ok = false;
                        const int n = line.mid(SettingPrefix::Brightness.size())
                                          .remove(QLatin1Char('%'))
                                          .trimmed()
                                          .toInt(&ok);
                        // "80%" reads 80; text that is not a number gives 100.
                        sd.DisplayBrightness = ok ? n : 100;
                    } else if (line.startsWith(SettingPrefix::CustomColour)) {
                        bool ok = false;
                        const uint v = line.mid(SettingPrefix::CustomColour.size()).trimmed().toUInt(&ok, 16);
                        // Unreadable hex, or anything above 0xFFFFFF, falls back to the default.
                        sd.YellowReplacement = ok && v <= 0xFFFFFF ? v : kDefaultYellowReplacement;
                    } else if (line.startsWith(SettingPrefix::Colour)) {
                        sd.RGBOutputColour = ColourFromRGBColourList(line.mid(SettingPrefix::Colour.size()));
                    }
                }
            }
            if (kind == OutputKind::Lumivanta || kind == OutputKind::LumivantaRGB) {
                // Zeroing the width lets StepQuery tell when a GI reply has set it.
                sd.DisplayWidth = 0;
                sd.Version = 0;
                TQuery query;
                query.Slot = q;
                query.Kind = TQueryKind::SignEnquiry;
                query.Address = address;
                FQueries.push_back(query);
            }
        } else if (kind == OutputKind::Udp) {
            p->FUDPAddress = address;
            p->FUDPPort = port;
            p->ResolveUdpAddress();
            TQuery query;
            query.Slot = q;
            query.Kind = TQueryKind::UdpDisplay;
            FQueries.push_back(query);
        } else if (kind == OutputKind::Zoom) {
            // Zoom takes the whole destination, uncut, as both its TCP address and its base URL.
            p->FTCPAddress = destination;
            FZoom[size_t(q)].ZOOMBaseURL = destination;
            FZoom[size_t(q)].CaptionListCreated = true;
        } else if (kind == OutputKind::Obs) {
            p->FWEBSocketURL = destination;
            FZoom[size_t(q)].CaptionListCreated = true;
        }
        ++q;
    }
    // The number of slots used, which includes every tablet column.
    FSignDetails.SignDetailsCount = q;
    LogMissingLanguages();
    emit TableChanged();
    StartQueries();
}

void TOutputPortTable::ResolveLanguages(const QStringList& headers) {
    if (FBuiltBy == TBuiltBy::Nothing) return;
    LogFileAdd(QStringLiteral("ResolveLanguages"), headers.join(QLatin1Char(',')));
    // Nothing was built yet, so there is nothing to map.
    if (FBuiltBy == TBuiltBy::Build && FTabletColumns > 0 && headers.size() != FTabletColumns) {
        // The tablet takes one slot per column: the slots after it move, so the table is
        // made again from what it was made from.
        const TOutputConfig config = FBuiltConfig;
        Build(config, headers);
        return;
    }
    for (int i = 0; i < kSlots; ++i) {
        TSendCOMTCPUDP* p = FPorts[size_t(i)];
        if (!p) continue;
        // A tablet port's tag is its fixed column, so only its language text follows the headers;
        // a column beyond the headers gives empty text. Other ports look their saved language text
        // up again.
        if (FBuiltBy == TBuiltBy::Build && p->FPortName == OutputKind::Tablet)
            FLanguages[size_t(i)] = headers.value(p->FTag); // column k stays on port + k
        else
            p->FTag = IndexFromLanguage(FLanguages[size_t(i)], headers);
    }
    LogMissingLanguages();
    emit LanguagesResolved();
}

// Only Serial, TCP, TextIP, UDP and Tablet entries get a port here, and a tablet gets a single UDP
// port. Any other kind still uses up its slot number. TextIP ports get no width query, and the
// cleared FBuiltConfig keeps ResolveLanguages from rebuilding this table.
void TOutputPortTable::ConfigureWidths(const TOutputConfig& config, const QStringList& headers,
                                       const QByteArray& widestCaption) {
    LogFileAdd(QStringLiteral("ConfigureWidthsClick"), Cp1252::Decode(widestCaption));
    ClearSlots();
    FBuiltBy = TBuiltBy::Widths;
    FBuiltConfig = TOutputConfig();
    FTabletColumns = 0;
    int q = 0;
    for (const TOutputConfigEntry& entry : config.Entries) {
        if (q >= kSlots) break;
        const QString& kind = entry.Text;
        const QString language =
            entry.Children.size() >= 2 ? entry.Children.at(1).mid(10) : QStringLiteral("Caption");
        const QString destination = entry.Children.value(0);
        QString address, port;
        SplitDestination(destination, address, port);
        TSendCOMTCPUDP* p = nullptr;
        if (kind == OutputKind::Serial) {
            p = NewPort(q, kind, IndexFromLanguage(language, headers));
            p->FCOMPortName = destination;
        } else if (kind == OutputKind::Tcp || kind == OutputKind::TextIP) {
            p = NewPort(q, kind, IndexFromLanguage(language, headers));
            p->FTCPAddress = address;
            p->FTCPPort = port;
        } else if (kind == OutputKind::Udp || kind == OutputKind::Tablet) {
            p = NewPort(q, kind, IndexFromLanguage(language, headers));
            p->FUDPAddress = address;
            p->FUDPPort = port;
            p->ResolveUdpAddress();
        }
        if (p) FLanguages[size_t(q)] = language;
        if (p && kind != OutputKind::TextIP) {
            TQuery query;
            query.Slot = q;
            query.Kind = TQueryKind::Widths;
            query.Widest = widestCaption;
            FQueries.push_back(query);
        }
        ++q; // also after an entry that made nothing
    }
    FSignDetails.SignDetailsCount = q;
    LogMissingLanguages();
    emit TableChanged();
    StartQueries();
}

void TOutputPortTable::StartQueries() {
    // Every query is asked at once with the same time and counts as its first try; a sign enquiry
    // asks "GI", the others the display question.
    FQueryTotal = static_cast<int>(FQueries.size());
    const qint64 now = FClock.NowMs();
    for (TQuery& q : FQueries) {
        TSendCOMTCPUDP* p = FPorts[size_t(q.Slot)];
        // Clearing first keeps an old reply from being read as the answer to this question.
        p->FReadData.clear();
        GuardedCall([&] {
            Ask(q, q.Kind == TQueryKind::SignEnquiry ? QStringLiteral("GI") : Cp1252::Decode(kDisplayQuery),
                now);
        });
        q.Tries = 1;
    }
    if (FQueries.empty()) {
        // Posted, not called, so BuildFinished arrives after the caller returns, just as it does
        // when there are queries.
        QMetaObject::invokeMethod(
            this, [this] { Finish(); }, Qt::QueuedConnection);
        return;
    }
    emit BuildProgress(0, FQueryTotal);
    FQueryTimer.start();
}

// The reply wait is kReplyWaitMs from now, or from when the connection is made.
void TOutputPortTable::Ask(TQuery& q, const QString& question, qint64 now) {
    TSendCOMTCPUDP* p = FPorts[size_t(q.Slot)];
    q.Due = now + kReplyWaitMs;
    q.WaitingForWire = false;
    p->SetSendData(question);
    // A TCP display still being connected to gets the question when the connection is made (or
    // never, if it is not made within the transport's time): no second question is queued
    // behind it, and the reply wait starts only when it has left.
    q.WaitingForWire = p->State() == TSendCOMTCPUDP::TTransportState::Connecting;
}

// A query waiting on a TCP connection is left alone until the connection is no longer connecting,
// and then its reply wait starts. A due query is stepped; when it reports done it is removed. A
// runtime_error, thrown only by ReadDisplaySettings while sizing, drops every query. Progress is
// reported as done out of FQueryTotal, and an empty list finishes the build.
void TOutputPortTable::CheckQueries() {
    if (FQueries.empty()) return;
    const qint64 now = FClock.NowMs();
    bool changed = false;
    for (auto it = FQueries.begin(); it != FQueries.end();) {
        if (it->WaitingForWire) {
            if (FPorts[size_t(it->Slot)]->State() == TSendCOMTCPUDP::TTransportState::Connecting) {
                ++it;
                continue;
            }
            it->WaitingForWire = false;
            it->Due = now + kReplyWaitMs;
        }
        if (now < it->Due) {
            ++it;
            continue;
        }
        bool done = true;
        bool abortAll = false;
        GuardedCall([&] {
            try {
                done = StepQuery(*it, now);
            } catch (const std::runtime_error& e) {
                emit Message(QString::fromUtf8(e.what()));
                abortAll = true;
            }
        });
        if (abortAll) {
            FQueries.clear();
            changed = true;
            break;
        }
        if (done) {
            it = FQueries.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    if (changed) emit BuildProgress(FQueryTotal - static_cast<int>(FQueries.size()), FQueryTotal);
    if (FQueries.empty()) Finish();
}

// Returns true when the query is finished, whether it was answered or gave up; false means it was
// asked again or moved on a phase.
bool TOutputPortTable::StepQuery(TQuery& q, qint64 now) {
    TSendCOMTCPUDP* p = FPorts[size_t(q.Slot)];
    TSignDisplayDetails& sd = FSignDetails[q.Slot];
    switch (q.Kind) {
    case TQueryKind::UdpDisplay: {
        const QByteArray reply = p->FReadData;
        p->FReadData.clear();
        ReadDisplaySettings(q.Slot, reply, true);
        return true;
    }
    case TQueryKind::SignEnquiry: {
        const QByteArray reply = p->FReadData;
        p->FReadData.clear();
        const TGiReply r = ReadGiReply(reply);
        // Only a reply with a 'W' updates the values. Without one the width stays 0 and the sign
        // is asked again, up to kSignTries questions in all.
        if (reply.contains('W')) {
            sd.DisplayWidth = r.Width;
            sd.DisplayHeight = r.Height;
            sd.Version = r.Version;
        }
        // A brightness of 0 becomes 100.
        if (sd.DisplayBrightness == 0) sd.DisplayBrightness = 100;
        if (sd.DisplayWidth != 0) return true;
        if (q.Tries >= kSignTries) {
            LogFileAdd(QStringLiteral("Sign not responding"), q.Address);
            emit Message(QStringLiteral("Sign on IP:") + q.Address + QStringLiteral(" not responding"));
            return true;
        }
        ++q.Tries;
        Ask(q, QStringLiteral("GI"), now);
        return false;
    }
    case TQueryKind::Widths:
        switch (q.Phase) {
        // Sizing takes three waits. In phase 0 the widest caption is sent, but only when the
        // display answered the first question. Phase 1 asks again, and phase 2 reads the new
        // settings with no fallback, so a bad value ends every query.
        case 0: // the first display query has had its time
            if (!p->FReadData.isEmpty()) p->SetSendData(Cp1252::Decode(QByteArray("\x0BTL") + q.Widest));
            // The first answer is cleared so that the read below sees the display's new settings.
            p->FReadData.clear();
            q.Phase = 1;
            q.Due = now + kReplyWaitMs;
            return false;
        case 1:
            Ask(q, Cp1252::Decode(kDisplayQuery), now);
            q.Phase = 2;
            return false;
        default: {
            const QByteArray reply = p->FReadData;
            p->FReadData.clear();
            ReadDisplaySettings(q.Slot, reply, false);
            return true;
        }
        }
    }
    // Reached only by a kind not handled above; returning true drops that query.
    return true;
}

void TOutputPortTable::ReadDisplaySettings(int slot, const QByteArray& replyBytes, bool withDefaults) {
    const QString reply = Cp1252::Decode(replyBytes);
    TSignDisplayDetails& sd = FSignDetails[slot];
    // The seven values are read together: one that is not a valid number or colour gives the
    // display's defaults for all of them (a display that did not answer reads that way too), or,
    // when sizing displays, ends the command with the error.
    TSignDisplayDetails read = sd;
    QString bad;
    auto number = [&](const char* name, int& field) {
        const QString v = FindValue(reply, QLatin1String(name));
        if (!ReadNumber(v, field) && bad.isEmpty())
            bad = QStringLiteral("%1 \"%2\"").arg(QLatin1String(name), v);
    };
    auto colour = [&](const char* name, quint32& field) {
        const QString v = FindValue(reply, QLatin1String(name));
        if (!ReadColour(v, field) && bad.isEmpty())
            bad = QStringLiteral("%1 \"%2\"").arg(QLatin1String(name), v);
    };
    // Only the first bad field is named, for example: DisplayLines "x".
    number("DisplayWidth", read.DisplayWidth);
    number("DisplayHeight", read.DisplayHeight);
    // A font name cannot fail: a missing one reads as empty.
    read.DisplayFontName = FindValue(reply, QStringLiteral("DisplayFontName"));
    colour("DisplayFontColor", read.DisplayFontColor);
    colour("DisplayBrushColor", read.DisplayBrushColor);
    number("DisplayFontSize", read.DisplayFontSize);
    number("DisplayLines", read.DisplayLines);
    if (bad.isEmpty()) {
        sd = read;
        return;
    }
    if (!withDefaults)
        throw std::runtime_error(QStringLiteral("Invalid display setting %1").arg(bad).toStdString());
    const TSignDisplayDetails defaults;
    // The width is set to 0 rather than to the default, like a display that never answered.
    sd.DisplayWidth = 0;
    sd.DisplayHeight = defaults.DisplayHeight;
    sd.DisplayFontName = defaults.DisplayFontName;
    sd.DisplayFontColor = defaults.DisplayFontColor;
    sd.DisplayBrushColor = defaults.DisplayBrushColor;
    sd.DisplayFontSize = defaults.DisplayFontSize;
    sd.DisplayLines = defaults.DisplayLines;
}

void TOutputPortTable::Finish() {
    // Stopping the timer ends the ticks until StartQueries runs again.
    FQueryTimer.stop();
    emit BuildFinished();
}
