// Starts the application, shows the editor's window, lets it finish being
// shown, and quits: what a user waits for before the first click.
#include "MainUnit.h"
#include "QuitWhenShown.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    TMainForm MainForm;
    MainForm.show();
    new startup::QuitWhenShown(MainForm);
    return QApplication::exec();
}
