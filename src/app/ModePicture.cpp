/*
 * Draws two mode pictures, each a filled pixmap with a rounded white frame and bold centred text,
 * and stacks them as labels at the same place in a fixed-size widget. The edit label sits above
 * the show label, so hiding it uncovers the show picture. A left-button press emits clicked.
 * TSignImageView keeps one image, black at first, and paints it over its fixed 352 by 64 area.
 */
#include "app/ModePicture.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kWidth = 132;
constexpr int kHeight = 52;

// The frame is inset by 1 pixel so that the 2-pixel pen, centred on the rectangle's edge, stays
// inside the kWidth by kHeight pixmap.
QPixmap ModeImage(const QString& text, const QColor& back) {
    QPixmap pixmap(kWidth, kHeight);
    pixmap.fill(back);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.drawRoundedRect(QRectF(1, 1, kWidth - 2, kHeight - 2), 6, 6);
    QFont f = p.font();
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, kWidth, kHeight), Qt::AlignCenter, text);
    return pixmap;
}
} // namespace

TModePicture::TModePicture(QWidget* parent)
    : QWidget(parent), FShowImage(new QLabel(this)), FEditImage(new QLabel(this)) {
    setObjectName(QStringLiteral("ModePicture"));
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    FShowImage->setPixmap(ModeImage(QStringLiteral("SHOW MODE"), QColor(0x00, 0x80, 0x00)));
    FEditImage->setPixmap(ModeImage(QStringLiteral("EDIT MODE"), QColor(0xB0, 0x30, 0x00)));
    FShowImage->setGeometry(0, 0, kWidth, kHeight);
    FEditImage->setGeometry(0, 0, kWidth, kHeight);
    FShowImage->setToolTip(QStringLiteral("Show mode: click to edit the script (F4)"));
    FEditImage->setToolTip(QStringLiteral("Edit mode: click to run the show (F5)"));
    // With the edit label on top, the widget shows edit mode until SetEditImageVisible(false)
    // hides that label.
    FEditImage->raise();
}

void TModePicture::SetEditImageVisible(bool visible) {
    FEditImage->setVisible(visible);
}

bool TModePicture::EditImageVisible() const {
    // isHidden reads the label's own hide flag, so the answer holds even before the parent widget
    // is shown, when isVisible would give false.
    return !FEditImage->isHidden();
}

void TModePicture::mousePressEvent(QMouseEvent* event) {
    // Every press is accepted so it does not reach the parent; only the left button emits.
    if (event->button() == Qt::LeftButton) emit clicked();
    event->accept();
}

TSignImageView::TSignImageView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SignImage"));
    FImage = QImage(352, 64, QImage::Format_RGB32);
    FImage.fill(Qt::black);
    setMinimumSize(352, 64);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(352, 64);
}

void TSignImageView::SetImage(const QImage& image) {
    FImage = image;
    update();
}

void TSignImageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Drawing into rect() scales FImage to the widget, so an image of any other size is stretched.
    p.drawImage(rect(), FImage);
}
