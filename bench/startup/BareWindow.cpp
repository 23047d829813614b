// zqbare-window: the least a Qt program does to show a window of the operator window's size; the
// start-up benchmark's reference.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(919, 620);
    window.show();
    return app.exec();
}
