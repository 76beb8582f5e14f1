#pragma once

#include <QByteArray>
#include <QFileDialog>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QWidget;

// Lets Qt's file dialogs read what they share with other programs (the
// sidebar's places, the history of folders) while the editor writes no
// settings of its own. Call once, after the application object is made and
// before any file dialog.
//
// It relies on this Qt behaviour, covered by FileDialogsTest: a QFileDialog
// reads and, when it is destroyed, writes the user's "QtProject" settings
// through QSettings in the native format, in the folder QSettings::setPath
// names for the user scope.
void KeepSettingsReadOnly();

// The files a dialog offers: its filters, the first of them selected at
// first, the name it offers at first (none when empty), and its caption
// (Qt's own when empty).
struct FileKind {
    QStringList filters;
    QString initialFile;
    QString title;
};
FileKind SceneFiles();
FileKind LabelFiles();
FileKind SongFiles();
// Timing marks written as an audio editor's label file.
FileKind ExportedLabelFiles();

// One of the window's file dialogs as the user sees it: the same dialog each
// time, offering the folder, filter, name, size and view its last use left
// (a cancelled use keeps the folder, filter and name it had). Behind it, a
// new QFileDialog is made for each use and destroyed after it, because
// Qt's name completion can show its list again after the dialog has closed
// (when the dialog's folder changes, as a save just changed it): a list that
// would sit over the grid and swallow the next click. No completer outlives
// its dialog.
class RememberingFileDialog final {
public:
    RememberingFileDialog(QWidget *parent, QString name, QFileDialog::AcceptMode mode, QString defaultSuffix,
                          FileKind kind = SceneFiles());
    RememberingFileDialog(const RememberingFileDialog &) = delete;
    RememberingFileDialog &operator=(const RememberingFileDialog &) = delete;

    // Shows the dialog modally; true, with the chosen file's full path, when
    // the user confirmed a name.
    bool Run(QString &chosenPath);

private:
    void Offer(QFileDialog &dialog) const;

    QWidget *parent_;
    QString name_;
    QFileDialog::AcceptMode mode_;
    QString defaultSuffix_;
    FileKind kind_;

    // What the next use offers; empty until the first use ends.
    struct Remembered {
        QByteArray state; // sidebar, history, splitter, columns and view
        QSize size;
        QUrl folder;
        QString filter;
        QString file; // full path
    };
    std::optional<Remembered> remembered_;
};
