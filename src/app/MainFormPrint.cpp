// TMainForm: printing the script, the grid's display font and colours, and the sign font
// character map. The three windows are made once and shown on demand.
#include "app/MainForm.h"

#include "editor/ui/CaptionGrid.h"
#include "editor/ui/displayfont.h"
#include "editor/ui/print.h"
#include "show/Session.h"
#include "support/ui/KeyMap.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>

void TMainForm::ConnectPrint() {
    FPrintForm = new TPrintForm(FSession.Script(), this);
    FFontSetupDialog = new TFontSetupDialog(FSession.Settings(), FSession.Store(), *CaptionGrid, this);
    // The sign font's name is read through this lambda each time the map asks for it, so the map
    // follows whatever font is selected in the combo box at that moment.
    FKeyMapForm = new TKeyMapForm(
        FSession.SignFonts(), [this] { return FontComboBox->currentText(); }, this);

    // Each action that MakeAvailable returns for a caption on its menu is connected to the handler
    // below.
    connect(MakeAvailable(File1, QStringLiteral("Print Preview")), &QAction::triggered, this,
            &TMainForm::Print1Click);
    connect(MakeAvailable(File1, QStringLiteral("Print Setup")), &QAction::triggered, this,
            &TMainForm::P1Click);
    connect(MakeAvailable(Edit1, QStringLiteral("Show Character Map")), &QAction::triggered, this,
            &TMainForm::ShowCharacterMapClick);
    connect(MakeAvailable(Communications1, QStringLiteral("Set Display Font")), &QAction::triggered, this,
            &TMainForm::SetDisplayFont1Click);
}

void TMainForm::Print1Click() {
    LogFileAdd(QStringLiteral("Print1Click"));
    // exec runs the print window modally, so the main window waits until it closes.
    FPrintForm->exec();
}

void TMainForm::P1Click() {
    LogFileAdd(QStringLiteral("P1Click"));
    FPrintForm->PrinterSetup();
}

void TMainForm::SetDisplayFont1Click() {
    LogFileAdd(QStringLiteral("SetDisplayFont1Click"));
    FFontSetupDialog->exec();
}

void TMainForm::ShowCharacterMapClick() {
    LogFileAdd(QStringLiteral("ShowCharacterMapClick"));
    // The character map is not modal; show, raise and activateWindow bring an already open map to
    // the front with the keyboard.
    FKeyMapForm->show();
    FKeyMapForm->raise();
    FKeyMapForm->activateWindow();
}
