// The "Output Ports" dialog and the "Output Status" window, offscreen, against real peers in a
// private network namespace (the default UDP and tablet destinations are broadcasts).

#include "outputs/Outputs.h"
#include "outputs/SendData.h"
#include "outputs/ui/OutputPortForm.h"
#include "outputs/ui/OutputStatusForm.h"
#include "render/SignFonts.h"
#include "render/SignPicture.h"
#include "support/Clock.h"
#include "support/ui/PromptDialogs.h"
#include "support/ui/ShowMessageBox.h"

#include "outputs/NetTestHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <deque>
#include <functional>

using namespace nettest;

// Answers the modal prompts that come up, in order, each with its own action.
class TPromptScript : public QObject {
public:
    using TAction = std::function<void(QWidget*)>;
    // Polls every 5 ms for the active modal widget. A prompt opened with exec() blocks the
    // button's click() until it closes, but its nested event loop still fires this timer, so the
    // script can answer from inside that loop. Each modal widget it has not seen before takes the
    // next action, in order.
    explicit TPromptScript(std::initializer_list<TAction> actions) : FActions(actions) {
        FTimer.setInterval(5);
        connect(&FTimer, &QTimer::timeout, this, [this] {
            QWidget* w = QApplication::activeModalWidget();
            // Nothing to do when no modal is up or the same prompt is still closing after its
            // action. Once the actions run out, any further prompt is left open.
            if (!w || w == FLast || FActions.empty()) return;
            FLast = w;
            TAction a = FActions.front();
            FActions.pop_front();
            // The title is recorded before the action runs, because the action may close and
            // delete the widget. Seen therefore keeps the order of prompts even for dialogs that
            // are already gone.
            Seen.append(w->windowTitle());
            a(w);
        });
        FTimer.start();
    }
    // True only when every action was used. A prompt that never appeared leaves this false.
    bool Done() const { return FActions.empty(); }
    QStringList Seen;

private:
    std::deque<TAction> FActions;
    QTimer FTimer;
    // A QPointer turns null once its widget is deleted. A later dialog created at the same address
    // therefore compares unequal and still gets its action.
    QPointer<QWidget> FLast;
};

// Selects the entry by its text and presses OK. If the text is absent, findText gives -1, the list
// is left with no selection and OK is still clicked.
static TPromptScript::TAction Choose(const QString& entry) {
    return [entry](QWidget* w) {
        auto* d = qobject_cast<TPromptDialog*>(w);
        // QVERIFY inside a lambda only returns from the lambda. The failure is recorded, but the
        // test function goes on.
        QVERIFY(d && d->List());
        d->List()->setCurrentIndex(d->List()->findText(entry));
        d->OkButton()->click();
    };
}
// Fills whichever text field the prompt has, the one-line editor or the multi-line box (both if
// both exist), then presses OK.
static TPromptScript::TAction Type(const QString& text) {
    return [text](QWidget* w) {
        auto* d = qobject_cast<TPromptDialog*>(w);
        QVERIFY(d);
        if (d->Line()) d->Line()->setText(text);
        if (d->TextBox()) d->TextBox()->setPlainText(text);
        d->OkButton()->click();
    };
}
// Presses OK on a prompt dialog or accepts a message box. Any other modal widget gets no response,
// yet it still uses up this action.
static TPromptScript::TAction Accept() {
    return [](QWidget* w) {
        if (auto* d = qobject_cast<TPromptDialog*>(w))
            d->OkButton()->click();
        else if (auto* m = qobject_cast<QMessageBox*>(w))
            m->accept();
    };
}
// QMessageBox derives from QDialog, so this rejects both kinds of prompt.
static TPromptScript::TAction Cancel() {
    return [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); };
}

// Members are built in declaration order, which each member relies on. The renderer takes the
// fonts, TOutputs takes the clock, details and renderer, and the form is built last on TOutputs.
struct TFormRig {
    TSystemClock Clock;
    TSignFonts Fonts;
    TSignDetailsTable Details;
    TSignRenderer Renderer{Fonts};
    QStringList HeaderList{"Caption", "French", "German"};
    // The header list is read through this lambda on every call. Languages appended to HeaderList
    // later, as in the status test, are therefore seen without rebuilding.
    TOutputs Outputs{Clock, Details, Renderer, [this] { return HeaderList; }};
    TOutputPorts Form{Outputs, Clock};
};

// The open in-place editor of the tree, if any.
static QLineEdit* TreeEditor(QTreeWidget* tree) {
    // An open in-place editor shows as a visible QLineEdit child of the tree. Hidden leftovers are
    // skipped.
    for (QLineEdit* e : tree->findChildren<QLineEdit*>())
        if (e->isVisible()) return e;
    return nullptr;
}

static QStringList TreeLines(const TOutputConfig& c) {
    QStringList out;
    for (const auto& e : c.Entries) {
        out << e.Text;
        for (const auto& ch : e.Children)
            out << "\t" + ch;
    }
    return out;
}

class TstOutputPortForm : public QObject {
    Q_OBJECT
private slots:
    void AddsOneOutputOfEveryKind();
    void CancelAddsNothing();
    void EditingRules();
    void DeleteOnlyWholeEntries();
    void SaveAndReloadTheSameTree();
    void OkBuildsTheTableShowingItWorks();
    void StatusShowsDeadOutputWhileOthersReceive();
    void StatusShowsUnresolvedNamesMissingLanguagesAndSlotsAfterGaps();
    void OutputMessagesDoNotStackOrTakeFocus();
    void FindLumivantaAddsTwoEmulatedSigns();
    void ConfigureWidthsOpensAScriptFirstAndStaysOpen();
    void AddsOneWebViewerAndEditsItsCap();
};

void TstOutputPortForm::AddsOneOutputOfEveryKind() {
    TFormRig rig;
    rig.Form.show();
    {
        // Each script lives in its own block, so its timer stops before the next button is
        // clicked. Otherwise two scripts could both answer one prompt.
        TPromptScript s({Type("10.0.0.5:1024"), Choose("French")});
        rig.Form.Button("Add TCP port")->click();
        QVERIFY(s.Done());
        QCOMPARE(s.Seen, (QStringList{"Please enter IP Address:Port", "Please select language to output"}));
    }
    {
        TPromptScript s({Accept(), Choose("German")});
        rig.Form.Button("Add UDP port")->click();
    }
    {
        TPromptScript s({[](QWidget* w) {
            auto* d = qobject_cast<TPromptDialog*>(w);
            QCOMPARE(
                d->PromptLabel()->text(),
                QString(
                    "xxx.xxx.xxx.xxx:5000\n127.0.0.1:4000 for Streamtext\n127.0.0.1:5000 for See Write Now"));
            QCOMPARE(d->Line()->text(), QString("127.0.0.1:4000"));
            d->OkButton()->click();
        }});
        rig.Form.Button("Add Text IP")->click();
        QVERIFY(s.Done());
    }
    {
        TPromptScript s({Accept()}); // the language is always Caption: no language prompt
        rig.Form.Button("Tablet output")->click();
    }
    {
        // A second tablet is refused with a message box, so no entry is added.
        TPromptScript s({[](QWidget* w) {
            QCOMPARE(qobject_cast<QMessageBox*>(w)->text(), QString("Only one Tablet output allowed"));
            qobject_cast<QMessageBox*>(w)->accept();
        }});
        rig.Form.Button("Tablet output")->click();
        QVERIFY(s.Done());
    }
    {
        // The pasted text carries extra words and spaces around the URL. The tree below keeps only
        // the URL.
        TPromptScript s({[](QWidget* w) {
                             auto* d = qobject_cast<TPromptDialog*>(w);
                             QCOMPARE(d->windowTitle(), QString("Please enter API key"));
                             QCOMPARE(d->TextBox()->toolTip(), QString("Paste in from the Zoom client"));
                             d->TextBox()->setPlainText(
                                 "Please enter API key  https://zoom.example/cc?id=1&ns=T0k ");
                             d->OkButton()->click();
                         },
                         Choose("Caption")});
        rig.Form.Button("Add ZOOM port")->click();
    }
    {
        // The spaces around the typed address are trimmed in the stored entry.
        TPromptScript s({Type(" ws://127.0.0.1:4455 "), Choose("German")});
        rig.Form.Button("Add OBS port")->click();
    }
    // New entries go to the top: OBS, added last, comes first and TCP, added first, comes last.
    // TextIP has no language line, and the refused second tablet added nothing, hence six
    // top-level items.
    QCOMPARE(TreeLines(rig.Outputs.Config),
             (QStringList{"OBS Port", "\tws://127.0.0.1:4455", "\tLanguage: German", "ZOOM Port",
                          "\thttps://zoom.example/cc?id=1&ns=T0k", "\tLanguage: Caption", "TABLET Port",
                          "\t255.255.255.255:1026", "\tLanguage: Caption", "TextIP Port", "\t127.0.0.1:4000",
                          "UDP Port", "\t255.255.255.255:1025", "\tLanguage: German", "TCP Port",
                          "\t10.0.0.5:1024", "\tLanguage: French"}));
    QCOMPARE(rig.Form.TreeView1()->topLevelItemCount(), 6);
    QCOMPARE(rig.Form.TreeView1()->topLevelItem(0)->child(1)->text(0), QString("Language: German"));
}

void TstOutputPortForm::CancelAddsNothing() {
    TFormRig rig;
    rig.Form.show();
    {
        TPromptScript s({Cancel()});
        rig.Form.Button("Add TCP port")->click();
    }
    {
        TPromptScript s({Cancel()});
        rig.Form.Button("Add ZOOM port")->click();
    }
    {
        TPromptScript s({Cancel()}); // no serial ports here: an empty list, cancelled
        rig.Form.Button("Add Serial port")->click();
    }
    QVERIFY(rig.Outputs.Config.Entries.isEmpty());
}

// Children of the sign entry, by index: 0 address, 1 language, 2 colour, 3 width, 4 height, 5
// custom colour, 6 version, 7 brightness.
void TstOutputPortForm::EditingRules() {
    TFormRig rig;
    rig.Outputs.Config.Entries = {
        {"TCP Lumivanta RGB",
         {"10.0.0.2:9760", "Language: Caption", "Colour: Red", "Width: 384", "Height: 64",
          "Custom Colour: 0xFFB400", "Version: 2.3", "Brightness: 100"}}};
    rig.Form.show();
    QTreeWidget* tree = rig.Form.TreeView1();
    QTreeWidgetItem* top = tree->topLevelItem(0);
    // Reads from the configuration, not the tree, so each check proves the edit was written back.
    auto line = [&](int i) { return rig.Outputs.Config.Entries[0].Children[i]; };

    // Top-level items and the colour, width and height lines open neither a prompt nor an editor.
    rig.Form.TreeView1Editing(top); // top level: nothing
    QVERIFY(!TreeEditor(tree));
    {
        TPromptScript s({[](QWidget* w) {
            auto* d = qobject_cast<TPromptDialog*>(w);
            QCOMPARE(d->windowTitle(), QString("Please select language output"));
            QCOMPARE(d->PromptLabel()->text(), QString("Choose from list"));
            QCOMPARE(d->List()->currentText(), QString("Caption"));
            // With the header list Caption, French, German, index 2 is German.
            d->List()->setCurrentIndex(2);
            d->OkButton()->click();
        }});
        rig.Form.TreeView1Editing(top->child(1));
    }
    QCOMPARE(line(1), QString("Language: German"));
    QCOMPARE(top->child(1)->text(0), QString("Language: German"));

    for (int readOnly : {2, 3, 4}) {
        rig.Form.TreeView1Editing(top->child(readOnly));
        QVERIFY(!TreeEditor(tree));
    }

    QColor offered;
    // This hook replaces the colour dialog and records the colour it was given.
    rig.Form.ChooseColour = [&](const QColor& initial) -> std::optional<QColor> {
        offered = initial;
        return QColor(0x12, 0xAB, 0xEF);
    };
    rig.Form.TreeView1Editing(top->child(5));
    // 0xFFB400 splits into red 0xFF, green 0xB4 and blue 0x00.
    QCOMPARE(offered, QColor(0xFF, 0xB4, 0x00));
    QCOMPARE(line(5), QString("Custom Colour: 0x12ABEF"));
    // A cancelled colour choice (nullopt) leaves the line unchanged.
    rig.Form.ChooseColour = [](const QColor&) -> std::optional<QColor> { return std::nullopt; };
    rig.Form.TreeView1Editing(top->child(5));
    QCOMPARE(line(5), QString("Custom Colour: 0x12ABEF"));

    // 250 lies outside 0 to 200 and "lots" is not a number, so both keep "Brightness: 100". "150%"
    // is accepted and stored as typed, percent sign included.
    for (const auto& [answer, expected] : std::initializer_list<std::pair<const char*, const char*>>{
             {"250", "Brightness: 100"}, {"lots", "Brightness: 100"}, {"150%", "Brightness: 150%"}}) {
        TPromptScript s({[answer](QWidget* w) {
            auto* d = qobject_cast<TPromptDialog*>(w);
            QCOMPARE(d->windowTitle(), QString("Please enter the desired brightness (0 to 200)%"));
            d->Line()->setText(answer);
            d->OkButton()->click();
        }});
        rig.Form.TreeView1Editing(top->child(7));
        QCOMPARE(line(7), QString(expected));
    }

    // Free text: the in-place editor opens and its text lands in the tree.
    rig.Form.TreeView1Editing(top->child(6));
    QLineEdit* editor = TreeEditor(tree);
    QVERIFY(editor);
    editor->setText("Version: 2.4");
    // commitData followed by closeEditor is the sequence that pressing Enter produces, so the text
    // reaches the item and the config.
    emit tree->itemDelegate()->commitData(editor); // what Enter in the editor does
    emit tree->itemDelegate()->closeEditor(editor);
    QCOMPARE(line(6), QString("Version: 2.4"));
}

void TstOutputPortForm::DeleteOnlyWholeEntries() {
    TFormRig rig;
    rig.Outputs.Config.Entries = {{"TCP Port", {"127.0.0.1:1024", "Language: Caption"}},
                                  {"TextIP Port", {"127.0.0.1:4000"}}};
    rig.Form.show();
    QTreeWidget* tree = rig.Form.TreeView1();
    // With a child line selected, Delete removes nothing. Only a selected top-level entry is
    // removed.
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    rig.Form.Button("Delete Output Port")->click();
    QCOMPARE(rig.Outputs.Config.Entries.size(), 2);
    tree->setCurrentItem(tree->topLevelItem(1));
    rig.Form.Button("Delete Output Port")->click();
    QCOMPARE(TreeLines(rig.Outputs.Config),
             (QStringList{"TCP Port", "\t127.0.0.1:1024", "\tLanguage: Caption"}));
}

void TstOutputPortForm::SaveAndReloadTheSameTree() {
    TFormRig rig;
    const TOutputConfig c{
        {{"TCP Port", {"127.0.0.1:1024", "Language: Caption"}},
         {"OBS Port", {"ws://127.0.0.1:4444", QString::fromUtf8("Language: Fran\u00E7ais")}}}};
    rig.Outputs.Config = c;
    QTemporaryDir dir;
    QVERIFY(rig.Form.SaveConfigTo(dir.filePath("a.otp")));
    QFile f(dir.filePath("a.otp"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file holds one line per tree line, children tab-prefixed, each ending in CRLF. The ç is
    // written as the single byte 0xE7, the Latin-1 form, not the two UTF-8 bytes.
    QCOMPARE(f.readAll(), QByteArray("TCP Port\r\n\t127.0.0.1:1024\r\n\tLanguage: Caption\r\nOBS Port\r\n"
                                     "\tws://127.0.0.1:4444\r\n\tLanguage: Fran\xE7"
                                     "ais\r\n"));
    // The configuration and tree are emptied first, so the comparison proves the load and not
    // leftovers.
    rig.Outputs.Config = {};
    rig.Form.RefreshTree();
    QVERIFY(rig.Form.LoadConfigFrom(dir.filePath("a.otp")));
    QCOMPARE(rig.Outputs.Config, c);
    QCOMPARE(rig.Form.TreeView1()->topLevelItem(1)->child(1)->text(0),
             QString::fromUtf8("Language: Fran\u00E7ais"));
    // The start-up option loads and builds the same way.
    TFormRig other;
    // The spy is made before loading because the build finishes later, in the event loop.
    QSignalSpy built(&other.Outputs.Table(), &TOutputPortTable::BuildFinished);
    QVERIFY(other.Outputs.LoadConfigAndBuild(dir.filePath("a.otp")));
    QTRY_COMPARE(built.count(), 1);
    QCOMPARE(other.Outputs.Table().Count(), 2);
    // The header list has no "Français", so the OBS output's tag stays -1.
    QCOMPARE(other.Outputs.Table().OutputPort(1)->FTag, -1); // no "Français" column here
    // A file that does not exist makes the load return false.
    QVERIFY(!other.Outputs.LoadConfigAndBuild(dir.filePath("missing.otp")));
}

void TstOutputPortForm::OkBuildsTheTableShowingItWorks() {
    // Bound on any IPv4 address at 1025 so it catches the UDP entry's broadcast.
    TUdpSink display(1025, QHostAddress::AnyIPv4);
    TFormRig rig;
    rig.Outputs.Config.Entries = {{"UDP Port", {"255.255.255.255:1025", "Language: French"}},
                                  {"TABLET Port", {"255.255.255.255:1026", "Language: Caption"}}};
    rig.Form.show();
    QSignalSpy done(&rig.Form, &QDialog::accepted);
    rig.Form.Button("Ok")->click();
    // Right after Ok, the build is running: the form is working, its progress bar shows and Ok is
    // disabled until the build ends.
    QVERIFY(rig.Form.IsWorking());
    QVERIFY(rig.Form.findChild<QProgressBar*>()->isVisible());
    QVERIFY(!rig.Form.Button("Ok")->isEnabled());
    QTRY_COMPARE(done.count(), 1);
    QVERIFY(!rig.Form.isVisible());
    // The tablet entry becomes one output per script language (Caption, French and German), which
    // gives four rows with the UDP port.
    QCOMPARE(rig.Outputs.Table().Count(), 4); // the UDP port and three tablet languages
    // The display's first datagram is the same query that the Configure Widths test answers with
    // the display's details.
    QCOMPARE(display.FDatagrams.value(0), QByteArray("\x0B?0"));
    rig.Form.show();
    // Shown again after closing, the form is no longer working, so Ok is enabled.
    QVERIFY(rig.Form.Button("Ok")->isEnabled());
}

void TstOutputPortForm::StatusShowsDeadOutputWhileOthersReceive() {
    TTcpSink alive;
    // The server is closed when the block ends, so nothing listens on this port and the first
    // output's connection is refused.
    quint16 deadPort;
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        deadPort = s.serverPort();
    }
    TFormRig rig;
    rig.Outputs.Config.Entries = {
        {"TCP Port", {QString("127.0.0.1:%1").arg(deadPort), "Language: Caption"}},
        {"TCP Port", {QString("127.0.0.1:%1").arg(alive.Port()), "Language: Caption"}},
        {"ZOOM Port", {"http://127.0.0.1:1/cc?id=1&ns=SECRET", "Language: Caption"}}};
    rig.Outputs.Build();
    TOutputStatusForm status(rig.Outputs.Table());
    status.show();
    TOutputMessageSet set;
    set[0] = "Line one\r";
    rig.Outputs.SendToComPort(set);
    QTRY_COMPARE(alive.All(), QByteArray("Line one\r"));
    QTableWidget* grid = status.Grid();
    QCOMPARE(grid->rowCount(), 3);
    // The dead output's row ends "failed" with its one cue counted as dropped and an error shown.
    // The live output shows "connected" with one sent, in a different row colour.
    QTRY_COMPARE(grid->item(0, TOutputStatusForm::ColState)->text(), QString("failed"));
    QTRY_COMPARE(grid->item(1, TOutputStatusForm::ColSent)->text(), QString("1"));
    QCOMPARE(grid->item(0, TOutputStatusForm::ColDropped)->text(), QString("1"));
    QVERIFY(!grid->item(0, TOutputStatusForm::ColError)->text().isEmpty());
    QCOMPARE(grid->item(1, TOutputStatusForm::ColState)->text(), QString("connected"));
    QVERIFY(grid->item(0, 0)->background().color() != grid->item(1, 0)->background().color());
    // The destination is cut after the "?" so the Zoom URL's query is not shown.
    QCOMPARE(grid->item(2, TOutputStatusForm::ColDestination)->text(), QString("http://127.0.0.1:1/cc?..."));
    set[0] = "Line two\r";
    rig.Outputs.SendToComPort(set);
    QTRY_COMPARE(alive.All(), QByteArray("Line one\rLine two\r"));
    QTRY_COMPARE(grid->item(1, TOutputStatusForm::ColSent)->text(), QString("2"));
}

void TstOutputPortForm::StatusShowsUnresolvedNamesMissingLanguagesAndSlotsAfterGaps() {
    TFormRig rig;
    rig.Outputs.Config.Entries = {{"UDP Port", {"no-such-host.invalid:1025", "Language: Caption"}},
                                  {"TCP Port", {"127.0.0.1:1", "Language: Klingon"}}};
    rig.Outputs.Build();
    TOutputStatusForm status(rig.Outputs.Table());
    status.show();
    QTableWidget* grid = status.Grid();
    QCOMPARE(grid->rowCount(), 2);
    // The resolver's server is out of reach in the test's namespace: up to its own time-out.
    QTRY_VERIFY_WITH_TIMEOUT(!rig.Outputs.Table().OutputPort(0)->UdpLookupRunning(), 30000);
    QTRY_COMPARE(grid->item(0, TOutputStatusForm::ColState)->text(), QString("failed"));
    QTRY_VERIFY2(grid->item(0, TOutputStatusForm::ColError)->text().contains("no-such-host.invalid"),
                 qPrintable(grid->item(0, TOutputStatusForm::ColError)->text()));
    QCOMPARE(grid->item(0, TOutputStatusForm::ColLanguage)->text(), QString("Caption"));
    // A language missing from the header list is flagged in the text and the row is tinted pink
    // (255, 200, 200).
    QCOMPARE(grid->item(1, TOutputStatusForm::ColLanguage)->text(), QString("Klingon (not in the script)"));
    QCOMPARE(grid->item(1, 0)->background().color(), QColor(255, 200, 200));
    // The script gains the language: the window follows.
    rig.HeaderList << "Klingon";
    // Re-resolving after the header list gains the language updates the label without a rebuild.
    rig.Outputs.ResolveLanguages();
    QCOMPARE(grid->item(1, TOutputStatusForm::ColLanguage)->text(), QString("Klingon"));

    // "Configure Widths" leaves the Zoom entry's slot empty: the slot after it is listed.
    TUdpSink display;
    rig.Outputs.Config.Entries = {
        {"ZOOM Port", {"http://127.0.0.1:1/cc?id=1", "Language: Caption"}},
        {"UDP Port", {QString("127.0.0.1:%1").arg(display.Port()), "Language: Caption"}}};
    // The Zoom entry takes slot 0 but gets no output there. The single row is the UDP output in
    // slot 1.
    rig.Outputs.Table().ConfigureWidths(rig.Outputs.Config, rig.HeaderList, "w");
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(grid->item(0, TOutputStatusForm::ColSlot)->text(), QString("1"));
    QCOMPARE(grid->item(0, TOutputStatusForm::ColKind)->text(), QString("UDP Port"));
}

void TstOutputPortForm::OutputMessagesDoNotStackOrTakeFocus() {
    TFormRig rig;
    QWidget main;
    auto* grid = new QLineEdit(&main);
    main.show();
    QApplication::setActiveWindow(&main);
    grid->setFocus();
    ConnectOutputMessages(rig.Outputs, &main);
    emit rig.Outputs.Table().Message("Sign on IP:10.0.0.9 not responding");
    emit rig.Outputs.Table().Message("Sign on IP:10.0.0.9 not responding");
    // Two identical messages open one non-blocking box. It takes neither focus nor modality, so
    // typing in the main window goes on.
    QCOMPARE(OpenNonBlockingMessageCount(), 1);
    QCOMPARE(QApplication::focusWidget(), grid);
    QVERIFY(!QApplication::activeModalWidget());
}

void TstOutputPortForm::FindLumivantaAddsTwoEmulatedSigns() {
    QVERIFY(Run("ip", {"link", "add", "fe0", "type", "veth", "peer", "name", "fe1"}));
    for (const char* a : {"10.78.0.1/24", "10.78.0.2/24", "10.78.0.3/24"})
        QVERIFY(Run("ip", {"addr", "add", a, "dev", "fe0"}));
    QVERIFY(Run("ip", {"link", "set", "fe0", "up"}));
    QVERIFY(Run("ip", {"link", "set", "fe1", "up"}));
    TEmulatorProcess rgb({"--bind", "10.78.0.2", "--width", "384", "--board", "4", "--version", "2.3"});
    TEmulatorProcess mono({"--bind", "10.78.0.3", "--width", "352", "--board", "1", "--version", "1.8"});
    QVERIFY(rgb.WaitReady() && mono.WaitReady());
    TFormRig rig;
    rig.Outputs.Config.Entries = {{"TCP Lumivanta", {"10.9.9.9:9760", "Language: Caption"}},
                                  {"TCP Port", {"127.0.0.1:1024", "Language: Caption"}}};
    rig.Form.show();
    // The script picks the search interface and then accepts the three prompts that follow.
    TPromptScript s({Choose("10.78.0.1 - ETHERNET"), Accept(), Accept(), Accept()});
    rig.Form.Button("Find Lumivanta")->click();
    // Clicking removes the old Lumivanta entry at once and keeps the plain TCP entry. The button
    // stays disabled until the search ends.
    QVERIFY(!rig.Form.Button("Find Lumivanta")->isEnabled());
    QCOMPARE(TreeLines(rig.Outputs.Config),
             (QStringList{"TCP Port", "\t127.0.0.1:1024", "\tLanguage: Caption"}));
    QTRY_VERIFY_WITH_TIMEOUT(s.Done(), 8000);
    QTRY_COMPARE(rig.Outputs.Config.Entries.size(), 3);
    QVERIFY(rig.Form.Button("Find Lumivanta")->isEnabled());
    QVERIFY(s.Seen.contains("Select Colour for RGB Unit (10.78.0.2)"));
    QVERIFY(s.Seen.contains("Select output language for RGB Unit (10.78.0.3)"));
    QMap<QString, QStringList> byAddress;
    // Signs may be found in either order, so entries are keyed by their address line.
    for (const auto& e : rig.Outputs.Config.Entries)
        byAddress[e.Children.value(0)] = QStringList{e.Text} + e.Children;
    QCOMPARE(byAddress["10.78.0.2:9760"],
             (QStringList{"TCP Lumivanta RGB", "10.78.0.2:9760", "Language: Caption", "Colour: Custom Colour",
                          "Width: 384", "Height: 64", "Custom Colour: 0xFFB400", "Version: 2.3",
                          "Brightness: 100"}));
    QCOMPARE(byAddress["10.78.0.3:9760"],
             (QStringList{"TCP Lumivanta", "10.78.0.3:9760", "Language: Caption", "Colour: ", "Width: 352",
                          "Height: 64", "Custom Colour: 0xFF7000", "Version: 1.8", "Brightness: 100"}));
}

void TstOutputPortForm::ConfigureWidthsOpensAScriptFirstAndStaysOpen() {
    TUdpSink display;
    TFormRig rig;
    rig.Outputs.Config.Entries = {
        {"UDP Port", {QString("127.0.0.1:%1").arg(display.Port()), "Language: Caption"}}};
    int opened = 0;
    int rows = 1;
    // With one script row, Configure Widths calls OpenScript first. OpenScript then reports ten
    // rows, so the run goes on.
    rig.Form.ScriptRowCount = [&] { return rows; };
    rig.Form.OpenScript = [&] {
        ++opened;
        rows = 10;
    };
    rig.Form.WidestCaption = [] { return QByteArray("Widest"); };
    connect(&display.FSocket, &QUdpSocket::readyRead, this, [&] {
        // The reply is deferred to the event loop, so the check of the last datagram runs after
        // the current readyRead handlers have finished.
        QTimer::singleShot(0, this, [&] {
            if (display.FDatagrams.last() == "\x0B?0")
                display.FSocket.writeDatagram(
                    "DisplayWidth=400\rDisplayHeight=64\rDisplayFontName=Arial\rDisplayFontColor=clYellow\r"
                    "DisplayBrushColor=clBlack\rDisplayFontSize=14\rDisplayLines=5\r",
                    display.FFrom, display.FFromPort);
        });
    });
    rig.Form.show();
    QSignalSpy built(&rig.Outputs.Table(), &TOutputPortTable::BuildFinished);
    rig.Form.Button("Configure Widths")->click();
    QCOMPARE(opened, 1);
    QVERIFY(rig.Form.IsWorking());
    QTRY_COMPARE(built.count(), 1);
    // Unlike Ok, Configure Widths leaves the form open once the build has finished.
    QVERIFY(rig.Form.isVisible());
    QVERIFY(!rig.Form.IsWorking());
    // The widest caption from the hook is sent to the display.
    QVERIFY(display.FDatagrams.contains("\x0BTLWidest"));
    // The display's reply sets the first sign's width, here 400, in the details table.
    QCOMPARE(rig.Details[0].DisplayWidth, 400);
}

void TstOutputPortForm::AddsOneWebViewerAndEditsItsCap() {
    TFormRig rig;
    rig.Form.show();
    {
        TPromptScript s({[](QWidget* w) {
            auto* d = qobject_cast<TPromptDialog*>(w);
            QCOMPARE(d->windowTitle(), QString("Please enter IP Address:Port"));
            // The viewer is offered on every interface at port 8080, and no language is asked for.
            QCOMPARE(d->Line()->text(), QString("0.0.0.0:8080"));
            d->OkButton()->click();
        }}); // no language prompt: the viewer serves every language
        rig.Form.Button("Add WEB Viewer")->click();
        QVERIFY(s.Done());
    }
    {
        TPromptScript s({[](QWidget* w) {
            QCOMPARE(qobject_cast<QMessageBox*>(w)->text(), QString("Only one WEB Viewer output allowed"));
            qobject_cast<QMessageBox*>(w)->accept();
        }});
        rig.Form.Button("Add WEB Viewer")->click();
        QVERIFY(s.Done());
    }
    // The entry gets the address line and a default cap of 1000 viewers.
    QCOMPARE(TreeLines(rig.Outputs.Config), (QStringList{"WEB Viewer", "\t0.0.0.0:8080", "\tMax Viewers: 1000"}));
    QTreeWidgetItem* cap = rig.Form.TreeView1()->topLevelItem(0)->child(1);
    for (const auto& [answer, expected] : std::initializer_list<std::pair<const char*, const char*>>{
             {"0", "Max Viewers: 1000"}, {"many", "Max Viewers: 1000"}, {" 250 ", "Max Viewers: 250"}}) {
        TPromptScript s({Type(answer)});
        rig.Form.TreeView1Editing(cap);
        QVERIFY(s.Done());
        QCOMPARE(rig.Outputs.Config.Entries[0].Children[1], QString(expected));
    }
}

// The moc output is included because the test class declares Q_OBJECT in this .cpp file.
QTEST_MAIN(TstOutputPortForm)
#include "tst_outputportform.moc"
