/*
 * Shows the viewer server's addresses, the chosen one as large text and as a QR code, and the
 * viewer counts. The constructor builds the widgets and wires the server's StateChanged to Refresh
 * and ViewersChanged to RefreshViewers. Refresh rebuilds the address list and then calls
 * ShowAddress and RefreshViewers; ShowAddress, also run when the chosen address changes, draws the
 * QR code that SaveQrCodeTo writes again at a larger size.
 */
#include "outputs/viewer/ui/ViewerForm.h"

#include "outputs/viewer/QrCode.h"
#include "outputs/viewer/ViewerHost.h"
#include "support/Log.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

// Qt::Tool makes the form a tool window rather than a plain child widget.
TViewerForm::TViewerForm(TViewerHost& server, QWidget* parent)
    : QWidget(parent, Qt::Tool), FServer(server) {
    setObjectName(QStringLiteral("ViewerForm"));
    setWindowTitle(QStringLiteral("Audience Viewer"));
    FState = new QLabel(this);
    FState->setWordWrap(true);
    FAddresses = new QComboBox(this);
    FUrl = new QLabel(this);
    FUrl->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont big = FUrl->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    FUrl->setFont(big);
    FUrl->setAlignment(Qt::AlignCenter);
    FQr = new QLabel(this);
    FQr->setAlignment(Qt::AlignCenter);
    FViewers = new QLabel(this);
    FSave = new QPushButton(QStringLiteral("Save QR Code..."), this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FState);
    layout->addWidget(FAddresses);
    layout->addWidget(FUrl);
    layout->addWidget(FQr, 1);
    layout->addWidget(FViewers);
    layout->addWidget(FSave);

    connect(FAddresses, &QComboBox::currentIndexChanged, this, [this] { ShowAddress(); });
    connect(&FServer, &TViewerHost::StateChanged, this, &TViewerForm::Refresh);
    connect(&FServer, &TViewerHost::ViewersChanged, this, &TViewerForm::RefreshViewers);
    connect(FSave, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save QR Code"), QString(),
                                                          QStringLiteral("PNG picture (*.png)"));
        if (!path.isEmpty()) SaveQrCodeTo(path);
    });
    // Fills the widgets from the server's state at construction, before any signal arrives.
    Refresh();
}

void TViewerForm::Refresh() {
    // The current choice is remembered so that a refresh keeps the same address selected while it
    // is still offered.
    const QString previous = FAddresses->currentText();
    const QStringList urls = FServer.ViewerUrls();
    {
        // Blocks currentIndexChanged while the list is rebuilt, so ShowAddress runs once below
        // instead of once for each intermediate item.
        const QSignalBlocker block(FAddresses);
        FAddresses->clear();
        FAddresses->addItems(urls);
        const int keep = FAddresses->findText(previous);
        if (keep >= 0) FAddresses->setCurrentIndex(keep);
    }
    // The list is shown only when there is a choice to make; with a single address the large label
    // is enough.
    FAddresses->setVisible(urls.size() > 1);
    FState->setText(FServer.IsRunning()
                        ? QStringLiteral("Phones and tablets on the same network open this address to follow "
                                         "the captions in their own language:")
                        : QStringLiteral("The audience viewer is off. Add a WEB Viewer output in "
                                         "Communications > Edit Output Ports to start it."));
    ShowAddress();
    RefreshViewers();
}

QString TViewerForm::ShownUrl() const {
    // Empty while the server is stopped, which hides the label and QR code and disables saving.
    return FServer.IsRunning() ? FAddresses->currentText() : QString();
}

void TViewerForm::ShowAddress() {
    const QString url = ShownUrl();
    FUrl->setText(url);
    FUrl->setVisible(!url.isEmpty());
    FSave->setEnabled(!url.isEmpty());
    if (url.isEmpty()) {
        FQr->clear();
        FQr->hide();
        return;
    }
    // Drawn with 6 here; SaveQrCodeTo passes 12 for the saved file.
    FQr->setPixmap(QPixmap::fromImage(QrCodeImage(url, 6)));
    FQr->show();
}

void TViewerForm::RefreshViewers() {
    if (!FServer.IsRunning()) {
        FViewers->clear();
        return;
    }
    FViewers->setText(QStringLiteral("Viewers: %1 of at most %2    Dropped: %3    Refused: %4")
                          .arg(FServer.ViewerCount())
                          .arg(FServer.MaxViewers())
                          .arg(FServer.DroppedCount())
                          .arg(FServer.RefusedCount()));
}

bool TViewerForm::SaveQrCodeTo(const QString& path) const {
    const QString url = ShownUrl();
    // Logged before the checks, so a save that fails is logged too.
    LogFileAdd(QStringLiteral("SaveQrCode"), path);
    // False when no address is shown or the PNG cannot be written.
    return !url.isEmpty() && QrCodeImage(url, 12).save(path, "PNG");
}
