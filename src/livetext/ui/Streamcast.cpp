/*
 * Builds the StreamCast settings window and keeps the relay in step with it. Each field's change
 * is forwarded to the relay at once, and a change to the service address is also re-emitted as
 * serviceUrlChanged. The initial event, language and interval are pushed to the relay before the
 * change handlers are connected, so the relay starts with the values shown. Play and Stop only
 * call the relay, and their enabled state is re-read from it on each buttonsChanged.
 */
#include "livetext/ui/Streamcast.h"

#include "livetext/Streamcast.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TStreamCastForm::TStreamCastForm(TStreamCast& relay, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), FRelay(relay) {
    setObjectName(QStringLiteral("StreamCastForm"));
    setWindowTitle(QStringLiteral("StreamCast"));
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    // The service address starts from the relay's current value, not a default, so unlike the
    // other three fields it is not pushed back to the relay below.
    ServiceEdit = new QLineEdit(relay.ServiceUrl(), this);
    ServiceEdit->setObjectName(QStringLiteral("ServiceEdit"));
    ServiceEdit->setPlaceholderText(QStringLiteral("http://host:port"));
    ServiceEdit->setMinimumWidth(260);
    EventEdit = new QLineEdit(QStringLiteral("IHaveADream"), this);
    EventEdit->setObjectName(QStringLiteral("EventEdit"));
    LanguageEdit = new QLineEdit(QStringLiteral("en"), this);
    LanguageEdit->setObjectName(QStringLiteral("LanguageEdit"));
    PollingIntervalSpinEdit = new QSpinBox(this);
    PollingIntervalSpinEdit->setObjectName(QStringLiteral("PollingIntervalSpinEdit"));
    // The range comes from the relay's constants and the value starts at the minimum, so the
    // interval handed over below is kMinInterval.
    PollingIntervalSpinEdit->setRange(TStreamCast::kMinInterval, TStreamCast::kMaxInterval);
    PollingIntervalSpinEdit->setSingleStep(100);
    PollingIntervalSpinEdit->setValue(TStreamCast::kMinInterval);
    form->addRow(QStringLiteral("Service Address"), ServiceEdit);
    form->addRow(QStringLiteral("Event Name"), EventEdit);
    form->addRow(QStringLiteral("Language"), LanguageEdit);
    form->addRow(QStringLiteral("Polling Interval (ms)"), PollingIntervalSpinEdit);
    outer->addLayout(form);
    auto* buttons = new QHBoxLayout();
    PlayBitBtn = new QPushButton(QStringLiteral("Play"), this);
    PlayBitBtn->setObjectName(QStringLiteral("PlayBitBtn"));
    StopBitBtn = new QPushButton(QStringLiteral("Stop"), this);
    StopBitBtn->setObjectName(QStringLiteral("StopBitBtn"));
    buttons->addWidget(PlayBitBtn);
    buttons->addWidget(StopBitBtn);
    outer->addLayout(buttons);

    relay.SetEvent(EventEdit->text());
    relay.SetLanguage(LanguageEdit->text());
    relay.PollingIntervalSpinEditChange(PollingIntervalSpinEdit->value());
    connect(ServiceEdit, &QLineEdit::textChanged, this, [this](const QString& t) {
        FRelay.SetServiceUrl(t);
        emit serviceUrlChanged(t);
    });
    connect(EventEdit, &QLineEdit::textChanged, this, [this](const QString& t) { FRelay.SetEvent(t); });
    connect(LanguageEdit, &QLineEdit::textChanged, this, [this](const QString& t) { FRelay.SetLanguage(t); });
    // With the spin box's default keyboard tracking, each typed digit that gives an in-range value
    // emits valueChanged, so the relay may see several intermediate intervals.
    connect(PollingIntervalSpinEdit, &QSpinBox::valueChanged, this,
            [this](int ms) { FRelay.PollingIntervalSpinEditChange(ms); });
    connect(PlayBitBtn, &QPushButton::clicked, this, [this] { FRelay.PlayBitBtnClick(); });
    connect(StopBitBtn, &QPushButton::clicked, this, [this] { FRelay.StopBitBtnClick(); });
    connect(&relay, &TStreamCast::buttonsChanged, this, &TStreamCastForm::SetButtons);
    SetButtons();
}

void TStreamCastForm::SetButtons() {
    PlayBitBtn->setEnabled(FRelay.PlayEnabled());
    StopBitBtn->setEnabled(FRelay.StopEnabled());
}
