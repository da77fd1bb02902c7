#include "support/ui/ShowMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QList>
#include <QMessageBox>
#include <QPointer>

namespace {

// Some platforms activate every window that is shown, whatever it asks for. When the box becomes
// the active window before the operator has touched it, the keyboard goes straight back to the
// window and widget that had it.
class TGiveBackFocus : public QObject {
public:
    TGiveBackFocus(QMessageBox* box, QWidget* window, QWidget* focus)
        : QObject(box), FWindow(window), FFocus(focus) {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) {
            deleteLater(); // the operator is using the box
        } else if (e->type() == QEvent::WindowActivate) {
            if (FWindow) {
                FWindow->activateWindow();
                if (FFocus) FFocus->setFocus(Qt::ActiveWindowFocusReason);
            }
        }
        return QObject::eventFilter(watched, e);
    }

private:
    QPointer<QWidget> FWindow;
    QPointer<QWidget> FFocus;
};

QList<QPointer<QMessageBox>>& OpenBoxes() {
    static QList<QPointer<QMessageBox>> boxes;
    boxes.removeAll(QPointer<QMessageBox>());
    return boxes;
}

} // namespace

QMessageBox* ShowNonBlockingMessage(QWidget* parent, const QString& text) {
    auto& boxes = OpenBoxes();
    for (const QPointer<QMessageBox>& b : boxes)
        if (b && b->isVisible() && b->text() == text) return b;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Lumivanta Captioning"), text,
                                QMessageBox::Ok, parent);
    box->setModal(false);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Shown without becoming the active window and never given the keyboard: keys keep going to
    // the caption grid while the box is up.
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    box->setFocusPolicy(Qt::NoFocus);
    for (QAbstractButton* b : box->buttons())
        b->setFocusPolicy(Qt::NoFocus);
    boxes.append(box);
    new TGiveBackFocus(box, QApplication::activeWindow(), QApplication::focusWidget());
    box->show();
    return box;
}

int OpenNonBlockingMessageCount() {
    int n = 0;
    for (const QPointer<QMessageBox>& b : OpenBoxes())
        if (b && b->isVisible()) ++n;
    return n;
}
