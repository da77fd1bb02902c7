/*
 * Runs the output-ports dialog. A one-column tree mirrors FOutputs.Config, with one top-level item
 * per entry and that entry's setting lines as children, and the side buttons add, edit, delete,
 * load and save entries. Each change goes into Config first and then the tree is rebuilt by
 * RefreshTree, whose FRefreshing flag stops the tree's own change signals from writing back. Signs
 * found by TSignDiscovery are queued and asked about one at a time, and their entries are inserted
 * at the top. Ok and Configure Widths hand the config to the output table, and SetWorking locks
 * the dialog until BuildFinished, which closes it only after Ok.
 */
#include "outputs/ui/OutputPortForm.h"

#include "outputs/Outputs.h"
#include "outputs/SignDiscovery.h"
#include "support/Log.h"
#include "support/SerialPorts.h"
#include "support/ui/PromptDialogs.h"
#include "support/ui/ShowMessageBox.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kFileFilter = QStringLiteral("Communications Setting (*.otp)");
} // namespace

TOutputPorts::TOutputPorts(TOutputs& outputs, TClock& clock, QWidget* parent)
    : QDialog(parent), FOutputs(outputs), FDiscovery(new TSignDiscovery(clock, this)) {
    setWindowTitle(QStringLiteral("Output Ports"));
    setObjectName(QStringLiteral("OutputPorts"));
    resize(640, 460);

    FTree = new QTreeWidget(this);
    FTree->setObjectName(QStringLiteral("TreeView1"));
    FTree->setHeaderHidden(true);
    FTree->setColumnCount(1);
    FTree->setEditTriggers(QAbstractItemView::NoEditTriggers); // editing goes through TreeView1Editing
    FTree->setRootIsDecorated(true);

    // Each button is kept in FButtons so that SetWorking and FormShow can switch them all
    // together; Button() finds one by its exact caption, so a renamed caption must also be renamed
    // wherever Button is called with it.
    auto button = [this](const QString& text, void (TOutputPorts::*handler)()) {
        auto* b = new QPushButton(text, this);
        connect(b, &QPushButton::clicked, this,
                [this, handler] { GuardedCall([&] { (this->*handler)(); }); });
        FButtons.append(b);
        return b;
    };
    auto* side = new QVBoxLayout;
    side->addWidget(button(QStringLiteral("Add Serial port"), &TOutputPorts::AddSerialPortClick));
    side->addWidget(button(QStringLiteral("Add TCP port"), &TOutputPorts::AddTCPPortClick));
    side->addWidget(button(QStringLiteral("Add UDP port"), &TOutputPorts::AddUDPportClick));
    side->addWidget(button(QStringLiteral("Add Text IP"), &TOutputPorts::AddStreamTextClick));
    side->addWidget(button(QStringLiteral("Tablet output"), &TOutputPorts::TabletOutputBtnClick));
    side->addWidget(button(QStringLiteral("Add ZOOM port"), &TOutputPorts::AddZoomClick));
    side->addWidget(button(QStringLiteral("Add OBS port"), &TOutputPorts::AddOBSPortClick));
    side->addWidget(button(QStringLiteral("Add WEB Viewer"), &TOutputPorts::AddWebViewerClick));
    side->addWidget(button(QStringLiteral("Find Lumivanta"), &TOutputPorts::AddLumivantaBtBtnClick));
    side->addSpacing(12);
    side->addWidget(button(QStringLiteral("Delete Output Port"), &TOutputPorts::DeleteClick));
    side->addWidget(button(QStringLiteral("Configure Widths"), &TOutputPorts::ConfigureWidthsClick));
    side->addWidget(button(QStringLiteral("Load Config."), &TOutputPorts::LoadConfigClick));
    side->addWidget(button(QStringLiteral("Save Config."), &TOutputPorts::SaveConfigClick));
    side->addStretch(1);
    // Ok is the default button, so Enter in the dialog starts building the table.
    QPushButton* ok = button(QStringLiteral("Ok"), &TOutputPorts::OKButtonClick);
    ok->setDefault(true);
    side->addWidget(ok);

    FWorkingLabel = new QLabel(this);
    FProgress = new QProgressBar(this);
    // Both stay hidden until SetWorking shows them, and IsWorking counts a visible bar as work in
    // progress.
    FWorkingLabel->hide();
    FProgress->hide();

    auto* top = new QHBoxLayout;
    top->addWidget(FTree, 1);
    top->addLayout(side);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addWidget(FWorkingLabel);
    all->addWidget(FProgress);

    connect(FTree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { GuardedCall([&] { TreeView1Editing(item); }); });
    // Text edited in place through editItem comes back here; changes fired while RefreshTree fills
    // the tree are filtered out by FRefreshing.
    connect(FTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { TreeItemChanged(item); });

    // The search button is re-enabled both when a search ends and when discovery reports a
    // message, because starting a search disables it.
    connect(FDiscovery, &TSignDiscovery::SearchFinished, this,
            [this] { Button("Find Lumivanta")->setEnabled(true); });
    connect(FDiscovery, &TSignDiscovery::SignFound, this,
            [this](const TFoundSign& s) { GuardedCall([&] { SignFound(s); }); });
    connect(FDiscovery, &TSignDiscovery::Message, this, [this](const QString& text) {
        Button("Find Lumivanta")->setEnabled(true);
        ShowNonBlockingMessage(this, text);
    });
    // Answers are accepted while the dialog is open, or at any time outside show mode; when no
    // IsShowMode is set, the program counts as not being in show mode.
    FDiscovery->SetAcceptAnswers([this] { return isVisible() || !(IsShowMode && IsShowMode()); });

    TOutputPortTable& table = FOutputs.Table();
    // qMax keeps the range at 0..1 or more, so a total of 0 does not turn the bar into a busy
    // indicator.
    connect(&table, &TOutputPortTable::BuildProgress, this, [this](int done, int total) {
        FProgress->setRange(0, qMax(1, total));
        FProgress->setValue(done);
    });
    connect(&table, &TOutputPortTable::BuildFinished, this, [this] {
        // The flag is read before SetWorking(false) clears it. Only a build started by Ok closes
        // the dialog, because ConfigureWidthsClick has already cleared FWaitingForTable.
        const bool closing = FWaitingForTable;
        SetWorking(false);
        if (closing) accept();
    });

    // The chooser's seven custom colour slots, kept for the next use while the program runs.
    for (const char* c : {"#ff8000", "#ff9000", "#ffa000", "#ffb000", "#ffc000", "#ffd000", "#ffe000"})
        FCustomColours.append(QColor(QLatin1String(c)));
    // Copies the kept slots into QColorDialog's application-wide custom colours and reads them
    // back afterwards, so that slots changed by the captioner carry over to the next use; a
    // cancelled chooser returns an invalid colour and so nullopt.
    ChooseColour = [this](const QColor& initial) -> std::optional<QColor> {
        for (int i = 0; i < FCustomColours.size(); ++i)
            QColorDialog::setCustomColor(i, FCustomColours[i]);
        const QColor c = QColorDialog::getColor(initial, this, QStringLiteral("Custom Colour"));
        for (int i = 0; i < FCustomColours.size(); ++i)
            FCustomColours[i] = QColorDialog::customColor(i);
        if (!c.isValid()) return std::nullopt;
        return c;
    };
    RefreshTree();
}

TOutputPorts::~TOutputPorts() = default;

QPushButton* TOutputPorts::Button(const QString& text) const {
    for (QPushButton* b : FButtons)
        if (b->text() == text) return b;
    return nullptr;
}

bool TOutputPorts::IsWorking() const {
    // True while the bar is shown or while the table is still building.
    return FProgress->isVisible() || FOutputs.Table().IsBuilding();
}

void TOutputPorts::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

void TOutputPorts::FormShow() {
    // Every button is re-enabled on each showing, whatever state SetWorking or a search left it
    // in.
    for (QPushButton* b : FButtons)
        b->setEnabled(true);
    RefreshTree();
}

void TOutputPorts::keyPressEvent(QKeyEvent* e) {
    // F2 opens the same editing as a double-click on the current item.
    if (e->key() == Qt::Key_F2 && FTree->currentItem()) {
        GuardedCall([&] { TreeView1Editing(FTree->currentItem()); });
        return;
    }
    // Swallowing Escape while work is in progress keeps QDialog from rejecting the dialog in the
    // middle of a build.
    if (e->key() == Qt::Key_Escape && IsWorking()) return; // the table is being built
    QDialog::keyPressEvent(e);
}

void TOutputPorts::RefreshTree() {
    FRefreshing = true;
    FTree->clear();
    // Only child lines are made editable; a top-level entry can only be deleted and added again.
    for (const TOutputConfigEntry& e : FOutputs.Config.Entries) {
        auto* top = new QTreeWidgetItem(FTree, QStringList{e.Text});
        for (const QString& c : e.Children) {
            auto* child = new QTreeWidgetItem(top, QStringList{c});
            child->setFlags(child->flags() | Qt::ItemIsEditable);
        }
    }
    FTree->expandAll();
    FRefreshing = false;
}

// Returns the entry's index in Config (its top-level row) and, through child, the line's index
// under it, or -1 for a top-level item; returns -1 for null. This relies on RefreshTree creating
// rows in the same order as Config.Entries.
int TOutputPorts::EntryIndexOf(QTreeWidgetItem* item, int* child) const {
    if (!item) return -1;
    if (QTreeWidgetItem* parent = item->parent()) {
        if (child) *child = parent->indexOfChild(item);
        return FTree->indexOfTopLevelItem(parent);
    }
    if (child) *child = -1;
    return FTree->indexOfTopLevelItem(item);
}

void TOutputPorts::TreeItemChanged(QTreeWidgetItem* item) {
    if (FRefreshing) return;
    int child = -1;
    const int entry = EntryIndexOf(item, &child);
    // Both indices are checked, because only RefreshTree keeps the tree and Config in step.
    if (entry < 0 || entry >= FOutputs.Config.Entries.size()) return;
    TOutputConfigEntry& e = FOutputs.Config.Entries[entry];
    if (child < 0)
        e.Text = item->text(0);
    else if (child < e.Children.size())
        e.Children[child] = item->text(0);
}

void TOutputPorts::InsertEntry(const QString& kind, const QStringList& children) {
    // New entries go to the top and become the current item, so the entry just added is the one
    // selected.
    FOutputs.Config.InsertAtTop({kind, children});
    RefreshTree();
    FTree->setCurrentItem(FTree->topLevelItem(0));
}

QString TOutputPorts::LanguageSelect(const QString& caption, const QString& prompt) {
    return ChooseFromListDialog(caption, prompt, QStringLiteral("Caption"), FOutputs.Headers(), this);
}

void TOutputPorts::AddSerialPortClick() {
    LogFileAdd(QStringLiteral("AddSerialPortClick"));
    const QString port =
        ChooseFromListDialog(QStringLiteral("Please select COM port"), QStringLiteral("Choose from list"),
                             QString(), ListComPorts(), this);
    // An empty choice is treated as a cancel, and nothing is added.
    if (port.isEmpty()) return;
    const QString lang = LanguageSelect(QStringLiteral("Please select language to output"),
                                        QStringLiteral("Choose from list"));
    InsertEntry(OutputKind::Serial, {port, SettingPrefix::Language + lang});
}

void TOutputPorts::AddAddressEntry(const QString& kind, const QString& hint, const QString& defaultValue,
                                   bool withLanguage) {
    const std::optional<QString> answer =
        LineInputDialog(QStringLiteral("Please enter IP Address:Port"), hint, defaultValue, hint, this);
    if (!answer) return;
    QStringList children{*answer};
    // A tablet entry always outputs the Caption column without asking, whatever withLanguage says.
    if (kind == OutputKind::Tablet)
        children << SettingPrefix::Language + QStringLiteral("Caption");
    else if (withLanguage)
        children << SettingPrefix::Language +
                        LanguageSelect(QStringLiteral("Please select language to output"),
                                       QStringLiteral("Choose from list"));
    InsertEntry(kind, children);
}

void TOutputPorts::AddTCPPortClick() {
    LogFileAdd(QStringLiteral("AddTCPPortClick"));
    AddAddressEntry(OutputKind::Tcp, QStringLiteral("xxx.xxx.xxx.xxx:1024"), QStringLiteral("127.0.0.1:1024"),
                    true);
}

void TOutputPorts::AddUDPportClick() {
    LogFileAdd(QStringLiteral("AddUDPportClick"));
    AddAddressEntry(OutputKind::Udp, QStringLiteral("xxx.xxx.xxx.xxx:1025"),
                    QStringLiteral("255.255.255.255:1025"), true);
}

void TOutputPorts::AddStreamTextClick() {
    LogFileAdd(QStringLiteral("AddStreamTextClick"));
    AddAddressEntry(
        OutputKind::TextIP,
        QStringLiteral(
            "xxx.xxx.xxx.xxx:5000\n\r127.0.0.1:4000 for Streamtext\n\r127.0.0.1:5000 for See Write Now"),
        QStringLiteral("127.0.0.1:4000"), false);
}

void TOutputPorts::TabletOutputBtnClick() {
    LogFileAdd(QStringLiteral("TabletOutputBtnClick"));
    // Only one tablet entry is allowed in the config.
    if (FOutputs.Config.ContainsText(OutputKind::Tablet)) {
        QMessageBox::information(this, windowTitle(), QStringLiteral("Only one Tablet output allowed"));
        return;
    }
    AddAddressEntry(OutputKind::Tablet, QStringLiteral("xxx.xxx.xxx.xxx:1026"),
                    QStringLiteral("255.255.255.255:1026"), true);
}

void TOutputPorts::AddZoomClick() {
    LogFileAdd(QStringLiteral("AddZoomClick")); // the URL carries the meeting's token: never logged
    QString url =
        HintedTextInputDialog(QStringLiteral("Please enter API key"), QStringLiteral("https://........"),
                              QStringLiteral("Paste in from the Zoom client"), this);
    // Any copy of the prompt text in the answer is removed before the emptiness check.
    url = url.remove(QStringLiteral("Please enter API key")).trimmed();
    if (url.isEmpty()) return;
    const QString lang = LanguageSelect(QStringLiteral("Please select language to output"),
                                        QStringLiteral("Choose from list"));
    InsertEntry(OutputKind::Zoom, {url, SettingPrefix::Language + lang});
}

void TOutputPorts::AddOBSPortClick() {
    LogFileAdd(QStringLiteral("AddOBSPortClick"));
    const QString url =
        TextInputDialog(QStringLiteral("Please enter OBS WebSocket URL key"),
                        QStringLiteral("ws://IPAddress:port"), QStringLiteral("ws://127.0.0.1:4444"), this)
            .trimmed();
    if (url.isEmpty()) return;
    const QString lang = LanguageSelect(QStringLiteral("Please select language to output"),
                                        QStringLiteral("Choose from list"));
    InsertEntry(OutputKind::Obs, {url, SettingPrefix::Language + lang});
}

void TOutputPorts::AddWebViewerClick() {
    LogFileAdd(QStringLiteral("AddWebViewerClick"));
    if (FOutputs.Config.ContainsText(OutputKind::WebViewer)) {
        QMessageBox::information(this, windowTitle(), QStringLiteral("Only one WEB Viewer output allowed"));
        return;
    }
    const std::optional<QString> answer = LineInputDialog(
        QStringLiteral("Please enter IP Address:Port"), QStringLiteral("0.0.0.0:8080 (every network adapter)"),
        QStringLiteral("0.0.0.0:8080"), QStringLiteral("0.0.0.0:8080 (every network adapter)"), this);
    // A blank address is refused; the new viewer entry starts with the viewer server's default
    // limit.
    if (!answer || answer->trimmed().isEmpty()) return;
    InsertEntry(OutputKind::WebViewer,
                {answer->trimmed(), SettingPrefix::MaxViewers + QString::number(TViewerServer::kDefaultMaxViewers)});
}

void TOutputPorts::AddLumivantaBtBtnClick() {
    const QStringList choices = DiscoveryInterfaceChoices();
    const QString chosen =
        ChooseFromListDialog(QStringLiteral("Choose Interface"), QStringLiteral("Select from list"),
                             choices.value(0), choices, this);
    if (chosen.isEmpty()) return;
    const QString local = chosen.section(QStringLiteral(" - "), 0, 0);
    if (!FDiscovery->StartSearch(local)) return; // the discovery's message says why
    Button("Find Lumivanta")->setEnabled(false);
    // Earlier discovered entries are removed only after the search has started, so a failed start
    // leaves the config as it was.
    RemoveLumivantaEntries(FOutputs.Config);
    RefreshTree();
}

void TOutputPorts::SignFound(const TFoundSign& found) {
    // Answers arrive from socket events, possibly while a prompt for an earlier sign is open:
    // they wait their turn, so the captioner is asked about one sign at a time.
    FFoundSigns.append(found);
    // A call that arrives while the loop below is running, from within a prompt's event loop, only
    // queues its sign; the running loop then picks it up.
    if (FAskingAboutSign) return;
    FAskingAboutSign = true;
    while (!FFoundSigns.isEmpty()) {
        const TFoundSign sign = FFoundSigns.takeFirst();
        GuardedCall([&] { AskAndAddSign(sign); });
    }
    FAskingAboutSign = false;
}

void TOutputPorts::AskAndAddSign(const TFoundSign& sign) {
    QString colour;
    // Only board type 4 is asked for a colour; for any other board type the colour stays empty.
    if (sign.BoardType == 4)
        colour = ChooseFromListDialog(
            QStringLiteral("Select Colour for RGB Unit (") + sign.Address + QLatin1Char(')'),
            QStringLiteral("Select from list, Custom Colour defaults to Velantide Yellow"),
            QStringLiteral("Custom Colour"), RGBColourList(), this);
    const QString lang = LanguageSelect(QStringLiteral("Select output language for RGB Unit (") +
                                            sign.Address + QLatin1Char(')'),
                                        QStringLiteral("Select from drop down below."));
    const QList<TOutputConfigEntry> entries = MakeDiscoveredEntries(sign, colour, lang);
    // The entries are inserted in reverse because each one goes to the top, which leaves them in
    // their original order.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it)
        FOutputs.Config.InsertAtTop(*it);
    RefreshTree();
}

void TOutputPorts::DeleteClick() {
    QTreeWidgetItem* item = FTree->currentItem();
    // A selected child line, or an entry with no lines, is not deleted.
    if (!item || item->childCount() == 0) return; // only a top-level entry, with all its lines
    const int entry = FTree->indexOfTopLevelItem(item);
    if (entry < 0) return;
    LogFileAdd(QStringLiteral("DeleteClick"), item->text(0));
    FOutputs.Config.Entries.removeAt(entry);
    FDiscovery->ClearKnownAddresses();
    RefreshTree();
}

void TOutputPorts::TreeView1Editing(QTreeWidgetItem* item) {
    if (!item || !item->parent()) return; // top-level entries are never edited in place
    int child = -1;
    const int entry = EntryIndexOf(item, &child);
    const QString text = item->text(0);
    // setLine updates Config and the tree item together, so no refresh is needed; the itemChanged
    // that follows writes the same text again.
    auto setLine = [&](const QString& line) {
        FOutputs.Config.Entries[entry].Children[child] = line;
        item->setText(0, line);
    };
    if (text.startsWith(SettingPrefix::Language)) {
        const QString choice = ChooseFromListDialog(
            QStringLiteral("Please select language output"), QStringLiteral("Choose from list"),
            text.mid(SettingPrefix::Language.size()), FOutputs.Headers(), this);
        setLine(SettingPrefix::Language + choice);
    } else if (text.startsWith(QStringLiteral("Custom Colour: "))) {
        // A stored value such as "0xFF8000" or "FF8000" is read as hex; one that fails to parse
        // starts the chooser at black.
        QString hex = text.mid(QStringLiteral("Custom Colour: ").size());
        hex.remove(QStringLiteral("0x"));
        bool ok = false;
        const uint rgb = hex.toUInt(&ok, 16);
        const QColor initial = ok ? QColor::fromRgb(rgb) : QColor(Qt::black);
        // The chosen colour is stored as six upper-case hex digits with alpha masked off, so
        // 255,128,0 becomes FF8000.
        if (const std::optional<QColor> c = ChooseColour(initial))
            setLine(SettingPrefix::CustomColour +
                    QStringLiteral("%1").arg(c->rgb() & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper());
    } else if (text.startsWith(SettingPrefix::Brightness)) {
        const QString current = text.mid(SettingPrefix::Brightness.size()).remove(QLatin1Char('%')).trimmed();
        const std::optional<QString> answer =
            LineInputDialog(QStringLiteral("Please enter the desired brightness (0 to 200)%"),
                            QStringLiteral("0-200"), current, QString(), this);
        if (!answer) return;
        bool ok = false;
        // The percent sign is ignored only for the check; the answer is stored as typed, so "150%"
        // and "150" each stay as entered. Answers that are out of range or not numeric change
        // nothing.
        const int n = QString(*answer).remove(QLatin1Char('%')).trimmed().toInt(&ok);
        if (ok && n >= 0 && n <= 200) setLine(SettingPrefix::Brightness + *answer);
    } else if (text.startsWith(SettingPrefix::MaxViewers)) {
        const QString current = text.mid(SettingPrefix::MaxViewers.size()).trimmed();
        const std::optional<QString> answer =
            LineInputDialog(QStringLiteral("Please enter the most viewers allowed at once"),
                            QStringLiteral("1-100000"), current, QString(), this);
        if (!answer) return;
        bool ok = false;
        const int n = answer->trimmed().toInt(&ok);
        // Unlike brightness, the number is stored normalised: " 250 " is saved as 250.
        if (ok && n >= 1 && n <= 100000) setLine(SettingPrefix::MaxViewers + QString::number(n));
    } else if (text.startsWith(SettingPrefix::Colour) || text.startsWith(SettingPrefix::Width) ||
               text.startsWith(SettingPrefix::Height)) {
        return; // read-only
    } else {
        // Any other line is edited in place, and TreeItemChanged writes the result back to Config.
        FTree->editItem(item, 0); // the destination and "Version: " lines are free text
    }
}

void TOutputPorts::SetWorking(bool working, const QString& what) {
    FWaitingForTable = working;
    FWorkingLabel->setText(what);
    FWorkingLabel->setVisible(working);
    FProgress->setVisible(working);
    // A range of 0..0 shows a busy bar until BuildProgress sets a real range.
    if (working) FProgress->setRange(0, 0);
    for (QPushButton* b : FButtons)
        b->setEnabled(!working);
    FTree->setEnabled(!working);
    if (!working)
        setCursor(Qt::ArrowCursor);
    else
        setCursor(Qt::BusyCursor);
}

void TOutputPorts::OKButtonClick() {
    SetWorking(true, QStringLiteral(
                         "Building the output table: asking the displays and signs for their settings..."));
    FOutputs.Build(); // BuildFinished closes the dialog
}

void TOutputPorts::ConfigureWidthsClick() {
    // When the script has fewer than three rows and an opener is set, a script is opened first.
    if (ScriptRowCount && ScriptRowCount() < 3 && OpenScript) OpenScript();
    const QByteArray widest = WidestCaption ? WidestCaption() : QByteArray();
    SetWorking(true, QStringLiteral("Sizing the displays' text..."));
    FOutputs.Table().ConfigureWidths(FOutputs.Config, FOutputs.Headers(), widest);
    // The flag is cleared after SetWorking set it, so BuildFinished unlocks the dialog without
    // closing it.
    FWaitingForTable = false; // sizing does not close the dialog
}

bool TOutputPorts::LoadConfigFrom(const QString& path) {
    LogFileAdd(QStringLiteral("LoadConfigClick"), path);
    TOutputConfig loaded;
    QString error;
    if (!LoadOutputConfigFile(path, loaded, &error)) {
        QMessageBox::warning(this, windowTitle(), error);
        return false;
    }
    // The loaded config replaces the current one only when the file loaded without error.
    FOutputs.Config = loaded;
    RefreshTree();
    return true;
}

bool TOutputPorts::SaveConfigTo(const QString& path) {
    LogFileAdd(QStringLiteral("SaveConfigClick"), path);
    QString error;
    if (!SaveOutputConfigFile(path, FOutputs.Config, &error)) {
        QMessageBox::warning(this, windowTitle(), error);
        return false;
    }
    return true;
}

void TOutputPorts::LoadConfigClick() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Load Config."), QString(), kFileFilter);
    if (!path.isEmpty()) LoadConfigFrom(path);
}

void TOutputPorts::SaveConfigClick() {
    QFileDialog d(this, QStringLiteral("Save Config."), QString(), kFileFilter);
    d.setAcceptMode(QFileDialog::AcceptSave);
    // The suffix is added when the typed file name has none.
    d.setDefaultSuffix(QStringLiteral("otp"));
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
        SaveConfigTo(d.selectedFiles().first());
}
