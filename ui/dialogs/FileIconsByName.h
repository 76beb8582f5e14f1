#pragma once

#include <QFileIconProvider>

// Icons and kinds for the entries of a file dialog, told by an entry's name
// and what the file system says it is (folder, file, link), never by its
// contents.
//
// It relies on this Qt behaviour, covered by FileDialogsTest: a file
// dialog's model asks its icon provider for icon() and type() of every entry
// of a folder it lists, hidden or filtered out ones included, on the thread
// of the window, and of each file whose path is typed into the name box.
// Qt's own provider finds both through QMimeDatabase, which opens and reads
// any file whose name does not settle its type: a read of /proc/kmsg, or an
// open of a file another program holds a lease on, would then stop the
// window (for good, or for 45 seconds).
class FileIconsByName final : public QFileIconProvider {
public:
    FileIconsByName() = default;
    Q_DISABLE_COPY(FileIconsByName)

    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;
};
