#pragma once
// TStreamCastForm: the small always-on-top "StreamCast" window of the streaming-text relay:
// the service's address, the event, the language, the polling interval and Play / Stop.

#include <QWidget>

class QLineEdit;
class QPushButton;
class QSpinBox;
class TStreamCast;

class TStreamCastForm : public QWidget {
    Q_OBJECT
public:
    TStreamCastForm(TStreamCast& relay, QWidget* parent = nullptr);

    QLineEdit* ServiceEdit = nullptr;
    QLineEdit* EventEdit = nullptr;
    QLineEdit* LanguageEdit = nullptr;
    QSpinBox* PollingIntervalSpinEdit = nullptr;
    QPushButton* PlayBitBtn = nullptr;
    QPushButton* StopBitBtn = nullptr;

signals:
    // The operator changed the service's address (the window keeps it in the settings).
    void serviceUrlChanged(const QString& url);

private:
    void SetButtons();

    TStreamCast& FRelay;
};
