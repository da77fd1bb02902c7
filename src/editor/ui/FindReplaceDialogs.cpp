/*
 * Builds the find and replace dialogs and turns their button clicks into signals; neither dialog
 * searches or changes anything itself. Each dialog is a grid of labelled edits and check boxes
 * with a column of buttons on the right. The buttons that need a search text are enabled only
 * while the find edit holds some text, and every textChanged keeps them in step. A click emits
 * find, replace or replaceAll, and the listener then reads the accessors, which return what the
 * widgets hold at that moment. Cancel rejects the dialog.
 */
#include "editor/ui/FindReplaceDialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A button that is not auto-default never becomes the default just by taking focus, so Enter
// reaches only the button set as default.
QPushButton* Button(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

TFindDialog::TFindDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(QStringLiteral("Find"));
    // Non-modal: the dialog does not block input to the other windows while it is open.
    setModal(false);
    auto* layout = new QGridLayout(this);
    auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
    FindEdit = new QLineEdit(this);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    // The buddy makes the label's Alt+N mnemonic move the focus into the edit.
    label->setBuddy(FindEdit);
    layout->addWidget(label, 0, 0);
    layout->addWidget(FindEdit, 0, 1, 1, 2);

    WholeWordCheck = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    WholeWordCheck->setObjectName(QStringLiteral("WholeWordCheck"));
    MatchCaseCheck = new QCheckBox(QStringLiteral("Match &case"), this);
    MatchCaseCheck->setObjectName(QStringLiteral("MatchCaseCheck"));
    auto* checks = new QVBoxLayout();
    checks->addWidget(WholeWordCheck);
    checks->addWidget(MatchCaseCheck);
    // Layout: the check boxes sit in row 1, columns 0–1, the direction box in row 1, column 2, and
    // the buttons in column 3 across rows 0–1.
    layout->addLayout(checks, 1, 0, 1, 2);

    // The search always runs down the script: the choice is shown but cannot be changed.
    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    auto* dl = new QHBoxLayout(direction);
    UpRadio = new QRadioButton(QStringLiteral("&Up"), direction);
    DownRadio = new QRadioButton(QStringLiteral("&Down"), direction);
    DownRadio->setChecked(true);
    direction->setEnabled(false);
    dl->addWidget(UpRadio);
    dl->addWidget(DownRadio);
    layout->addWidget(direction, 1, 2);

    FindNextButton = Button(QStringLiteral("&Find Next"), QStringLiteral("FindNextButton"), this);
    // As the default button, Find Next is clicked by Enter in the find edit, but only while it is
    // enabled.
    FindNextButton->setDefault(true);
    CancelButton = Button(QStringLiteral("Cancel"), QStringLiteral("CancelButton"), this);
    auto* buttons = new QVBoxLayout();
    buttons->addWidget(FindNextButton);
    buttons->addWidget(CancelButton);
    buttons->addStretch();
    layout->addLayout(buttons, 0, 3, 2, 1);

    // Starts disabled because the edit starts empty; the lambda then enables it for any non-empty
    // text.
    FindNextButton->setEnabled(false);
    connect(FindEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { FindNextButton->setEnabled(!text.isEmpty()); });
    // The click only emits find; the receiver reads FindText, MatchCase and WholeWord at that
    // moment.
    connect(FindNextButton, &QPushButton::clicked, this, &TFindDialog::find);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Read live from the widget; the dialog keeps no copy.
QString TFindDialog::FindText() const {
    return FindEdit->text();
}
bool TFindDialog::MatchCase() const {
    return MatchCaseCheck->isChecked();
}
bool TFindDialog::WholeWord() const {
    return WholeWordCheck->isChecked();
}

TReplaceDialog::TReplaceDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ReplaceDialog"));
    setWindowTitle(QStringLiteral("Replace"));
    setModal(false);
    auto* layout = new QGridLayout(this);
    auto* findLabel = new QLabel(QStringLiteral("Fi&nd what:"), this);
    FindEdit = new QLineEdit(this);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    findLabel->setBuddy(FindEdit);
    auto* replaceLabel = new QLabel(QStringLiteral("Re&place with:"), this);
    ReplaceEdit = new QLineEdit(this);
    ReplaceEdit->setObjectName(QStringLiteral("ReplaceEdit"));
    replaceLabel->setBuddy(ReplaceEdit);
    layout->addWidget(findLabel, 0, 0);
    layout->addWidget(FindEdit, 0, 1);
    layout->addWidget(replaceLabel, 1, 0);
    layout->addWidget(ReplaceEdit, 1, 1);
    WholeWordCheck = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    WholeWordCheck->setObjectName(QStringLiteral("WholeWordCheck"));
    MatchCaseCheck = new QCheckBox(QStringLiteral("Match &case"), this);
    MatchCaseCheck->setObjectName(QStringLiteral("MatchCaseCheck"));
    layout->addWidget(WholeWordCheck, 2, 0, 1, 2);
    layout->addWidget(MatchCaseCheck, 3, 0, 1, 2);

    FindNextButton = Button(QStringLiteral("&Find Next"), QStringLiteral("FindNextButton"), this);
    FindNextButton->setDefault(true);
    ReplaceButton = Button(QStringLiteral("&Replace"), QStringLiteral("ReplaceButton"), this);
    ReplaceAllButton = Button(QStringLiteral("Replace &All"), QStringLiteral("ReplaceAllButton"), this);
    CancelButton = Button(QStringLiteral("Cancel"), QStringLiteral("CancelButton"), this);
    auto* buttons = new QVBoxLayout();
    for (QPushButton* b : {FindNextButton, ReplaceButton, ReplaceAllButton, CancelButton})
        buttons->addWidget(b);
    buttons->addStretch();
    // The button column is column 2 and spans all four rows of edits and check boxes.
    layout->addLayout(buttons, 0, 2, 4, 1);

    // Only the find text gates the buttons: an empty replace text still allows Replace and Replace
    // All. Cancel is left out so it always stays enabled.
    auto enable = [this] {
        const bool any = !FindEdit->text().isEmpty();
        for (QPushButton* b : {FindNextButton, ReplaceButton, ReplaceAllButton})
            b->setEnabled(any);
    };
    // Run once here so the buttons start disabled to match the empty edit.
    enable();
    connect(FindEdit, &QLineEdit::textChanged, this, enable);
    connect(FindNextButton, &QPushButton::clicked, this, &TReplaceDialog::find);
    connect(ReplaceButton, &QPushButton::clicked, this, &TReplaceDialog::replace);
    connect(ReplaceAllButton, &QPushButton::clicked, this, &TReplaceDialog::replaceAll);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QString TReplaceDialog::FindText() const {
    return FindEdit->text();
}
QString TReplaceDialog::ReplaceText() const {
    return ReplaceEdit->text();
}
