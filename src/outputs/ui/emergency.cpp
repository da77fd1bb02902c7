/*
 * Edits and sends emergency screens, one text box and one Send button for each entry of
 * FCommands.Screens(). Each edit is cut back to kEmergencyLinesPerScreen lines and written
 * straight into Screens(). FLastGood keeps the last accepted text of each box so an edit that adds
 * too many lines can be undone. FUpdating marks text the code sets itself, so SignMemoOnChange
 * ignores it. While the dialog is shown, Timer1 calls EmergencyTimerStep every 10 ms until Ok or
 * hiding sets FStop.
 */
#include "outputs/ui/emergency.h"

#include "outputs/SignCommands.h"
#include "support/Log.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextBlock>

namespace {
constexpr int kMemoWidth = 360;
constexpr int kMemoHeight = 80;
constexpr int kButtonHeight = 20;
constexpr int kBoxWidth = 372;
constexpr int kBoxHeight = kMemoHeight + kButtonHeight + 20;
constexpr int kRowStep = 124;
constexpr int kColumnStep = 380;
const QString kFilter = QStringLiteral("Emergency File (*.emg)");
} // namespace

TEmergencyForm::TEmergencyForm(TSignCommands& commands, QWidget* parent)
    : QDialog(parent), FCommands(commands) {
    setObjectName(QStringLiteral("EmergencyForm"));
    setWindowTitle(QStringLiteral("Emergency Screen"));
    // The file dialogs go through replaceable hooks; by default they use the platform's
    // QFileDialog with this dialog as parent.
    GetSaveFileName = [this](const QString& title, const QString& filter, const QString& name) {
        return QFileDialog::getSaveFileName(this, title, name, filter);
    };
    GetOpenFileName = [this](const QString& title, const QString& filter, const QString& name) {
        return QFileDialog::getOpenFileName(this, title, name, filter);
    };
    FormCreate();
    Timer1.setInterval(10);
    Timer1.setTimerType(Qt::PreciseTimer);
    connect(&Timer1, &QTimer::timeout, this, &TEmergencyForm::Timer1Timer);
}

void TEmergencyForm::FormCreate() {
    QFont memoFont(QStringLiteral("Arial"));
    memoFont.setPixelSize(18);
    for (int i = 0; i < kEmergencyScreens; ++i) {
        auto* box = new QGroupBox(this);
        box->setObjectName(QStringLiteral("ScreenBox%1").arg(i + 1));
        // Boxes fill columns of three, e.g. i = 4 is column 1, row 1: x = 8 + 380 = 388 and y = 8
        // + 124 = 132.
        box->setGeometry(8 + (i / 3) * kColumnStep, 8 + (i % 3) * kRowStep, kBoxWidth, kBoxHeight);
        auto* memo = new QPlainTextEdit(box);
        memo->setObjectName(QStringLiteral("SignMemo%1").arg(i + 1));
        memo->setGeometry(6, 6, kMemoWidth, kMemoHeight);
        memo->setFont(memoFont);
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        // Tab moves focus out of the box instead of typing a tab into a sign line.
        memo->setTabChangesFocus(true);
        memo->installEventFilter(this);
        // SignMemoOnChange runs on every text change, including text the code sets itself, which
        // it skips while FUpdating is set.
        connect(memo, &QPlainTextEdit::textChanged, this, [this, i] { SignMemoOnChange(i); });
        auto* send = new QPushButton(QStringLiteral("(&%1) Send this screen").arg(i + 1), box);
        send->setObjectName(QStringLiteral("SendButton%1").arg(i + 1));
        // The screen index is kept on the button as the "Tag" property and read back when clicked.
        send->setProperty("Tag", i);
        send->setGeometry(6, 6 + kMemoHeight + 8, kMemoWidth, kButtonHeight);
        // With autoDefault off, a focused button does not become the dialog's default, so Enter
        // does not press it.
        send->setAutoDefault(false);
        connect(send, &QPushButton::clicked, this,
                [this, send] { SendButtonClick(send->property("Tag").toInt()); });
        FBoxes[size_t(i)] = box;
        FMemos[size_t(i)] = memo;
        FSendButtons[size_t(i)] = send;
    }
    // The Ok/Load/Save row sits just below the third row of boxes.
    const int y = 8 + 3 * kRowStep + 4;
    OkButton = new QPushButton(QStringLiteral("Ok"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    LoadButton = new QPushButton(QStringLiteral("Load"), this);
    LoadButton->setObjectName(QStringLiteral("LoadButton"));
    SaveButton = new QPushButton(QStringLiteral("Save"), this);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    int x = 8;
    for (QPushButton* b : {OkButton, LoadButton, SaveButton}) {
        b->setGeometry(x, y, 90, 26);
        b->setAutoDefault(false);
        x += 98;
    }
    connect(OkButton, &QPushButton::clicked, this, &TEmergencyForm::OkButtonClick);
    connect(LoadButton, &QPushButton::clicked, this, &TEmergencyForm::LoadClick);
    connect(SaveButton, &QPushButton::clicked, this, &TEmergencyForm::SaveClick);
    // The fixed width fits exactly two columns of boxes: 8 + 380 + 372 + 8 = 768.
    setFixedSize(8 + kColumnStep + kBoxWidth + 8, y + 26 + 8);
    ShowScreens();
}

int TEmergencyForm::IndexOf(QObject* memo) const {
    for (int i = 0; i < kEmergencyScreens; ++i)
        if (FMemos[size_t(i)] == memo) return i;
    return -1;
}

void TEmergencyForm::ShowScreens() {
    for (int i = 0; i < kEmergencyScreens; ++i) {
        // FUpdating stops SignMemoOnChange from writing the text back into Screens() while it is
        // being set.
        FUpdating = true;
        FMemos[size_t(i)]->setPlainText(FCommands.Screens()[size_t(i)].join(QLatin1Char('\n')));
        FUpdating = false;
        // The text shown becomes the fallback that SignMemoOnChange restores after a refused edit.
        FLastGood[size_t(i)] = FMemos[size_t(i)]->toPlainText();
    }
}

bool TEmergencyForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int i = IndexOf(watched);
        if (i >= 0) {
            // More than four lines cannot be; a key then is dropped all the same.
            if (FMemos[size_t(i)]->blockCount() > 4) return true;
            SignMemoOnKeyDown(i);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TEmergencyForm::SignMemoOnKeyDown(int index) {
    NormaliseToThreeLines(index);
}

void TEmergencyForm::NormaliseToThreeLines(int index) {
    QPlainTextEdit* memo = FMemos[size_t(index)];
    QStringList lines = SplitTextLines(memo->toPlainText());
    // Text ending in a line break counts the empty line after it, so a line the user has just
    // started is not lost.
    if (memo->toPlainText().endsWith(QLatin1Char('\n'))) lines << QString();
    while (lines.size() < kEmergencyLinesPerScreen)
        lines << QString();
    while (lines.size() > kEmergencyLinesPerScreen)
        lines.removeLast();
    const QString text = lines.join(QLatin1Char('\n'));
    // When nothing changes, the box is left alone and the caret does not move.
    if (text == memo->toPlainText()) return;
    const int caret = memo->textCursor().position();
    FUpdating = true;
    memo->setPlainText(text);
    FUpdating = false;
    QTextCursor c = memo->textCursor();
    // The caret goes back to its old offset, limited to the new text's length.
    c.setPosition(std::min<int>(caret, int(text.size())));
    memo->setTextCursor(c);
    FLastGood[size_t(index)] = text;
    FCommands.Screens()[size_t(index)] = lines;
}

void TEmergencyForm::SignMemoOnChange(int index) {
    if (FUpdating) return;
    QPlainTextEdit* memo = FMemos[size_t(index)];
    // An edit that makes too many lines, such as Enter on the last line or a long paste, is
    // replaced by the last accepted text.
    if (memo->blockCount() > kEmergencyLinesPerScreen) {
        // Taken back: a screen has three lines.
        const int caret = memo->textCursor().position();
        FUpdating = true;
        memo->setPlainText(FLastGood[size_t(index)]);
        FUpdating = false;
        QTextCursor c = memo->textCursor();
        c.setPosition(std::min<int>(caret, int(FLastGood[size_t(index)].size())));
        memo->setTextCursor(c);
    }
    // The box's own undo would bring back what was just refused.
    memo->setUndoRedoEnabled(false);
    // Turning undo off and on again empties the box's undo history.
    memo->setUndoRedoEnabled(true);
    FLastGood[size_t(index)] = memo->toPlainText();
    QStringList lines;
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    // An empty document still has one empty block; an empty box is stored as no lines rather than
    // one empty line.
    if (memo->toPlainText().isEmpty()) lines.clear();
    FCommands.Screens()[size_t(index)] = lines;
}

void TEmergencyForm::SendButtonClick(int index) {
    LogFileAdd(QStringLiteral("SendButtonClick"), QString::number(index));
    FCommands.SendScreen(index);
}

void TEmergencyForm::SaveClick() {
    LogFileAdd(QStringLiteral("SaveClick"));
    const QString path = GetSaveFileName(QStringLiteral("Save"), kFilter, FSaveFileName);
    if (path.isEmpty()) return;
    // Every screen padded to three lines, in the boxes too.
    for (QStringList& screen : FCommands.Screens())
        while (screen.size() < kEmergencyLinesPerScreen)
            screen << QStringLiteral(" ");
    ShowScreens();
    QString error;
    if (!SaveEmergencyFile(path, FCommands.Screens(), &error)) {
        LogFileAdd(QStringLiteral("SaveClick"), path + QStringLiteral(": ") + error);
        // On a failed write the error is only logged, and both remembered file names stay as they
        // were.
        return;
    }
    FSaveFileName = path;
    FLoadFileName = path;
}

void TEmergencyForm::LoadClick() {
    LogFileAdd(QStringLiteral("LoadClick"));
    const QString path = GetOpenFileName(QStringLiteral("Load"), kFilter, FLoadFileName);
    if (path.isEmpty()) return;
    QString error;
    // A failed load is only logged; the boxes are still redrawn from whatever Screens() holds
    // afterwards.
    if (!LoadEmergencyFile(path, FCommands.Screens(), &error))
        LogFileAdd(QStringLiteral("LoadClick"), path + QStringLiteral(": ") + error);
    ShowScreens();
    FLoadFileName = FSaveFileName;
}

void TEmergencyForm::OkButtonClick() {
    // FStop also stops a timeout already queued before Timer1.stop() from running a step.
    FStop = true;
    Timer1.stop();
    accept();
}

void TEmergencyForm::Timer1Timer() {
    if (FStop) return;
    FCommands.EmergencyTimerStep();
}

void TEmergencyForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    LogFileAdd(QStringLiteral("FormShow"), objectName());
    // Each show restarts the 10 ms stepping, and any hide stops it, not only Ok.
    FStop = false;
    Timer1.start();
}

void TEmergencyForm::hideEvent(QHideEvent* event) {
    FStop = true;
    Timer1.stop();
    QDialog::hideEvent(event);
}
