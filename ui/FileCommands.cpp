// The File and Help menus: Load, Save, Save As, New, Exit and About, with the
// status bar that names the current file and the message of a failed file
// operation.
#include "MainUnit.h"

#include "AboutUnit.h"
#include "ApplicationTitle.h"
#include "EditSteps.h"
#include "FileDialogs.h"
#include "SceneFile.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMessageBox>

void TMainForm::ShowFileError(const scene::SceneFileError &error) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), QString::fromStdString(error.what()) + QLatin1Char('.'),
                    QMessageBox::Ok, this);
    box.exec();
}

// Only a SceneFileError is reported and turned into false; any other exception passes on to the
// caller.
bool TMainForm::WriteBufferTo(const QString &path) {
    try {
        scene::WriteSceneFile(QFile::encodeName(path).toStdString(), Buffer);
        return true;
    } catch (const scene::SceneFileError &error) {
        ShowFileError(error);
        return false;
    }
}

void TMainForm::SetStatusText(const QString &text) {
    StatusBar1Panel->setText(text);
    StatusBar1Panel->setAccessibleName(QStringLiteral("Current file: ") +
                                       (text.isEmpty() ? QStringLiteral("none") : text));
}

void TMainForm::Load1Click() {
    QString path;
    if (!OpenDialog1->Run(path))
        return;
    // Taken before the read writes into Buffer. The spots' unstored edits go into this copy only,
    // so Undo can bring them back.
    editSteps_.SceneAsStored(Buffer, CurrentSecond, sceneBefore_);
    try {
        scene::ReadSceneFile(QFile::encodeName(path).toStdString(), Buffer);
    } catch (const scene::SceneFileError &error) {
        ShowFileError(error);
        return;
    }
    // Has to be read while the old name and status text still stand; RecordSceneChange reads the
    // new ones itself, so it comes last.
    const scene::FileState fileBefore = CurrentFile();
    CurrentSecond = 1;
    ShowSecond();
    CurrentFileName = path;
    SetStatusText(path);
    RecordSceneChange(steps::LoadStep, sceneBefore_, 1, fileBefore);
}

void TMainForm::Save1Click() {
    // A scene without a file name goes to Save As, which stores the spots itself.
    if (CurrentFileName.isEmpty()) {
        SaveAs1Click();
        return;
    }
    PopulateBuffer();
    if (WriteBufferTo(CurrentFileName))
        SetStatusText(CurrentFileName);
}

void TMainForm::SaveAs1Click() {
    PopulateBuffer();
    QString path;
    // Cancelling the dialog or failing to write leaves the current file name and the status text
    // as they were.
    if (!SaveDialog1->Run(path) || !WriteBufferTo(path))
        return;
    CurrentFileName = path;
    SetStatusText(path);
    // Called once both the name and the status text are set, as CurrentFile() reads the two.
    History.FileChanged(CurrentFile());
}

void TMainForm::N2Click() {
    editSteps_.SceneAsStored(Buffer, CurrentSecond, sceneBefore_);
    // Taken before the name is cleared, so that undoing New brings back the file name along with
    // the scene.
    const scene::FileState fileBefore = CurrentFile();
    Buffer.Clear();
    CurrentSecond = 1;
    ShowSecond();
    CurrentFileName.clear();
    SetStatusText(QString());
    RecordSceneChange(steps::NewStep, sceneBefore_, 1, fileBefore);
}

void TMainForm::Exit1Click() {
    // Taken up by the event loop once this handler has returned.
    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
}

void TMainForm::About1Click() {
    TAboutForm AboutForm(this);
    AboutForm.VersionLabel->setText(Version);
    AboutForm.exec();
}
