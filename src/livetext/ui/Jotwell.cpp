/*
 * Builds the notetaker window: an address field, a port field, and Play and Stop buttons. Play
 * hands both fields' text to the relay, and Stop only tells the relay to stop. The enabled state
 * of both buttons is read from the relay when the form is built, on each stateChanged signal and
 * on each show.
 */
#include "livetext/ui/Jotwell.h"

#include "livetext/Jotwell.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TJotwellForm::TJotwellForm(TJotwell& relay, QWidget* parent) : QWidget(parent, Qt::Tool), FRelay(relay) {
    setObjectName(QStringLiteral("JotwellForm"));
    setWindowTitle(QStringLiteral("Jotwell Notetaker"));
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    AdvIPEdit1 = new QLineEdit(QStringLiteral("127.0.0.1"), this);
    AdvIPEdit1->setObjectName(QStringLiteral("AdvIPEdit1"));
    // The pattern accepts up to four dot-separated groups of zero to three digits, so an address
    // still being typed, such as "127.0.", stays acceptable.
    AdvIPEdit1->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,3}(\\.[0-9]{0,3}){0,3}")), AdvIPEdit1));
    JotwellPort = new QLineEdit(QStringLiteral("5002"), this);
    JotwellPort->setObjectName(QStringLiteral("JotwellPort"));
    JotwellPort->setValidator(new QIntValidator(1, 65535, JotwellPort));
    form->addRow(QStringLiteral("IP address of Jotwell Notetaker"), AdvIPEdit1);
    form->addRow(QStringLiteral("Port of Jotwell Notetaker"), JotwellPort);
    outer->addLayout(form);
    auto* buttons = new QHBoxLayout();
    PlayBitBtn = new QPushButton(QStringLiteral("Play"), this);
    PlayBitBtn->setObjectName(QStringLiteral("PlayBitBtn"));
    StopBitBtn = new QPushButton(QStringLiteral("Stop"), this);
    StopBitBtn->setObjectName(QStringLiteral("StopBitBtn"));
    buttons->addWidget(PlayBitBtn);
    buttons->addWidget(StopBitBtn);
    outer->addLayout(buttons);
    // The fields are read when the button is clicked, so edits made while connected only take
    // effect at the next Play.
    connect(PlayBitBtn, &QPushButton::clicked, this,
            [this] { FRelay.PlayBitBtnClick(AdvIPEdit1->text(), JotwellPort->text()); });
    connect(StopBitBtn, &QPushButton::clicked, this, [this] { FRelay.StopBitBtnClick(); });
    // The form can be created while the relay is already connected, so the SetButtons call below
    // sets the buttons for the current state.
    connect(&relay, &TJotwell::stateChanged, this, &TJotwellForm::SetButtons);
    SetButtons();
}

void TJotwellForm::SetButtons() {
    PlayBitBtn->setEnabled(FRelay.PlayEnabled());
    StopBitBtn->setEnabled(FRelay.StopEnabled());
}

void TJotwellForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    SetButtons();
}
