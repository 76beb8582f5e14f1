// Saves a picture of the editor's window as it looks after start, for the docs.
#include "MainUnit.h"

#include <QApplication>
#include <QPixmap>
#include <QTest>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        qCritical("usage: window_screenshot OUTPUT.png");
        return 2;
    }
    TMainForm MainForm;
    MainForm.show();
    if (!QTest::qWaitForWindowExposed(&MainForm))
        return 1;
    return MainForm.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
