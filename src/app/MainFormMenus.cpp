// TMainForm: the menu bar and the grid's context menu. Every command of the program has its
// item here; items whose command is not built yet are disabled and say so in their tooltip.
#include "app/MainForm.h"

#include "editor/ui/CaptionGrid.h"
#include "show/Session.h"
#include "outputs/ui/OutputStatusForm.h"
#include "support/SerialPorts.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>

namespace {
// Name of the dynamic QAction property that marks an item whose command is not built.
const char* kUnavailable = "lvUnavailable";
}

// The property outlives the disabled state, so SetMenuEnabled can keep the item disabled when its
// menu is enabled again.
void TMainForm::MarkUnavailable(QAction* action) {
    action->setEnabled(false);
    action->setToolTip(NotAvailableYet());
    action->setProperty(kUnavailable, true);
}

// An action without the property gives an invalid QVariant, whose toBool is false, so ordinary
// items count as available.
bool TMainForm::IsUnavailable(const QAction* action) {
    return action->property(kUnavailable).toBool();
}

// WindowShortcut lets the shortcut act anywhere in the main window. An empty sequence leaves the
// action without a shortcut.
QAction* TMainForm::AddItem(QMenu* menu, const QString& caption, const QKeySequence& shortcut) {
    QAction* a = menu->addAction(caption);
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    a->setShortcutContext(Qt::WindowShortcut);
    return a;
}

QAction* TMainForm::AddUnavailable(QMenu* menu, const QString& caption, const QKeySequence& shortcut) {
    QAction* a = AddItem(menu, caption, shortcut);
    MarkUnavailable(a);
    return a;
}

// Finds the first action whose text equals text exactly, ampersands included. It clears its
// unavailable mark and tooltip. Its enabled state follows the menu's current one, so an item
// inside a disabled menu stays disabled until SetMenuEnabled. A missing text asserts in debug
// builds and returns nullptr.
QAction* TMainForm::MakeAvailable(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) {
            a->setProperty(kUnavailable, false);
            a->setToolTip(QString());
            a->setEnabled(menu->isEnabled());
            return a;
        }
    Q_ASSERT_X(false, "MakeAvailable", qPrintable(text));
    return nullptr;
}

// Recurses into submenus and skips separators. Unavailable items stay disabled even when enabled
// is true. For example, enabling Edit1 enables Undo but leaves Insert Line disabled.
void TMainForm::SetMenuEnabled(QMenu* menu, bool enabled) {
    // A disabled menu's shortcuts must not act either, so each item follows the menu.
    menu->menuAction()->setEnabled(enabled);
    menu->setEnabled(enabled);
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        if (a->menu())
            SetMenuEnabled(a->menu(), enabled);
        else
            a->setEnabled(enabled && !IsUnavailable(a));
    }
}

// Builds every menu in the bar's order and stores the members the other commands use. ReOpen1 and
// the Communications items shown with Shift are filled or shown later, when their menus open.
void TMainForm::BuildMenus() {
    QMenuBar* bar = menuBar();
    // Object names let each menu be found by name, and visible tooltips let an unavailable item
    // show why it is disabled.
    auto newMenu = [&](const QString& title, const QString& name) {
        QMenu* m = bar->addMenu(title);
        m->setObjectName(name);
        m->setToolTipsVisible(true);
        return m;
    };

    // File
    File1 = newMenu(QStringLiteral("&File"), QStringLiteral("File1"));
    connect(AddItem(File1, QStringLiteral("Open"), QKeySequence(Qt::CTRL | Qt::Key_O)), &QAction::triggered,
            this, &TMainForm::Open1Click);
    connect(AddItem(File1, QStringLiteral("Open backups")), &QAction::triggered, this,
            &TMainForm::Openbackups1Click);
    // Left empty here; File1Click fills it each time the File menu opens.
    ReOpen1 = File1->addMenu(QStringLiteral("R&eOpen"));
    ReOpen1->setObjectName(QStringLiteral("ReOpen1"));
    connect(AddItem(File1, QStringLiteral("Insert Captions")), &QAction::triggered, this,
            &TMainForm::InsertCaptions1Click);
    connect(AddItem(File1, QStringLiteral("Save"), QKeySequence(Qt::CTRL | Qt::Key_S)), &QAction::triggered,
            this, [this] { Save1Click(); });
    connect(AddItem(File1, QStringLiteral("Save As")), &QAction::triggered, this, &TMainForm::SaveAs1Click);
    QMenu* import = File1->addMenu(QStringLiteral("Import Text"));
    import->setToolTipsVisible(true);
    // The Text and Excel items here are made usable later by ConnectImport, which finds them by
    // these exact texts.
    AddUnavailable(import, QStringLiteral("Text"));
    AddUnavailable(import, QStringLiteral("Excel spreadsheet"));
    AddUnavailable(import, QStringLiteral("Subtitle Workshop"));
    QMenu* exportMenu = File1->addMenu(QStringLiteral("Export"));
    exportMenu->setToolTipsVisible(true);
    AddUnavailable(exportMenu, QStringLiteral("Text"));
    AddUnavailable(exportMenu, QStringLiteral("Excel spreadsheet"));
    AddUnavailable(exportMenu, QStringLiteral("Subtitle Workshop"));
    AddUnavailable(File1, QStringLiteral("Print Preview"));
    AddUnavailable(File1, QStringLiteral("Print Setup"));
    File1->addSeparator();
    // Goes through the window's normal close, not a direct exit.
    connect(AddItem(File1, QStringLiteral("Exit")), &QAction::triggered, this, &QWidget::close);
    // The ReOpen list is rebuilt just before the File menu shows.
    connect(File1, &QMenu::aboutToShow, this, &TMainForm::File1Click);

    // Edit
    Edit1 = newMenu(QStringLiteral("&Edit"), QStringLiteral("Edit1"));
    Undo1 = AddItem(Edit1, QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(Undo1, &QAction::triggered, this, &TMainForm::Undo1Click);
    Cut1 = AddItem(Edit1, QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(Cut1, &QAction::triggered, this, &TMainForm::Cut1Click);
    Copy1 = AddItem(Edit1, QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(Copy1, &QAction::triggered, this, &TMainForm::Copy1Click);
    Paste1 = AddItem(Edit1, QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
    connect(Paste1, &QAction::triggered, this, &TMainForm::Paste1Click);
    Delete1 = AddItem(Edit1, QStringLiteral("Delete"), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    connect(Delete1, &QAction::triggered, this, &TMainForm::Delete1Click);
    AddUnavailable(Edit1, QStringLiteral("Insert Line"), QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    AddUnavailable(Edit1, QStringLiteral("Delete Line"), QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    AddUnavailable(Edit1, QStringLiteral("Break Line"), QKeySequence(Qt::CTRL | Qt::Key_P));
    AddUnavailable(Edit1, QStringLiteral("Insert Cell"), QKeySequence(Qt::ALT | Qt::Key_Insert));
    connect(AddItem(Edit1, QStringLiteral("Goto Line"), QKeySequence(Qt::CTRL | Qt::Key_G)),
            &QAction::triggered, this, &TMainForm::GotoLine1Click);
    GotoTop1 = AddItem(Edit1, QStringLiteral("Go to Top"));
    connect(GotoTop1, &QAction::triggered, this, &TMainForm::GotoTop1Click);
    Gotobottom1 = AddItem(Edit1, QStringLiteral("Go to bottom"));
    connect(Gotobottom1, &QAction::triggered, this, &TMainForm::Gotobottom1Click);
    AddUnavailable(Edit1, QStringLiteral("Auto number lines"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L));
    AddUnavailable(Edit1, QStringLiteral("Show Character Map"));
    AddUnavailable(Edit1, QStringLiteral("Insert Italic Toggle"), QKeySequence(Qt::CTRL | Qt::Key_I));
    AddUnavailable(Edit1, QStringLiteral("Add Comment Marker"), QKeySequence(Qt::CTRL | Qt::Key_M));
    AddUnavailable(Edit1, QStringLiteral("Remove Comment Marker"));
    AddUnavailable(Edit1, QStringLiteral("Add Auto Output Start"));
    AddUnavailable(Edit1, QStringLiteral("Add Auto Output Stop"));
    AddUnavailable(Edit1, QStringLiteral("Remove Auto Marker"));
    AddUnavailable(Edit1, QStringLiteral("Add Language Column"));

    // Search
    Search1 = newMenu(QStringLiteral("&Search"), QStringLiteral("Search1"));
    AddUnavailable(Search1, QStringLiteral("Search"), QKeySequence(Qt::CTRL | Qt::Key_F));
    AddUnavailable(Search1, QStringLiteral("Search Again"), QKeySequence(Qt::Key_F3));
    AddUnavailable(Search1, QStringLiteral("Replace"), QKeySequence(Qt::CTRL | Qt::Key_R));
    AddUnavailable(Search1, QStringLiteral("Find next overlength line"), QKeySequence(Qt::CTRL | Qt::Key_L));

    // View
    View1 = newMenu(QStringLiteral("&View"), QStringLiteral("View1"));
    // These checkable items start in the states set here: CUE column shown, bold font off, mimic
    // shown.
    ShowCUEColumn1 = AddItem(View1, QStringLiteral("Show CUE Column"));
    ShowCUEColumn1->setCheckable(true);
    ShowCUEColumn1->setChecked(true);
    connect(ShowCUEColumn1, &QAction::triggered, this, &TMainForm::ShowCUEColumn1Click);
    ShowBoldFont1 = AddItem(View1, QStringLiteral("Show Bold Font"));
    ShowBoldFont1->setCheckable(true);
    ShowBoldFont1->setChecked(false);
    connect(ShowBoldFont1, &QAction::triggered, this, &TMainForm::ShowBoldFont1Click);
    ShowMimic1 = AddItem(View1, QStringLiteral("Show Mimic"));
    ShowMimic1->setCheckable(true);
    ShowMimic1->setChecked(true);
    connect(ShowMimic1, &QAction::triggered, this, &TMainForm::ShowMimic1Click);
    AddUnavailable(View1, QStringLiteral("Show StreamCast"));
    AddUnavailable(View1, QStringLiteral("Show Video Caption"));
    CaptionTiming1 = AddItem(View1, QStringLiteral("Show Caption Timing"));
    CaptionTiming1->setCheckable(true);
    connect(CaptionTiming1, &QAction::triggered, this, &TMainForm::CaptionTiming1Click);
    QuickTextInWindow1 = AddItem(View1, QStringLiteral("QuickText In Window"));
    connect(QuickTextInWindow1, &QAction::triggered, this, &TMainForm::QuickTextInWindow1Click);
    ShowOutputStatus1 = AddItem(View1, QStringLiteral("Output Status"));
    connect(ShowOutputStatus1, &QAction::triggered, this, &TMainForm::ShowOutputStatus1Click);

    // Mode
    Mode1 = newMenu(QStringLiteral("&Mode"), QStringLiteral("Mode1"));
    // The F4 and F5 items log the command before switching mode.
    GoToEdit1 = AddItem(Mode1, QStringLiteral("Go to Edit"), QKeySequence(Qt::Key_F4));
    GoToEdit1->setCheckable(true);
    connect(GoToEdit1, &QAction::triggered, this, [this] {
        LogFileAdd(QStringLiteral("GoToEdit1Click"));
        EnterEditMode();
    });
    GoToShow1 = AddItem(Mode1, QStringLiteral("Go to Show"), QKeySequence(Qt::Key_F5));
    GoToShow1->setCheckable(true);
    connect(GoToShow1, &QAction::triggered, this, [this] {
        LogFileAdd(QStringLiteral("GoToShow1Click"));
        EnterShowMode();
    });

    // Communications
    Communications1 = newMenu(QStringLiteral("&Communications"), QStringLiteral("Communications1"));
    AddUnavailable(Communications1, QStringLiteral("Emergency Screen"), QKeySequence(Qt::CTRL | Qt::Key_E));
    AddUnavailable(Communications1, QStringLiteral("Send Test (RS485 signs only)"));
    AddUnavailable(Communications1, QStringLiteral("Update Fonts in Sign"));
    // Checkable though disabled, so a check state can be shown when it becomes available.
    QAction* hdmi = AddUnavailable(Communications1, QStringLiteral("HDMIInput"), QKeySequence(Qt::Key_F12));
    hdmi->setCheckable(true);
    // CreateTestMessage1 and AutoSend1 start hidden; Communications1Click shows them only while
    // Shift is held.
    CreateTestMessage1 = AddUnavailable(Communications1, QStringLiteral("Create Test Message"));
    CreateTestMessage1->setVisible(false);
    AddUnavailable(Communications1, QStringLiteral("Set Display Font"));
    AutoSend1 = AddItem(Communications1, QStringLiteral("AutoSend"));
    AutoSend1->setCheckable(true);
    AutoSend1->setVisible(false);
    connect(AutoSend1, &QAction::triggered, this, &TMainForm::AutoSend1Click);
    BroadcastSyncCue = AddItem(Communications1, QStringLiteral("Sync Master"));
    BroadcastSyncCue->setCheckable(true);
    connect(BroadcastSyncCue, &QAction::triggered, this, &TMainForm::BroadcastSyncCueClick);
    ListenSyncCues = AddItem(Communications1, QStringLiteral("Sync Backup"));
    ListenSyncCues->setCheckable(true);
    connect(ListenSyncCues, &QAction::triggered, this, &TMainForm::ListenSyncCuesClick);
    ShowDMXControl1 = AddItem(Communications1, QStringLiteral("Show DMX Control"));
    connect(ShowDMXControl1, &QAction::triggered, this, &TMainForm::ShowDMXControl1Click);
    AddUnavailable(Communications1, QStringLiteral("Show Jotwell"));
    Communications1->addSeparator();
    connect(AddItem(Communications1, QStringLiteral("Edit Output Ports")), &QAction::triggered, this,
            &TMainForm::EditOutputPortsClick);
    // The serial-port menu: the PC's ports, listed as the menu opens; choosing one makes it the
    // only output (a "Serial Port" entry with that port) and builds the output table. Edit mode
    // only.
    QMenu* serial = Communications1->addMenu(QStringLiteral("Serial Port"));
    serial->setObjectName(QStringLiteral("SerialPort1"));
    SerialPort1 = serial;
    // Ports are listed again each time the submenu opens. With none found, one disabled
    // placeholder item is shown. Each port's item captures its own name by value.
    connect(serial, &QMenu::aboutToShow, this, [this, serial] {
        serial->clear();
        const QStringList ports = ListComPorts();
        if (ports.isEmpty()) serial->addAction(QStringLiteral("(no serial ports)"))->setEnabled(false);
        for (const QString& port : ports)
            connect(serial->addAction(port), &QAction::triggered, this, [this, port] { SerialPortMenuClick(port); });
    });
    connect(Communications1, &QMenu::aboutToShow, this, &TMainForm::Communications1Click);

    // Tools
    Tools1 = newMenu(QStringLiteral("&Tools"), QStringLiteral("Tools1"));
    AddUnavailable(Tools1, QStringLiteral("Spell Check"), QKeySequence(Qt::Key_F7));
    AddUnavailable(Tools1, QStringLiteral("Setup Spell Checker"), QKeySequence(Qt::CTRL | Qt::Key_F7));
    DisableEndKey1 = AddItem(Tools1, QStringLiteral("Disable End key in Show Mode"));
    DisableEndKey1->setCheckable(true);
    // Uses toggled rather than triggered, so the setting follows every change of the check mark,
    // including ones set from code.
    connect(DisableEndKey1, &QAction::toggled, this, [this](bool on) {
        LogFileAdd(QStringLiteral("DisableEndKeyInShowModeClick"),
                   on ? QStringLiteral("1") : QStringLiteral("0"));
        FSession.Settings().DisableEndKeyInShowMode = on;
    });

    // Help
    Help1 = newMenu(QStringLiteral("&Help"), QStringLiteral("Help1"));
    AddUnavailable(Help1, QStringLiteral("Check for Updates"));
    AddUnavailable(Help1, QStringLiteral("Launch Help"), QKeySequence(Qt::Key_F1));
    AddUnavailable(Help1, QStringLiteral("Technical Support"));
    AddUnavailable(Help1, QStringLiteral("About"));
    connect(AddItem(Help1, QStringLiteral("Save Log File")), &QAction::triggered, this,
            &TMainForm::SaveLogFileClick);
    connect(AddItem(Help1, QStringLiteral("Email Log File")), &QAction::triggered, this,
            &TMainForm::EmailLogFile1Click);

    // Assigned last, as the start-up does.
    GotoTop1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
    Gotobottom1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
}

void TMainForm::Communications1Click() {
    LogFileAdd(QStringLiteral("Communications1Click"));
    // Two items are for the installer only: shown when Shift is held as the menu opens.
    const bool shift = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    AutoSend1->setVisible(shift);
    CreateTestMessage1->setVisible(shift);
}

// Creates the grid's context menu once. For the request signal to arrive, the grid's context-menu
// policy must be Qt::CustomContextMenu.
void TMainForm::BuildGridPopupMenu() {
    GridPopupMenu = new QMenu(this);
    GridPopupMenu->setObjectName(QStringLiteral("GridPopupMenu"));
    GridPopupMenu->setToolTipsVisible(true);
    PopupCut = AddItem(GridPopupMenu, QStringLiteral("Cut"));
    connect(PopupCut, &QAction::triggered, this, &TMainForm::Cut2Click);
    PopupCopy = AddItem(GridPopupMenu, QStringLiteral("Copy"));
    connect(PopupCopy, &QAction::triggered, this, &TMainForm::Copy2Click);
    PopupPaste = AddItem(GridPopupMenu, QStringLiteral("Paste"));
    connect(PopupPaste, &QAction::triggered, this, &TMainForm::Paste2Click);
    PopupDelete = AddItem(GridPopupMenu, QStringLiteral("Delete"));
    connect(PopupDelete, &QAction::triggered, this, &TMainForm::Delete2Click);
    PopupDeleteLine = AddUnavailable(GridPopupMenu, QStringLiteral("Delete Line"));
    PopupInsertLine = AddUnavailable(GridPopupMenu, QStringLiteral("Insert Line"));
    PopupSpellCheckLine = AddUnavailable(GridPopupMenu, QStringLiteral("Spell Check Line"));
    PopupDeleteColumn = AddUnavailable(GridPopupMenu, QStringLiteral("Delete Column"));
    // Replaces AddItem's window-wide context so these items' shortcuts act only within the menu
    // itself.
    for (QAction* a : GridPopupMenu->actions())
        a->setShortcutContext(Qt::WidgetShortcut);
    connect(CaptionGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The caption editor comes with the in-place editors; until then the grid has the focus.
        GridPopupMenuPopup(false);
        // The position is in viewport coordinates, so it is mapped from the viewport, not from the
        // grid.
        GridPopupMenu->popup(CaptionGrid->viewport()->mapToGlobal(pos));
    });
}

// Cut, Copy, Paste, Delete and Delete Column are always shown. The three line-level items are
// hidden while the caption editor has the focus.
void TMainForm::GridPopupMenuPopup(bool captionEditorFocused) {
    LogFileAdd(QStringLiteral("GridPopupMenuPopup"));
    for (QAction* a : {PopupCut, PopupCopy, PopupPaste, PopupDelete, PopupDeleteColumn})
        a->setVisible(true);
    for (QAction* a : {PopupDeleteLine, PopupInsertLine, PopupSpellCheckLine})
        a->setVisible(!captionEditorFocused);
}

// Replaces the output configuration with one serial port and rebuilds the output table.
void TMainForm::SerialPortMenuClick(const QString& port) {
    LogFileAdd(QStringLiteral("SerialPortMenuClick"), port);
    // The live outputs are never replaced during the show (the menu is disabled there too).
    if (ShowMode()) return;
    const qsizetype outputs = FSession.Outputs().Config.Entries.size();
    // With zero or one outputs there is no question. With, say, 3 outputs the user is asked
    // "Replace all 3 configured outputs…", and any answer but Yes keeps them.
    if (outputs > 1 &&
        FPrompts->Ask(this,
                      QStringLiteral("Replace all %1 configured outputs with the serial port %2 alone?")
                          .arg(outputs)
                          .arg(port),
                      QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) != QMessageBox::Yes) {
        LogFileAdd(QStringLiteral("SerialPortMenuClick"), QStringLiteral("kept the configured outputs"));
        return;
    }
    // The configuration is set before Build, which builds the table from it.
    FSession.Outputs().Config.SetSingleSerialPort(port);
    FSession.Outputs().Build();
}

// The form is created on first use and then reused. As a child of the main window it is destroyed
// with it. Qt::Window makes it a separate top-level window; show and raise bring it forward on
// each call.
void TMainForm::ShowOutputStatus1Click() {
    LogFileAdd(QStringLiteral("ShowOutputStatus1Click"));
    if (!FOutputStatus) {
        // The form is given the output table as it is at creation time.
        FOutputStatus = new TOutputStatusForm(FSession.Outputs().Table(), this);
        FOutputStatus->setWindowFlag(Qt::Window);
        FOutputStatus->setWindowTitle(QStringLiteral("Output Status"));
        FOutputStatus->resize(900, 360);
    }
    FOutputStatus->show();
    FOutputStatus->raise();
}
