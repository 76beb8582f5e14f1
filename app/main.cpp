#include "ui/dialogs/FileDialogs.h"
#include "ui/window/MainUnit.h"

#include <QApplication>

#include <csignal>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    // Lets the desktop match the window with the installed menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.example.SceneEditor"));
    KeepSettingsReadOnly();
    // A file-size limit below a scene must fail the save, not end the
    // program and take the unsaved scene with it.
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    TMainForm MainForm;
    MainForm.show();
    return QApplication::exec();
}
