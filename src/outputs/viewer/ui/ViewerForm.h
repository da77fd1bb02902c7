#pragma once
// The "Audience Viewer" window: the address phones and tablets open to follow the captions, as
// text and as a QR code to put on a slide or in a programme, and how many viewers are watching.
// It only shows the viewer server's state; the server itself is started by the output table.

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class TViewerHost;

class TViewerForm : public QWidget {
    Q_OBJECT
public:
    explicit TViewerForm(TViewerHost& server, QWidget* parent = nullptr);

    // Follows the server: addresses, QR code, viewer count.
    void Refresh();
    QString ShownUrl() const;
    QComboBox* Addresses() const { return FAddresses; }
    QLabel* QrLabel() const { return FQr; }
    QLabel* ViewersLabel() const { return FViewers; }
    // Saves the QR code of the shown address as a PNG picture.
    bool SaveQrCodeTo(const QString& path) const;

private:
    void ShowAddress();
    void RefreshViewers();

    TViewerHost& FServer;
    QLabel* FState;
    QComboBox* FAddresses;
    QLabel* FUrl;
    QLabel* FQr;
    QLabel* FViewers;
    QPushButton* FSave;
};
