/*
 * Connects the session's outputs and turns the configuration's "WEB Viewer" entry into a running
 * or stopped viewer server. The constructor passes the table's and the dispatcher's Message
 * signals on as this object's own. LoadConfigAndBuild replaces Config only after the file has
 * loaded. BuildViewer takes the first viewer entry, reads its listen address, port and viewer cap,
 * and reports a server that cannot open through Message.
 */
#include "outputs/Outputs.h"

#include "support/Log.h"

TOutputs::TOutputs(TClock& clock, TSignDetailsTable& signDetails, TSignRenderer& renderer,
                   std::function<QStringList()> headers, QObject* parent)
    : QObject(parent), FHeaders(std::move(headers)), FTable(clock, signDetails),
      FDispatcher(FTable, renderer), FTablet(FTable, [this] { return Headers(); }) {
    connect(&FTable, &TOutputPortTable::Message, this, &TOutputs::Message);
    connect(&FDispatcher, &TOutputDispatcher::Message, this, &TOutputs::Message);
}

bool TOutputs::LoadConfigAndBuild(const QString& path, QString* error) {
    LogFileAdd(QStringLiteral("LoadConfigAndBuild"), path);
    TOutputConfig loaded;
    // When the file cannot be read, Config keeps its old contents and nothing is rebuilt.
    if (!LoadOutputConfigFile(path, loaded, error)) return false;
    Config = loaded;
    Build();
    return true;
}

void TOutputs::EnterEditMode() {
    FTablet.Stop();
    FTable.CloseAll();
}

void TOutputs::BuildViewer() {
    const TOutputConfigEntry* entry = nullptr;
    for (const TOutputConfigEntry& e : Config.Entries) {
        if (e.Text != OutputKind::WebViewer) continue;
        if (!entry)
            entry = &e;
        else
            LogFileAdd(QStringLiteral("BuildViewer"), QStringLiteral("only the first WEB Viewer output is served"));
    }
    // With no "WEB Viewer" entry in Config, any server already running is stopped.
    if (!entry) {
        FViewer.Stop();
        return;
    }
    QString address, port;
    SplitDestination(entry->Children.value(0).trimmed(), address, port);
    int maxViewers = TViewerServer::kDefaultMaxViewers;
    for (const QString& line : entry->Children) {
        if (!line.startsWith(SettingPrefix::MaxViewers)) continue;
        bool ok = false;
        const int n = line.mid(SettingPrefix::MaxViewers.size()).trimmed().toInt(&ok);
        // A cap that is not a positive number keeps the default. With several "Max Viewers" lines,
        // the last valid one wins.
        if (ok && n > 0) maxViewers = n;
    }
    QHostAddress listen;
    // An empty address or "*" listens on every IPv4 adapter, so "*:8080" and ":8080" behave the
    // same.
    if (address.trimmed().isEmpty() || address.trimmed() == QLatin1String("*"))
        listen = QHostAddress(QHostAddress::AnyIPv4);
    else
        listen = QHostAddress(address.trimmed());
    bool portOk = false;
    const uint portNumber = port.trimmed().toUInt(&portOk);
    FViewer.SetLanguages(Headers());
    QString error;
    // toUInt accepts values such as 70000, so a port above 65535 is rejected here before it is
    // narrowed to quint16.
    if (listen.isNull() || !portOk || portNumber > 65535) {
        error = QStringLiteral("not an address and port");
    } else if (FViewer.Start(listen, static_cast<quint16>(portNumber), maxViewers, &error)) {
        return;
    }
    // After any failure, whether a bad address or a failed Start, the server is stopped rather
    // than left on an earlier address.
    FViewer.Stop();
    emit Message(QStringLiteral("WEB Viewer: ") + entry->Children.value(0) + QStringLiteral(" could not be opened: ") +
                 error);
}
