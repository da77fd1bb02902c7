#pragma once
// TTechnicalSupport: the "Technical Support" window, one page view filling it; each time it is
// shown it shows the local support page from the program's folder.

#include <QString>
#include <QWidget>

class QTextBrowser;

class TTechnicalSupport : public QWidget {
    Q_OBJECT
public:
    // Page: the support page's file.
    explicit TTechnicalSupport(const QString& page, QWidget* parent = nullptr);

    QTextBrowser* WebBrowser1 = nullptr;
    QString Page() const { return FPage; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString FPage;
};
