#pragma once
// Everything the outputs subsystem keeps for the session, in one place: the configuration tree
// (kept between openings of the output dialog), the live port table, the dispatcher and the
// tablets' side channels. The session builds one and hands its SendToComPort to the message
// queue:
//
//     queue.SetDispatcher([&outputs](const TOutputMessageSet& s) { outputs.SendToComPort(s); });
//
// Messages the outputs raise on their own (a sign not responding, Zoom errors) come out of
// Message with their exact text; the UI shows them without taking the keyboard.

#include "outputs/Dispatcher.h"
#include "outputs/OutputConfig.h"
#include "outputs/OutputPortTable.h"
#include "outputs/TabletChannels.h"
#include "outputs/viewer/ViewerHost.h"

#include <QObject>

#include <functional>

class TClock;
class TSignRenderer;

class TOutputs : public QObject {
    Q_OBJECT
public:
    // Headers gives the script's Caption column header and language column headers, in order.
    TOutputs(TClock& clock, TSignDetailsTable& signDetails, TSignRenderer& renderer,
             std::function<QStringList()> headers, QObject* parent = nullptr);

    TOutputConfig Config; // the output configuration tree
    TOutputPortTable& Table() { return FTable; }
    TOutputDispatcher& Dispatcher() { return FDispatcher; }
    TTabletChannels& TabletChannels() { return FTablet; }
    // The audience viewer's server (on its own thread): off until a "WEB Viewer" entry is built.
    TViewerHost& Viewer() { return FViewer; }
    QStringList Headers() const { return FHeaders ? FHeaders() : QStringList{QStringLiteral("Caption")}; }

    // Every output port first, then the audience viewers.
    void SendToComPort(const TOutputMessageSet& tx) {
        FDispatcher.SendToComPort(tx);
        FViewer.SendToViewers(tx);
    }
    // "Ok": builds the table from Config (BuildFinished of the table follows) and starts, moves
    // or stops the viewer server by Config's first "WEB Viewer" entry.
    void Build() {
        FTable.Build(Config, Headers());
        BuildViewer();
    }
    // The viewer server as Config's "WEB Viewer" entry says: its first line is the address and
    // port to listen on ("0.0.0.0:8080": every adapter), "Max Viewers: " caps the viewers.
    void BuildViewer();
    // Loads an .otp file into Config and builds the table exactly as "Ok" does (the start-up
    // option --outputs FILE). False, with Error, when the file cannot be read.
    bool LoadConfigAndBuild(const QString& path, QString* error = nullptr);

    // The script's language columns changed: every output finds its language again.
    void ResolveLanguages() {
        FTable.ResolveLanguages(Headers());
        FViewer.SetLanguages(Headers());
    }

    // Show mode starts the tablets' side channels; edit mode stops them and closes every port.
    void EnterShowMode() { FTablet.Start(); }
    void EnterEditMode();

signals:
    void Message(const QString& text);

private:
    std::function<QStringList()> FHeaders;
    TOutputPortTable FTable;
    TOutputDispatcher FDispatcher;
    TTabletChannels FTablet;
    TViewerHost FViewer;
};
