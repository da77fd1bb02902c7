#pragma once
// The application object: every event runs through notify(), so an error that escapes an event
// handler is recorded in the log ("EXCEPTION********************") and only the operation
// that failed is abandoned; the program goes on.

#include <QApplication>

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
