#pragma once
// TEmergencyForm: the emergency screen dialog. Six prepared three-line screens in two columns of
// three, each with its "(&N) Send this screen" button (Alt+1 .. Alt+6), and "Ok", "Load" and
// "Save" below. The screens' text lives in TSignCommands (kept for the whole run); the text boxes
// show it and write every change back.
//
// A text box always holds exactly three lines: every key first brings it to three lines (the
// caret stays where it was), and a change that would leave more than three is taken back.
// While the dialog is open its 10 ms timer keeps the mimic rolling (TSignCommands::
// EmergencyTimerStep), so what is sent shows at once; nothing waits inside the timer.

#include "outputs/EmergencyFile.h"

#include <QDialog>
#include <QTimer>

#include <array>
#include <functional>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class TSignCommands;

class TEmergencyForm : public QDialog {
    Q_OBJECT
public:
    // (title, filter, proposed file name) -> the chosen file, empty on Cancel. Default: the file
    // dialogs; the main window answers them through its own prompts.
    using TFileQuestion = std::function<QString(const QString&, const QString&, const QString&)>;
    TFileQuestion GetSaveFileName;
    TFileQuestion GetOpenFileName;

    explicit TEmergencyForm(TSignCommands& commands, QWidget* parent = nullptr);

    QPlainTextEdit* SignMemo(int index) const { return FMemos[size_t(index)]; }
    QPushButton* SendButton(int index) const { return FSendButtons[size_t(index)]; }
    QGroupBox* ScreenBox(int index) const { return FBoxes[size_t(index)]; }
    QPushButton* OkButton = nullptr;
    QPushButton* LoadButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QTimer Timer1;

    void SendButtonClick(int index);
    void SaveClick();
    void LoadClick();
    void OkButtonClick();
    void Timer1Timer();
    bool StopFlag() const { return FStop; }
    // The text boxes shown again from the screens' text.
    void ShowScreens();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormCreate();
    void SignMemoOnKeyDown(int index);
    void SignMemoOnChange(int index);
    void NormaliseToThreeLines(int index);
    int IndexOf(QObject* memo) const;

    TSignCommands& FCommands;
    std::array<QGroupBox*, kEmergencyScreens> FBoxes{};
    std::array<QPlainTextEdit*, kEmergencyScreens> FMemos{};
    std::array<QPushButton*, kEmergencyScreens> FSendButtons{};
    std::array<QString, kEmergencyScreens> FLastGood;
    QString FSaveFileName;
    QString FLoadFileName;
    bool FStop = false;
    bool FUpdating = false;
};
