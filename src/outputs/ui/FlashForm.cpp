/*
 * Builds the flash dialog's widgets in code and passes the programmer's signals on to them: page
 * progress, the offset in the page, the readable text of each frame, messages and the final
 * result. The Flash button starts TFlashProgrammer on the port typed or chosen in the combo box
 * and stays disabled until Finished. Cancel, Escape and the close box all go through
 * CancelButtonClick. AskYesNo and ShowText are replaceable function members, so the prompts can be
 * swapped for something other than message boxes.
 */
#include "outputs/ui/FlashForm.h"

#include "support/Log.h"
#include "support/SerialPorts.h"
#include "support/ui/ShowMessageBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

TFlash::TFlash(const TSignMemoryImage& memory, QWidget* parent) : QDialog(parent), FProgrammer(memory, this) {
    setObjectName(QStringLiteral("Flash"));
    setWindowTitle(QStringLiteral("Flash Program memory"));
    setModal(true);
    auto* grid = new QGridLayout(this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Typed names are allowed: a line the system does not list (an adapter, a test line).
    ComboBox1->setEditable(true);
    ComboBox1->lineEdit()->setPlaceholderText(QStringLiteral("Please select COM port..."));
    ComboBox1->setMinimumWidth(260);
    grid->addWidget(ComboBox1, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Overall progress"), this), 1, 0, 1, 2);
    PagesProgress = new QProgressBar(this);
    PagesProgress->setObjectName(QStringLiteral("PagesProgress"));
    // The overall bar is scaled to page numbers 0..15 and the font bar to byte offsets within one
    // page.
    PagesProgress->setRange(0, 15);
    grid->addWidget(PagesProgress, 2, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Font progress"), this), 3, 0, 1, 2);
    FontProgress = new QProgressBar(this);
    FontProgress->setObjectName(QStringLiteral("FontProgress"));
    FontProgress->setRange(0, kSignPageSize);
    grid->addWidget(FontProgress, 4, 0, 1, 2);
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setMinimumWidth(520);
    Label3->setTextFormat(Qt::PlainText);
    Label3->setWordWrap(true);
    grid->addWidget(Label3, 5, 0, 1, 2);
    FlashButton = new QPushButton(QStringLiteral("Flash"), this);
    FlashButton->setObjectName(QStringLiteral("FlashButton"));
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    FlashButton->setAutoDefault(false);
    CancelButton->setAutoDefault(false);
    grid->addWidget(FlashButton, 6, 0);
    grid->addWidget(CancelButton, 6, 1);

    // No is the default button, so pressing Enter at the cancel prompt does not cancel the update.
    AskYesNo = [this](const QString& text) {
        return QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    ShowText = [this](const QString& text) {
        // Over the dialog while it stays open (a modal dialog lets only its own boxes be used);
        // the closing message, and any after the dialog has gone, over the main window.
        const bool closing = text == QStringLiteral("Flash update complete, this window will now close.");
        ShowNonBlockingMessage(isVisible() && !closing ? static_cast<QWidget*>(this) : parentWidget(), text);
    };

    connect(FlashButton, &QPushButton::clicked, this, &TFlash::FlashButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TFlash::CancelButtonClick);
    connect(&FProgrammer, &TFlashProgrammer::PageProgress, PagesProgress, &QProgressBar::setValue);
    connect(&FProgrammer, &TFlashProgrammer::FontProgress, FontProgress, &QProgressBar::setValue);
    connect(&FProgrammer, &TFlashProgrammer::Details, Label3, &QLabel::setText);
    connect(&FProgrammer, &TFlashProgrammer::Message, this, [this](const QString& text) {
        if (ShowText) ShowText(text);
    });
    connect(&FProgrammer, &TFlashProgrammer::Finished, this, &TFlash::Finished);
}

void TFlash::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFlash::FormShow() {
    LogFileAdd(QStringLiteral("FormShow"), objectName());
    PagesProgress->setValue(0);
    FontProgress->setValue(0);
    // A run that is still going keeps its cancel request; otherwise a cancel left over from an
    // earlier run is cleared before the next Start.
    if (!FProgrammer.IsRunning()) FProgrammer.SetCancelFlag(false);
    FlashButton->setEnabled(!FProgrammer.IsRunning());
    // The typed text is saved and put back, because clear() would otherwise empty the editable
    // field.
    const QString typed = ComboBox1->currentText();
    ComboBox1->clear();
    ComboBox1->addItems(ListComPorts());
    ComboBox1->setEditText(typed);
}

void TFlash::FlashButtonClick() {
    FlashButton->setEnabled(false);
    PagesProgress->setRange(0, 15);
    FontProgress->setRange(0, kSignPageSize);
    // The name is trimmed so that stray spaces in a typed port name are not passed on.
    FProgrammer.Start(ComboBox1->currentText().trimmed());
}

void TFlash::CancelButtonClick() {
    LogFileAdd(QStringLiteral("CancelButtonClick"));
    // Only Yes sets the cancel flag; the dialog is closed whichever way the question is answered.
    if (AskYesNo && AskYesNo(QStringLiteral(
                        "Are you sure you want to cancel, doing so will produce unpredictable results")))
        FProgrammer.SetCancelFlag(true);
    QDialog::reject();
}

void TFlash::reject() {
    // Escape and the window's close box are Cancel.
    CancelButtonClick();
}

void TFlash::Finished(TFlashProgrammer::TResult result) {
    FlashButton->setEnabled(true);
    // Only a complete run fills both bars and closes the dialog with Accepted; any other result
    // leaves it open with Flash enabled again.
    if (result == TFlashProgrammer::TResult::Complete) {
        PagesProgress->setValue(PagesProgress->maximum());
        FontProgress->setValue(FontProgress->maximum());
        done(QDialog::Accepted);
    }
}
