/*
 * Names the program and sends every event through notify, which catches any exception escaping a
 * handler and passes it to ApplicationEvents1Exception instead of letting it end the program.
 */
#include "app/Application.h"

#include "support/Log.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Lumivanta Captioning"));
    setApplicationDisplayName(QStringLiteral("Lumivanta Captioning"));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ApplicationEvents1Exception(e);
    } catch (...) {
        ApplicationEvents1Exception(QStringLiteral("unknown error"));
    }
    // Reached only after a caught exception, so the event counts as unhandled.
    return false;
}
