#pragma once
// TFlash: the "Flash Program memory" dialog. It writes the sign memory image (the seven font
// pages) into a sign over the serial port chosen in its list, showing the page on "Overall
// progress", the offset in the page on "Font progress" and the last frame sent in readable form.
// The exchange itself is TFlashProgrammer's: nothing here waits, so the window, its bars and
// Cancel stay live all through an update.

#include "outputs/FlashProgrammer.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

class TFlash : public QDialog {
    Q_OBJECT
public:
    TFlash(const TSignMemoryImage& memory, QWidget* parent = nullptr);

    TFlashProgrammer& Programmer() { return FProgrammer; }

    // Asks a Yes/No question; true for Yes. Default: a message box.
    std::function<bool(const QString&)> AskYesNo;
    // Shows a text of the update. Default: a box that does not stop the update.
    std::function<void(const QString&)> ShowText;

    QComboBox* ComboBox1 = nullptr;
    QProgressBar* PagesProgress = nullptr;
    QProgressBar* FontProgress = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* FlashButton = nullptr;
    QPushButton* CancelButton = nullptr;

    void FormShow();
    void FlashButtonClick();
    void CancelButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void Finished(TFlashProgrammer::TResult result);

    TFlashProgrammer FProgrammer;
};
