// Starts the application, shows the editor's window, lets it finish being
// shown, and quits: what a user waits for before the first click.
#include "MainUnit.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    TMainForm MainForm;
    MainForm.show();
    QTimer::singleShot(0, &application, &QCoreApplication::quit);
    return QApplication::exec();
}
