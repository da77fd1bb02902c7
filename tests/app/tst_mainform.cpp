// The main window: start-up into show mode, the mode switches and what they change, the keys
// of show mode, the menus, the file commands against real files and shutdown.
#include "MainFormTestUtil.h"
#include "ScriptedPrompts.h"
#include "app/Application.h"
#include "app/MainForm.h"
#include "app/ModePicture.h"
#include "editor/ui/CaptionGrid.h"
#include "script/ScriptFile.h"
#include "show/Session.h"

#include "outputs/ui/OutputPortForm.h"
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
void WriteScript(const QString& path, int lines, const QString& prefix = QStringLiteral("line")) {
    apptest::WriteNumberedScript(path, lines, prefix);
}

// Walks the menu's actions in order, going into each submenu before moving on. Returns the first
// action whose text equals the caption exactly, ampersands included, or nullptr if none does.
QAction* FindAction(QMenu* menu, const QString& caption) {
    for (QAction* a : menu->actions()) {
        if (a->text() == caption) return a;
        if (a->menu())
            if (QAction* inner = FindAction(a->menu(), caption)) return inner;
    }
    return nullptr;
}

// Empty when the file cannot be opened, so a missing file compares like an empty one.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A QObject whose event() throws std::runtime_error on QEvent::User and passes every other event
// to QObject. The unhandled-error test sends it one, to see the exception logged and the program
// carry on.
class TThrower : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("thrown by a handler");
        return QObject::event(e);
    }
};
} // namespace

// As in the file-load tests, each slot gets its own folder, session, window and answer record.
// main runs the slots under TApplication.
class TstMainForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startUpEndsInShowMode();
    void settingsAppliedAtStartUp();
    void commandLineScriptOpensInShowModeAtLineOne();
    void missingCommandLineScriptStartsEmpty();
    void modeSwitches_data();
    void modeSwitches();
    void showModeKeys();
    void graveAccentKeys();
    void shortcutsOfDisabledMenusDoNotAct();
    void showCueColumnAcrossModes();
    void showMimicAndBold();
    void signFontSelectorAndOverlength();
    void editModeSignPreview();
    void menuBarLayout();
    void shiftOnlyCommunicationsItems();
    void editOutputPortsEntersEditModeFirst();
    void gridPopupVisibility();
    void saveKeepsSaveOverCopy();
    void failedSaveIsShown();
    void saveAsSetsCaption();
    void openAndReopen();
    void openFailureIsShown();
    void openBackupsRestoresOpenDialog();
    void insertCaptions_data();
    void insertCaptions();
    void timedBackup();
    void closeAsksSaveChanges_data();
    void closeAsksSaveChanges();
    void saveLogFile();
    void emailLogFile();
    void unhandledErrorIsLoggedAndProgramGoesOn();

private:
    // An empty path starts the window with no command-line script.
    void MakeForm(const QString& commandLineScript = QString());
    QString Path(const QString& name) const { return FDir->filePath(name); }

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TSession> FSession;
    std::unique_ptr<TMainForm> FForm;
    // Shared with the scripted prompts: answers are queued before a command, and what was shown is
    // read back after it.
    TScriptedPrompts::TShared FAnswers;
};

void TstMainForm::initTestCase() {
    apptest::IsolateUserFolders();
}

// A new folder per slot, and an answer record reset so nothing carries over from the previous
// slot.
void TstMainForm::init() {
    FDir = std::make_unique<QTemporaryDir>();
    FAnswers = {};
}

// Drops the window first, then the session it was built on, then the folder holding their files.
void TstMainForm::cleanup() {
    FForm.reset();
    FSession.reset();
    FDir.reset();
}

void TstMainForm::MakeForm(const QString& commandLineScript) {
    apptest::StartWindow(FSession, FForm, apptest::SessionOptions(*FDir),
                         std::make_unique<TScriptedPrompts>(FAnswers), commandLineScript);
}

// Builds the session and window by hand, without StartWindow, so the state can be checked before
// the first showing as well as after it.
void TstMainForm::startUpEndsInShowMode() {
    TSessionOptions options;
    options.SettingsFile = Path(QStringLiteral("settings.ini"));
    options.LogFolder = Path(QStringLiteral("log"));
    options.CuePorts = TCueInputPorts::Loopback();
    FSession = std::make_unique<TSession>(options);
    FForm = std::make_unique<TMainForm>(*FSession, QString(), std::make_unique<TScriptedPrompts>(FAnswers));
    // The flag is set from the start; the mode is entered 100 ms after the first showing.
    QVERIFY(FSession->ShowMode());
    QVERIFY(!FForm->GoToShow1->isChecked());
    QVERIFY(!FForm->StartTimer.isActive());
    // Timer1, whose tick the timedBackup test calls directly, runs every 900000 ms, which is 15
    // minutes. It is already running before the window shows.
    QCOMPARE(FForm->Timer1.interval(), 900000);
    QVERIFY(FForm->Timer1.isActive());
    FForm->show();
    // Showing the window is what starts StartTimer; until its tick, the mode's menu item stays
    // unchecked.
    QVERIFY(FForm->StartTimer.isActive());
    QCOMPARE(FForm->StartTimer.interval(), 100);
    QTRY_VERIFY(FForm->GoToShow1->isChecked());
    QVERIFY(!FForm->GoToEdit1->isChecked());
    QVERIFY(!FForm->ModePicture->EditImageVisible());
    // In show mode, every column in ShowModeHiddenColumns is hidden and the Edit, Search and Tools
    // menus are disabled.
    for (int col : TCaptionGrid::ShowModeHiddenColumns())
        QVERIFY(FForm->Grid()->isColumnHidden(col));
    QVERIFY(!FForm->Edit1->isEnabled());
    QVERIFY(!FForm->Search1->isEnabled());
    QVERIFY(!FForm->Tools1->isEnabled());
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Lumivanta Captioning"));
    QCOMPARE(FForm->minimumWidth(), 801);
    QVERIFY(FSession->ShowTimer().IsActive()); // the show timer runs from start-up
}

// Writes the settings file before the session starts, so the values are read at start-up.
void TstMainForm::settingsAppliedAtStartUp() {
    {
        QSettings ini(Path(QStringLiteral("settings.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("MainWidth"), 900);
        ini.setValue(QStringLiteral("MainHeight"), 600);
        ini.setValue(QStringLiteral("CaptionColour"), 0x000000FF);
        ini.setValue(QStringLiteral("CommentColour"), 0);
        ini.setValue(QStringLiteral("CommentBackgroundColour"), 0); // equal pair: defaults
        ini.setValue(QStringLiteral("DisableEndKeyInShowMode"), 1);
        ini.setValue(QStringLiteral("Overall Brightness"), 55);
        ini.setValue(QStringLiteral("MainForm.CaptionGrid.DefaultRowHeight"), 30);
    }
    MakeForm();
    QCOMPARE(FForm->width(), 900);
    QCOMPARE(FForm->height(), 600);
    QCOMPARE(FForm->Grid()->Colours().Caption.Text, TColourRef(0x000000FF));
    QCOMPARE(FForm->Grid()->Colours().Comment.Text, TSettings::DefaultComment().Text);
    QCOMPARE(FForm->Grid()->verticalHeader()->defaultSectionSize(), 30);
    QVERIFY(FForm->DisableEndKey1->isChecked());
    QCOMPARE(FForm->OverallBrightness->value(), 55);
    // Applying settings at start-up does not mark the script changed.
    QVERIFY(!FSession->Script().Changed());
}

void TstMainForm::commandLineScriptOpensInShowModeAtLineOne() {
    const QString path = Path(QStringLiteral("play.lvc"));
    WriteScript(path, 30);
    MakeForm(path);
    // The script is loaded by the delayed start-up step, so the test waits for its 30 lines.
    QTRY_COMPARE(FSession->Script().LineCount(), 30);
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Lumivanta Captioning - ") + path);
    QVERIFY(FSession->ShowMode());
    QCOMPARE(FSession->Script().CurrentRow(), 1);
    QCOMPARE(FForm->Grid()->currentIndex().row(), 0);
    QVERIFY(FForm->Grid()->selectionModel()->isRowSelected(0, QModelIndex()));
    QCOMPARE(FSession->Document().SaveFileName(), path);
    // A command-line load leaves the flag clear, while Open from the menu sets it, as
    // openAndReopen checks.
    QVERIFY(!FSession->Script().Changed());
    // The path is put at the head of the reopen list.
    QCOMPARE(FSession->Settings().ReOpenList.value(0), path);
}

void TstMainForm::missingCommandLineScriptStartsEmpty() {
    const QString path = Path(QStringLiteral("not-there.lvc"));
    MakeForm(path);
    // The start-up step after the first showing has looked for the script and logged its absence.
    QTRY_VERIFY(ReadAll(FSession->Log().LogPath()).contains(("no such file: " + path).toUtf8()));
    // An absent file leaves a one-line script, the plain title, show mode and no message to the
    // operator.
    QCOMPARE(FSession->Script().LineCount(), 1);
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Lumivanta Captioning"));
    QVERIFY(FSession->ShowMode());
    QVERIFY(FAnswers.Messages.isEmpty());
}

// Three ways into edit mode, each of which must change the same things.
void TstMainForm::modeSwitches_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("F4 and F5") << QStringLiteral("keys");
    QTest::newRow("mode picture") << QStringLiteral("picture");
    QTest::newRow("E, then F5") << QStringLiteral("E");
}

void TstMainForm::modeSwitches() {
    QFETCH(QString, how);
    MakeForm();
    TCaptionGrid* grid = FForm->Grid();
    // Key clicks go to the grid, so it takes focus first.
    grid->setFocus();
    if (how == QLatin1String("keys"))
        QTest::keyClick(grid, Qt::Key_F4);
    else if (how == QLatin1String("picture"))
        QTest::mouseClick(FForm->ModePicture, Qt::LeftButton);
    else
        QTest::keyClick(grid, Qt::Key_E);
    QVERIFY(!FSession->ShowMode());
    QVERIFY(FForm->GoToEdit1->isChecked());
    QVERIFY(!FForm->GoToShow1->isChecked());
    QVERIFY(FForm->ModePicture->EditImageVisible());
    for (int col : TCaptionGrid::ShowModeHiddenColumns())
        QVERIFY(!grid->isColumnHidden(col));
    QVERIFY(FForm->Edit1->isEnabled() && FForm->Search1->isEnabled() && FForm->Tools1->isEnabled());
    // Edit mode selects single cells; show mode selects whole rows, as checked at the end.
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectItems);
    // E types nothing in edit mode and switches nothing.
    QTest::keyClick(grid, Qt::Key_E);
    QVERIFY(!FSession->ShowMode());
    // The picture row switches back by clicking the picture again; the other two rows use F5.
    if (how == QLatin1String("picture"))
        QTest::mouseClick(FForm->ModePicture, Qt::LeftButton);
    else
        QTest::keyClick(grid, Qt::Key_F5);
    QVERIFY(FSession->ShowMode());
    QVERIFY(FForm->GoToShow1->isChecked());
    QVERIFY(!FForm->GoToEdit1->isChecked());
    QVERIFY(!FForm->ModePicture->EditImageVisible());
    for (int col : TCaptionGrid::ShowModeHiddenColumns())
        QVERIFY(grid->isColumnHidden(col));
    QVERIFY(!FForm->Edit1->isEnabled());
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
}

void TstMainForm::showModeKeys() {
    const QString path = Path(QStringLiteral("long.lvc"));
    WriteScript(path, 200);
    MakeForm(path);
    QTRY_COMPARE(FSession->Script().LineCount(), 200);
    TCaptionGrid* grid = FForm->Grid();
    grid->setFocus();
    // The number of rows that fit on screen. PageDown moves by this many, so the rows reached
    // below depend on the window's size.
    const int visible = grid->VisibleRowCount();
    QVERIFY(visible > 2);
    CaptionScript& script = FSession->Script();
    script.SetCurrentRow(3);
    QTest::keyClick(grid, Qt::Key_PageUp);
    QCOMPARE(script.CurrentRow(), 1);
    QTest::keyClick(grid, Qt::Key_PageDown);
    QCOMPARE(script.CurrentRow(), 1 + visible);
    script.SetCurrentRow(195);
    QTest::keyClick(grid, Qt::Key_PageDown);
    QCOMPARE(script.CurrentRow(), 200);
    // End goes to the last line unless the option discards it in show mode.
    script.SetCurrentRow(10);
    FForm->DisableEndKey1->setChecked(true);
    QTest::keyClick(grid, Qt::Key_End);
    QCOMPARE(script.CurrentRow(), 10);
    FForm->DisableEndKey1->setChecked(false);
    QTest::keyClick(grid, Qt::Key_End);
    QCOMPARE(script.CurrentRow(), 200);
    // Right sends the line and selects the next; the show letters send their codes and move
    // nothing in the grid; Q hands the keyboard to the quick-text box.
    script.SetCurrentRow(10);
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(script.CurrentRow(), 11);
    // B, C and N leave the row at 11 and the column at 0.
    for (Qt::Key k : {Qt::Key_B, Qt::Key_C, Qt::Key_N}) {
        QTest::keyClick(grid, k);
        QCOMPARE(script.CurrentRow(), 11);
        QCOMPARE(script.CurrentCol(), 0);
    }
    // Focus moves through the event loop, hence the wait.
    QTest::keyClick(grid, Qt::Key_Q);
    QTRY_VERIFY(FForm->QuickText->hasFocus());
    grid->setFocus();
    script.SetCurrentRow(10);
    // G asks, on one line, for a line number or marker: the first line with exactly that Line cell.
    script.SetCell(CaptionScript::ColLine, 150, QStringLiteral("Act 2"));
    FAnswers.TextAnswers = {QStringLiteral("Act 2")};
    QTest::keyClick(grid, Qt::Key_G);
    QCOMPARE(FAnswers.TextPrompts,
             QStringList{QStringLiteral("line:Goto line marker?|Enter line number/marker")});
    QCOMPARE(script.CurrentRow(), 150);
    FAnswers.TextAnswers = {QStringLiteral("Act")}; // no exact match: nothing moves
    QTest::keyClick(grid, Qt::Key_G);
    QCOMPARE(script.CurrentRow(), 150);
    // Ctrl+E is the emergency screen (a modal dialog, closed here as soon as it shows), not
    // the E that leaves show mode.
    bool emergencyShown = false;
    // QTest::keyClick does not return while the modal dialog runs. A zero-delay timer queued
    // beforehand fires inside the dialog's loop, checks that the active modal widget is a
    // TEmergencyForm and closes it, which lets the click return.
    QTimer::singleShot(0, this, [&emergencyShown] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            emergencyShown = modal->inherits("TEmergencyForm");
            modal->close();
        }
    });
    QTest::keyClick(grid, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(emergencyShown);
    QVERIFY(FSession->ShowMode());
    // The dialog took activation, so the window and grid are made active again before the next
    // key.
    FForm->activateWindow();
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());
    // A lowercase e leaves show mode as well.
    QTest::keyClick(grid, 'e');
    QVERIFY(!FSession->ShowMode());
}

void TstMainForm::graveAccentKeys() {
    MakeForm();
    QLineEdit* field = FForm->QuickText;
    field->setEnabled(true); // stands for any focused text field
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // Alt+2 in a focused text field types two grave accents, and Alt+` adds one more, giving three
    // in all.
    QTest::keyClick(field, Qt::Key_2, Qt::AltModifier);
    QTRY_COMPARE(field->text(), QStringLiteral("``"));
    QTest::keyClick(field, Qt::Key_QuoteLeft, Qt::AltModifier);
    QTRY_COMPARE(field->text(), QStringLiteral("```"));
    // The quick-text field never gets a TAB.
    QTest::keyClick(field, Qt::Key_Tab);
    QVERIFY(field->hasFocus());
}

void TstMainForm::shortcutsOfDisabledMenusDoNotAct() {
    const QString path = Path(QStringLiteral("s.lvc"));
    WriteScript(path, 20);
    MakeForm(path);
    QTRY_COMPARE(FSession->Script().LineCount(), 20);
    TCaptionGrid* grid = FForm->Grid();
    grid->setFocus();
    // The spies count how often Go to bottom and Go to Top are triggered.
    QSignalSpy bottom(FForm->Gotobottom1, &QAction::triggered);
    QSignalSpy top(FForm->GotoTop1, &QAction::triggered);
    // In show mode the Edit menu is disabled, and its Ctrl+End and Ctrl+Home shortcuts trigger
    // nothing.
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(bottom.count() + top.count(), 0);
    QTest::keyClick(grid, Qt::Key_F4);
    FSession->Script().SetCurrentRow(5);
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(bottom.count(), 1);
    QCOMPARE(FSession->Script().CurrentRow(), 20);
}

void TstMainForm::showCueColumnAcrossModes() {
    MakeForm();
    TCaptionGrid* grid = FForm->Grid();
    // The Cue column item starts checked.
    QVERIFY(FForm->ShowCUEColumn1->isChecked());
    FForm->EnterEditMode();
    // The Cue column is set to width 70 and then hidden. Another column's width changes while it
    // is hidden, and showing it again must bring back exactly 70.
    grid->setColumnWidth(CaptionScript::ColCue, 70);
    FForm->ShowCUEColumn1->trigger(); // off
    QVERIFY(grid->isColumnHidden(CaptionScript::ColCue));
    grid->setColumnWidth(CaptionScript::ColLine, 99);
    FForm->ShowCUEColumn1->trigger(); // on again, at the width it had
    QVERIFY(!grid->isColumnHidden(CaptionScript::ColCue));
    QCOMPARE(grid->columnWidth(CaptionScript::ColCue), 70);
    // Show mode hides it whatever the check mark; edit mode shows it and checks the item.
    FForm->ShowCUEColumn1->trigger(); // off
    FForm->EnterShowMode();
    FForm->ShowCUEColumn1->trigger(); // on, but show mode keeps it hidden
    QVERIFY(grid->isColumnHidden(CaptionScript::ColCue));
    FForm->ShowCUEColumn1->trigger(); // off
    FForm->EnterEditMode();
    QVERIFY(!grid->isColumnHidden(CaptionScript::ColCue));
    QVERIFY(FForm->ShowCUEColumn1->isChecked());
}

void TstMainForm::showMimicAndBold() {
    MakeForm();
    // The mimic starts on and visible; unchecking the item hides it.
    QVERIFY(FForm->ShowMimic1->isChecked());
    QVERIFY(FForm->DisplayBox->isVisible());
    FForm->ShowMimic1->trigger();
    QVERIFY(!FForm->DisplayBox->isVisible());
    FForm->EnterShowMode();
    QVERIFY(!FForm->DisplayBox->isVisible());
    FForm->EnterEditMode(); // edit mode shows the mimic whatever the item says
    QVERIFY(FForm->DisplayBox->isVisible());
    // Bold starts unchecked, and each trigger flips the grid's cell font.
    QVERIFY(!FForm->ShowBoldFont1->isChecked());
    FForm->ShowBoldFont1->trigger();
    QVERIFY(FForm->Grid()->CellFont().bold());
    FForm->ShowBoldFont1->trigger();
    QVERIFY(!FForm->Grid()->CellFont().bold());
}

void TstMainForm::signFontSelectorAndOverlength() {
    const QString path = Path(QStringLiteral("wide.lvc"));
    WriteScript(path, 3);
    MakeForm(path);
    QTRY_COMPARE(FSession->Script().LineCount(), 3);
    QComboBox* fonts = FForm->FontComboBox;
    // Seven sign fonts, with the session starting on the first.
    QCOMPARE(fonts->count(), 7);
    QCOMPARE(FSession->SignFonts().CurrentFontName(), fonts->itemText(0));
    // Only chosen from the list: typed characters are dropped.
    fonts->setFocus();
    QTRY_VERIFY(fonts->hasFocus());
    QTest::keyClicks(fonts, QStringLiteral("3x"));
    QCOMPARE(fonts->currentIndex(), 0);
    // Choosing index 4 in the box sets both the session's font name and its index.
    fonts->setCurrentIndex(4);
    QCOMPARE(FSession->SignFonts().CurrentFontName(), fonts->itemText(4));
    QCOMPARE(FSession->SignFonts().CurrentFontIndex(), 4);
    // A caption wider than the sign is painted in the overlength colours, in show mode too.
    FSession->Script().SetCell(CaptionScript::ColCaption, 2, QString(80, QLatin1Char('W')));
    QVERIFY(FSession->IsStringTooWide(FSession->Script().Cell(CaptionScript::ColCaption, 2)));
    QVERIFY(!FSession->IsStringTooWide(FSession->Script().Cell(CaptionScript::ColCaption, 1)));
    TCaptionGrid* grid = FForm->Grid();
    // The window is still in show mode from the command-line start, which is the mode this check
    // is about.
    FSession->Script().SetCurrentRow(1);
    const QRect cell = grid->visualRect(grid->GridModel().index(1, CaptionScript::ColCaption));
    const QImage image = grid->viewport()->grab().toImage();
    // A pixel just inside the cell's bottom-left corner must be QColor(255, 0, 0), the overlength
    // colour this test expects.
    QCOMPARE(image.pixelColor(cell.left() + 1, cell.bottom() - 1), QColor(255, 0, 0));
}

void TstMainForm::editModeSignPreview() {
    const QString path = Path(QStringLiteral("preview.lvc"));
    WriteScript(path, 3);
    MakeForm(path);
    QTRY_COMPARE(FSession->Script().LineCount(), 3);
    // Counts the sign image's pixels that are not black. The image is converted to RGB32 first, so
    // every pixel compares against qRgb(0, 0, 0).
    auto lit = [this] {
        const QImage image = FForm->SignImage->Image().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) != qRgb(0, 0, 0);
        return n;
    };
    FForm->EnterEditMode();
    FSession->Script().SetCurrentRow(1);
    const int one = lit();
    QVERIFY(one > 0);
    FSession->Script().SetCurrentRow(3); // lines 1..3 on the sign
    // Three lines light more than twice as many pixels as one line does.
    QVERIFY(lit() > 2 * one);
    FSession->Script().SetCell(CaptionScript::ColCaption, 3, QString());
    FSession->Script().SetCell(CaptionScript::ColCaption, 2, QString());
    FSession->Script().SetCell(CaptionScript::ColCaption, 1, QString());
    // With the three captions emptied, nothing on the sign is lit.
    QCOMPARE(lit(), 0);
}

void TstMainForm::menuBarLayout() {
    MakeForm();
    QStringList titles;
    for (QAction* a : FForm->menuBar()->actions())
        titles << a->text().remove(QLatin1Char('&'));
    QCOMPARE(titles,
             (QStringList{"File", "Edit", "Search", "View", "Mode", "Communications", "Tools", "Help"}));
    // Each entry names a menu, an item caption and the shortcut that item must carry. FindAction
    // also looks in submenus, and a missing item fails with its caption.
    const struct {
        QMenu* menu;
        const char* caption;
        QKeySequence shortcut;
    } items[] = {
        {FForm->File1, "Open", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {FForm->File1, "Save", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {FForm->Edit1, "Goto Line", QKeySequence(Qt::CTRL | Qt::Key_G)},
        {FForm->Edit1, "Go to Top", QKeySequence(Qt::CTRL | Qt::Key_Home)},
        {FForm->Edit1, "Go to bottom", QKeySequence(Qt::CTRL | Qt::Key_End)},
        {FForm->Edit1, "Auto number lines", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L)},
        {FForm->Search1, "Search Again", QKeySequence(Qt::Key_F3)},
        {FForm->Mode1, "Go to Edit", QKeySequence(Qt::Key_F4)},
        {FForm->Mode1, "Go to Show", QKeySequence(Qt::Key_F5)},
        {FForm->Communications1, "Emergency Screen", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {FForm->Communications1, "HDMIInput", QKeySequence(Qt::Key_F12)},
        {FForm->Tools1, "Spell Check", QKeySequence(Qt::Key_F7)},
        {FForm->Tools1, "Setup Spell Checker", QKeySequence(Qt::CTRL | Qt::Key_F7)},
        {FForm->Help1, "Launch Help", QKeySequence(Qt::Key_F1)},
    };
    for (const auto& item : items) {
        QAction* a = FindAction(item.menu, QString::fromLatin1(item.caption));
        QVERIFY2(a, item.caption);
        QCOMPARE(a->shortcut(), item.shortcut);
    }
    // What is not built yet is disabled and says so.
    FForm->EnterEditMode();
    for (QMenu* m : {FForm->File1, FForm->Edit1, FForm->Search1, FForm->View1, FForm->Communications1,
                     FForm->Tools1, FForm->Help1})
        for (QAction* a : m->actions())
            if (!a->isSeparator() && !a->menu() && a->isVisible() && !a->isEnabled())
                QCOMPARE(a->toolTip(), TMainForm::NotAvailableYet());
    QVERIFY(FindAction(FForm->File1, QStringLiteral("Open"))->isEnabled());
    // The serial-port menu makes the chosen port the only output.
    FForm->SerialPortMenuClick(QStringLiteral("ttyUSB7"));
    QCOMPARE(FSession->Outputs().Config.Entries.size(), 1);
    QCOMPARE(FSession->Outputs().Config.Entries.at(0).Text, QStringLiteral("Serial Port"));
    // Items not built yet stay disabled in edit mode.
    for (QMenu* m : {FForm->File1, FForm->Edit1, FForm->Search1, FForm->View1, FForm->Communications1,
                     FForm->Tools1, FForm->Help1})
        for (QAction* a : m->actions())
            if (a->toolTip() == TMainForm::NotAvailableYet()) QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
    // Undo is enabled in edit mode.
    QVERIFY(FindAction(FForm->Edit1, QStringLiteral("Undo"))->isEnabled());
}

void TstMainForm::shiftOnlyCommunicationsItems() {
    MakeForm();
    // Opening the menu with no modifier held hides AutoSend1 and CreateTestMessage1.
    FForm->Communications1Click();
    QVERIFY(!FForm->AutoSend1->isVisible());
    QVERIFY(!FForm->CreateTestMessage1->isVisible());
    // Sync items are never enabled in show mode.
    QVERIFY(!FForm->BroadcastSyncCue->isEnabled());
    QVERIFY(!FForm->ListenSyncCues->isEnabled());
}

void TstMainForm::editOutputPortsEntersEditModeFirst() {
    MakeForm();
    QVERIFY(FSession->ShowMode());
    bool editModeWhileOpen = false, dialogShown = false;
    // The dialog is modal, so trigger() returns only when it closes. The timer fires 50 ms in,
    // inside the dialog's loop, records whether edit mode was already on and whether the dialog is
    // visible and modal, then rejects it.
    QTimer::singleShot(50, this, [&] {
        editModeWhileOpen = !FSession->ShowMode();
        dialogShown = FForm->OutputPortsDialog()->isVisible() && FForm->OutputPortsDialog()->isModal();
        FForm->OutputPortsDialog()->reject();
    });
    FindAction(FForm->Communications1, QStringLiteral("Edit Output Ports"))->trigger();
    QVERIFY(editModeWhileOpen);
    QVERIFY(dialogShown);
    // The window stays in edit mode after the dialog is closed.
    QVERIFY(!FSession->ShowMode());
}

void TstMainForm::gridPopupVisibility() {
    MakeForm();
    // With true, the popup shows cut, paste and delete column and hides the three line items; with
    // false, every item is visible.
    FForm->GridPopupMenuPopup(true);
    QVERIFY(FForm->PopupCut->isVisible() && FForm->PopupPaste->isVisible() &&
            FForm->PopupDeleteColumn->isVisible());
    QVERIFY(!FForm->PopupDeleteLine->isVisible() && !FForm->PopupInsertLine->isVisible() &&
            !FForm->PopupSpellCheckLine->isVisible());
    FForm->GridPopupMenuPopup(false);
    for (QAction* a : FForm->GridPopupMenu->actions())
        QVERIFY(a->isVisible());
}

void TstMainForm::saveKeepsSaveOverCopy() {
    MakeForm();
    const QString path = Path(QStringLiteral("show.lvc"));
    FSession->Document().SetSaveFileName(path);
    FSession->Script().SetCell(CaptionScript::ColCaption, 1, QStringLiteral("first"));
    FSession->Script().SetChanged(true);
    QVERIFY(FForm->Save1Click());
    QVERIFY(!FSession->Script().Changed());
    QVERIFY(QFile::exists(path));
    // The first save has no earlier file, so no save-over copy is made.
    QVERIFY(!QFile::exists(Path(QStringLiteral("show.~lvc"))));
    const QByteArray first = ReadAll(path);
    FSession->Script().SetCell(CaptionScript::ColCaption, 1, QStringLiteral("second"));
    QVERIFY(FForm->Save1Click());
    // The second save keeps the first save's bytes as show.~lvc.
    QCOMPARE(ReadAll(Path(QStringLiteral("show.~lvc"))), first);
    FSession->Script().SetCell(CaptionScript::ColCaption, 1, QStringLiteral("third"));
    QVERIFY(FForm->Save1Click());
    QCOMPARE(ReadAll(Path(QStringLiteral("show.~lvc"))), first); // the older copy is kept
    QVERIFY(FAnswers.SaveSpecs.isEmpty());                       // Save asks nothing when it has a name
}

void TstMainForm::failedSaveIsShown() {
    MakeForm();
    // A save into folders that do not exist returns false, shows one message naming the file and
    // leaves the flag set.
    FSession->Document().SetSaveFileName(Path(QStringLiteral("no/such/folder/x.lvc")));
    FSession->Script().SetChanged(true);
    QVERIFY(!FForm->Save1Click());
    QCOMPARE(FAnswers.Messages.size(), 1);
    QVERIFY(FAnswers.Messages.at(0).contains(QLatin1String("x.lvc")));
    QVERIFY(FSession->Script().Changed());
}

void TstMainForm::saveAsSetsCaption() {
    MakeForm();
    const QString path = Path(QStringLiteral("as.lvc"));
    FSession->Script().SetChanged(true);
    FAnswers.SaveAnswers.push_back(path);
    FForm->SaveAs1Click();
    // The save dialog is asked with this filter, the untitled name and the lvc suffix.
    QCOMPARE(FAnswers.SaveSpecs.at(0).Filter, QStringLiteral("Velantide File (*.lvc)"));
    QCOMPARE(FAnswers.SaveSpecs.at(0).FileName, QStringLiteral("Untitled.lvc"));
    QCOMPARE(FAnswers.SaveSpecs.at(0).DefaultSuffix, QStringLiteral("lvc"));
    QVERIFY(QFile::exists(path));
    // The title and the save target follow the chosen path.
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Lumivanta Captioning - ") + path);
    QCOMPARE(FSession->Document().SaveFileName(), path);
    QVERIFY(FSession->Script().Changed()); // Save As leaves the flag
    // Cancelled: nothing happens.
    FForm->SaveAs1Click();
    QCOMPARE(FSession->Document().SaveFileName(), path);
}

void TstMainForm::openAndReopen() {
    MakeForm();
    const QString a = Path(QStringLiteral("a.lvc")), b = Path(QStringLiteral("b.lvc"));
    WriteScript(a, 4, QStringLiteral("alpha"));
    WriteScript(b, 6, QStringLiteral("beta"));
    FAnswers.OpenAnswers = {a};
    FForm->Open1Click();
    QCOMPARE(FAnswers.OpenSpecs.at(0).Filter, QStringLiteral("VELANTIDE caption files (*.lvc)"));
    QCOMPARE(FSession->Script().LineCount(), 4);
    QVERIFY(FSession->Script().Changed()); // opening counts as a change
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Lumivanta Captioning - ") + a);
    QCOMPARE(FSession->Document().SaveFileName(), a);
    QVERIFY(FSession->ShowMode()); // the mode that was current
    QVERIFY(!FForm->LoadProgressPanel->isVisible());
    // The progress bar's maximum is the file size in hundreds of bytes, rounded down: a 1234-byte
    // file would give 12. The panel is hidden again once loading ends.
    QCOMPARE(FForm->LoadProgressBar->maximum(), int(QFileInfo(a).size() / 100));
    // Opening set the changed flag: the next Open asks first, as Exit does.
    FAnswers.OpenAnswers = {b};
    FAnswers.AskAnswers = {QMessageBox::No};
    FForm->Open1Click();
    QCOMPARE(FAnswers.Questions, QStringList{QStringLiteral("Save Changes?")});
    QCOMPARE(FSession->Script().LineCount(), 6);
    QFile::remove(a);
    // File1Click rebuilds the reopen items from the list.
    FForm->File1Click();
    const QList<QAction*> items = FForm->ReOpen1->actions();
    // Ten items, each holding "index: path" in its data, newest first. An item whose file no
    // longer exists is hidden, as are items past the end of the list.
    QCOMPARE(items.size(), 10);
    QCOMPARE(items.at(0)->data().toString(), QStringLiteral("0: ") + b);
    QVERIFY(items.at(0)->isVisible());
    QCOMPARE(items.at(1)->data().toString(), QStringLiteral("1: ") + a);
    QVERIFY(!items.at(1)->isVisible()); // the file is gone
    QVERIFY(!items.at(2)->isVisible());
    // With the flag cleared, no question is asked. Reopening in edit mode keeps edit mode and sets
    // the flag.
    FSession->Script().SetChanged(false);
    FForm->EnterEditMode();
    WriteScript(a, 3, QStringLiteral("again"));
    FForm->ReOpenClick(a);
    QCOMPARE(FSession->Script().LineCount(), 3);
    QVERIFY(FSession->Script().Changed());
    QVERIFY(!FSession->ShowMode());
}

void TstMainForm::openFailureIsShown() {
    MakeForm();
    const QString missing = Path(QStringLiteral("gone.lvc"));
    FAnswers.OpenAnswers = {missing};
    FForm->Open1Click();
    QCOMPARE(FAnswers.Messages, QStringList{QStringLiteral("Unable to open file \"") + missing + '"'});
    QVERIFY(FForm->isEnabled());
    // Save still writes where it did: a failed open does not make the missing file the target.
    QCOMPARE(FSession->Document().SaveFileName(), QStringLiteral("Untitled.lvc"));
    QVERIFY(!FSession->Script().Changed());
}

void TstMainForm::openBackupsRestoresOpenDialog() {
    MakeForm();
    const QString a = Path(QStringLiteral("a.lvc"));
    WriteScript(a, 2);
    FAnswers.OpenAnswers = {a};
    FForm->Open1Click();
    // Writes a five-line script where backup 0 goes, after creating the backup folder.
    const QString backup = FSession->Document().BackupFileName(0);
    QDir().mkpath(FSession->Document().BackupFolder());
    WriteScript(backup, 5);
    // Cleared so that Open backups asks no question.
    FSession->Script().SetChanged(false);
    FAnswers.OpenAnswers = {backup};
    FForm->Openbackups1Click();
    // The second dialog, the one for Open backups, starts in the backup folder.
    QCOMPARE(FAnswers.OpenSpecs.at(1).Directory, FSession->Document().BackupFolder());
    QCOMPARE(FSession->Script().LineCount(), 5);
    // Loading a backup leaves the flag clear and makes the backup file the save target.
    QVERIFY(!FSession->Script().Changed());
    QCOMPARE(FSession->Document().SaveFileName(), backup);
    FForm->Open1Click(); // cancelled; the dialog is back at the remembered file
    QCOMPARE(FAnswers.OpenSpecs.at(2).FileName, a);
    QCOMPARE(FAnswers.OpenSpecs.at(2).Directory, FDir->path());
}

void TstMainForm::insertCaptions_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("renumbered") << int(QMessageBox::Ok);
    QTest::newRow("numbers kept") << int(QMessageBox::Cancel);
}

void TstMainForm::insertCaptions() {
    QFETCH(int, answer);
    MakeForm();
    const QString five = Path(QStringLiteral("five.lvc")), three = Path(QStringLiteral("three.lvc"));
    WriteScript(five, 5, QStringLiteral("old"));
    WriteScript(three, 3, QStringLiteral("new"));
    FAnswers.OpenAnswers = {five};
    FForm->Open1Click();
    FSession->Script().SetCurrentRow(2);
    FAnswers.OpenAnswers = {three};
    FAnswers.AskAnswers = {QMessageBox::StandardButton(answer)};
    FForm->InsertCaptions1Click();
    QCOMPARE(FAnswers.Questions,
             QStringList{QStringLiteral("Are you sure you want to renumber the script?")});
    const CaptionScript& s = FSession->Script();
    QCOMPARE(s.LineCount(), 8);
    const QStringList expected = {"old 1", "new 1", "new 2", "new 3", "old 2", "old 3", "old 4", "old 5"};
    for (int i = 0; i < 8; ++i)
        QCOMPARE(s.Cell(CaptionScript::ColCaption, i + 1), expected.at(i));
    if (answer == QMessageBox::Ok)
        QCOMPARE(s.Cell(CaptionScript::ColLine, 8), QStringLiteral("8"));
    else
        QCOMPARE(s.Cell(CaptionScript::ColLine, 8), QStringLiteral("5"));
    QVERIFY(s.Changed());
}

void TstMainForm::timedBackup() {
    MakeForm();
    const QString path = Path(QStringLiteral("t.lvc"));
    FSession->Document().SetSaveFileName(path);
    FForm->Timer1Timer(); // show mode: nothing
    QVERIFY(!QFile::exists(path));
    FForm->EnterEditMode();
    // In edit mode a tick writes the script to its save name and to backup 0; the next tick adds
    // backup 1.
    FForm->Timer1Timer();
    QVERIFY(QFile::exists(path));
    QVERIFY(QFile::exists(FSession->Document().BackupFileName(0)));
    FForm->Timer1Timer();
    QVERIFY(QFile::exists(FSession->Document().BackupFileName(1)));
    // A backup that cannot be written says so without stopping anything.
    FSession->Document().SetSaveFileName(Path(QStringLiteral("no/folder/t.lvc")));
    FForm->Timer1Timer();
    QCOMPARE(FAnswers.NonBlocking.size(), 1);
}

// Yes saves and closes, No closes without saving, and Cancel keeps the window open.
void TstMainForm::closeAsksSaveChanges_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved");
    QTest::newRow("Yes") << int(QMessageBox::Yes) << true << true;
    QTest::newRow("No") << int(QMessageBox::No) << true << false;
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << false << false;
}

void TstMainForm::closeAsksSaveChanges() {
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    MakeForm();
    FForm->EnterEditMode();
    const QString path = Path(QStringLiteral("c.lvc"));
    FSession->Document().SetSaveFileName(path);
    FSession->Script().SetChanged(true);
    FAnswers.AskAnswers = {QMessageBox::StandardButton(answer)};
    // A known size, so the width saved on closing can be checked.
    FForm->resize(1000, 650);
    FForm->close();
    QCOMPARE(FAnswers.Questions, QStringList{QStringLiteral("Save Changes?")});
    QCOMPARE(FForm->isVisible(), !closes);
    QCOMPARE(QFile::exists(path), saved);
    // Cancel leaves the program as it was, in its mode.
    if (!closes) QVERIFY(!FSession->ShowMode());
    QSettings ini(Path(QStringLiteral("settings.ini")), QSettings::IniFormat);
    // The window size is written to the settings only when the window really closes.
    QCOMPARE(ini.value(QStringLiteral("MainWidth")).isValid(), closes);
    if (closes) QCOMPARE(ini.value(QStringLiteral("MainWidth")).toInt(), 1000);
    // Without changes nothing is asked.
    if (!closes) {
        FSession->Script().SetChanged(false);
        FForm->close();
        // Questions still holds only the first question.
        QCOMPARE(FAnswers.Questions.size(), 1);
        QVERIFY(!FForm->isVisible());
    }
}

void TstMainForm::saveLogFile() {
    MakeForm();
    LogFileAdd(QStringLiteral("marker entry"));
    const QString target = Path(QStringLiteral("saved-log.txt"));
    FAnswers.SaveAnswers = {target};
    // The save-log dialog is asked with this title and filter, and the target gets the log's
    // contents.
    FForm->SaveLogFileClick();
    QCOMPARE(FAnswers.SaveSpecs.at(0).Title, QStringLiteral("Save Log File"));
    QCOMPARE(FAnswers.SaveSpecs.at(0).Filter, QStringLiteral("Log Files (Text) (*.txt)"));
    QVERIFY(ReadAll(target).contains("marker entry"));
    // A new log is started; the old one is kept as the previous log.
    QVERIFY(ReadAll(FSession->Log().PreviousLogPath()).contains("marker entry"));
    QVERIFY(FSession->Log().IsOpen());
    // Cancelled: a new log all the same.
    LogFileAdd(QStringLiteral("second marker"));
    // SaveAnswers is empty, so the dialog yields no file; the marker is then found in the previous
    // log.
    FForm->SaveLogFileClick();
    QVERIFY(ReadAll(FSession->Log().PreviousLogPath()).contains("second marker"));
}

void TstMainForm::emailLogFile() {
    MakeForm();
    // PATH is kept so it can be restored after the click.
    const QByteArray oldPath = qgetenv("PATH");
    const QString bin = Path(QStringLiteral("bin"));
    QDir().mkpath(bin);
    // Without xdg-email: a message says so.
    qputenv("PATH", bin.toLocal8Bit());
    FForm->EmailLogFile1Click();
    QCOMPARE(FAnswers.Messages.size(), 1);
    QVERIFY(FAnswers.Messages.at(0).contains(QLatin1String("xdg-email")));
    // With it: subject, body and the log attached.
    const QString record = Path(QStringLiteral("mail-args.txt"));
    {
        // A shell stub named xdg-email that writes each argument on its own line to mail-args.txt,
        // made executable for its owner.
        QFile script(bin + QStringLiteral("/xdg-email"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1'\n")
                         .arg(record)
                         .toLocal8Bit());
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    LogFileAdd(QStringLiteral("mail marker"));
    FForm->EmailLogFile1Click();
    // PATH is restored right after the click. The record may be written later, hence the wait.
    qputenv("PATH", oldPath);
    QTRY_VERIFY(QFileInfo(record).size() > 0);
    const QStringList args =
        QString::fromLocal8Bit(ReadAll(record)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first five arguments are the subject, body and attach options with their texts. The
    // sixth is the attached file, which must hold the marker.
    QCOMPARE(args.mid(0, 5),
             (QStringList{"--subject", "Velantide Log File", "--body",
                          "Please enter a description of the problem encountered here.", "--attach"}));
    QVERIFY(ReadAll(args.value(5)).contains("mail marker"));
    QVERIFY(FSession->Log().IsOpen());
}

void TstMainForm::unhandledErrorIsLoggedAndProgramGoesOn() {
    MakeForm();
    TThrower thrower;
    QEvent e(QEvent::User);
    // The exception thrown inside event() must not end the program. The log gets the EXCEPTION
    // line with its message, and F4 still switches to edit mode afterwards.
    QCoreApplication::sendEvent(&thrower, &e);
    QVERIFY(
        ReadAll(FSession->Log().LogPath()).contains("EXCEPTION********************\tthrown by a handler"));
    QTest::keyClick(FForm->Grid(), Qt::Key_F4);
    QVERIFY(!FSession->ShowMode());
}

// Written out instead of QTEST_MAIN, so the slots run under TApplication, the program's own
// application class.
int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TstMainForm test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainform.moc"
