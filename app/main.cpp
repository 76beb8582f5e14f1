#include "MainUnit.h"

#include <QApplication>
#include <QSettings>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    // Lets the desktop match the window with the installed menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.example.SceneEditor"));
    // The editor keeps no settings. Qt's file dialog stores its history and
    // view in the user's settings when it is destroyed and reads them when it
    // is made; a settings folder that can neither exist nor be made (a path
    // below a device) leaves nothing to read and nowhere to write.
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
    TMainForm MainForm;
    MainForm.show();
    return QApplication::exec();
}
