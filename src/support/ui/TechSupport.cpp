/*
 * Builds a window holding only a margin-free text browser. Each show loads the page file given at
 * construction afresh, clearing the history first, or shows a not-found note when the path is not
 * a file.
 */
#include "support/ui/TechSupport.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

TTechnicalSupport::TTechnicalSupport(const QString& page, QWidget* parent)
    : QWidget(parent, Qt::Window), FPage(page) {
    setObjectName(QStringLiteral("TechnicalSupport"));
    setWindowTitle(QStringLiteral("Technical Support"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    WebBrowser1 = new QTextBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    // Links to other local pages open here; addresses outside go to the desktop's browser.
    WebBrowser1->setOpenExternalLinks(true);
    layout->addWidget(WebBrowser1);
    resize(784, 361);
}

void TTechnicalSupport::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Checked on every show, so a page that appears or disappears while the window is hidden is
    // noticed next time; reload() re-reads a page that was already the source.
    if (QFileInfo(FPage).isFile()) {
        WebBrowser1->clearHistory();
        WebBrowser1->setSource(QUrl::fromLocalFile(FPage));
        WebBrowser1->reload();
    } else {
        WebBrowser1->setPlainText(QStringLiteral("The support page \"%1\" was not found.").arg(FPage));
    }
}
