#pragma once
// TJotwellForm: the "Jotwell Notetaker" window of the notetaker relay: the notetaker's address
// and port, Play (connect) and Stop (disconnect). The buttons follow the connection.

#include <QWidget>

class QLineEdit;
class QPushButton;
class TJotwell;

class TJotwellForm : public QWidget {
    Q_OBJECT
public:
    TJotwellForm(TJotwell& relay, QWidget* parent = nullptr);

    QLineEdit* AdvIPEdit1 = nullptr;
    QLineEdit* JotwellPort = nullptr;
    QPushButton* PlayBitBtn = nullptr;
    QPushButton* StopBitBtn = nullptr;

    // Play enabled exactly when not connected, Stop exactly when connected.
    void SetButtons();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TJotwell& FRelay;
};
