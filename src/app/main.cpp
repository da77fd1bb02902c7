#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Lumivanta Captioning"));
    w.resize(1085, 706);
    w.show();
    return app.exec();
}
