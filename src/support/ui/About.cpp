/*
 * Builds the About dialog: a painted picture of the program's name, a selectable version line and
 * an OK button stacked in a vertical layout. OK only hides the dialog, so the same box and its
 * widgets can be shown again, and each show centres it on its screen.
 */
#include "support/ui/About.h"

#include "support/HelpFiles.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// The program's picture: its name as a caption sign shows it, yellow on black.
QPixmap ProgramPicture() {
    // The picture is 352 by 64 pixels: the name is centred in a band from y 4 to y 36 and the
    // second word in a band from y 34 to y 60, so the two bands share two pixel rows.
    QPixmap picture(352, 64);
    picture.fill(Qt::black);
    QPainter p(&picture);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(255, 255, 0));
    p.drawText(picture.rect().adjusted(0, 4, 0, -28), Qt::AlignCenter, QStringLiteral("Lumivanta"));
    font.setPixelSize(16);
    font.setBold(false);
    p.setFont(font);
    p.drawText(picture.rect().adjusted(0, 34, 0, -4), Qt::AlignCenter, QStringLiteral("Captioning"));
    return picture;
}
} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QVBoxLayout(this);
    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setPixmap(ProgramPicture());
    ProgramIcon->setAlignment(Qt::AlignCenter);
    Version = new QLabel(QStringLiteral("Version - ") + ProgramVersion(), this);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setAlignment(Qt::AlignCenter);
    Version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    layout->addWidget(ProgramIcon);
    layout->addWidget(Version);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    // Hiding keeps the dialog and its widgets alive, so a later show reuses them instead of
    // building a new box.
    connect(OKButton, &QPushButton::clicked, this, &QDialog::hide);
}

// The dialog's own screen is preferred, the primary screen used when it has none; subtracting
// rect().center() puts the dialog's centre, not its corner, on the screen's centre.
void TAboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
