// The floor for starting: the same steps with an empty main window of the
// editor's size, so that both paint and keep the same window area.
#include "QuitWhenShown.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.resize(889, 423);
    window.show();
    new startup::QuitWhenShown(window);
    return QApplication::exec();
}
