// The File and Help menus: Load, Save, Save As, New, Exit and About, with the
// status bar that names the current file and the message of a failed file
// operation. File names go to the file layer as UTF-8, which it takes on
// every system.
#include "ui/window/MainUnit.h"

#include "scene/SceneFile.h"
#include "ui/dialogs/AboutUnit.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/support/ApplicationTitle.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>

void TMainForm::ShowFileError(const scene::SceneFileError &error) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), QString::fromStdString(error.what()) + QLatin1Char('.'),
                    QMessageBox::Ok, this);
    box.exec();
}

void TMainForm::RunFileCommand(const std::function<scene::SessionChange()> &command) {
    try {
        ShowChange(command());
    } catch (const scene::SceneFileError &error) {
        ShowFileError(error);
    }
}

void TMainForm::ShowStatusText() {
    const QString text = QString::fromStdString(Session.File().statusText);
    StatusBar1Panel->setText(text);
    StatusBar1Panel->setAccessibleName(QStringLiteral("Current file: ") +
                                       (text.isEmpty() ? QStringLiteral("none") : text));
}

void TMainForm::Load1Click() {
    QString path;
    if (OpenDialog1->Run(path))
        RunFileCommand([&] { return Session.Load(path.toStdString()); });
}

void TMainForm::Save1Click() {
    if (CurrentFileName.isEmpty()) {
        SaveAs1Click();
        return;
    }
    RunFileCommand([&] { return Session.Save(); });
}

// The visible second is stored before the dialog, whatever its answer.
void TMainForm::SaveAs1Click() {
    PopulateBuffer();
    QString path;
    if (SaveDialog1->Run(path))
        RunFileCommand([&] { return Session.SaveAs(path.toStdString()); });
}

void TMainForm::N2Click() { ShowChange(Session.New()); }

void TMainForm::Exit1Click() {
    // Taken up by the event loop once this handler has returned.
    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
}

void TMainForm::About1Click() {
    TAboutForm AboutForm(this);
    AboutForm.VersionLabel->setText(Version);
    AboutForm.exec();
}
