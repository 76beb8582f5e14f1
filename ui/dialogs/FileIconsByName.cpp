#include "FileIconsByName.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStyle>

namespace {

bool IsRoot(const QFileInfo &info) { return info.absoluteFilePath().isEmpty() || info.isRoot(); }

QIcon StyleIcon(QStyle::StandardPixmap icon) { return QApplication::style()->standardIcon(icon); }

} // namespace

// QFileInfo answers these from what stat and lstat told, which no file type
// makes wait: neither opens the file.
QIcon FileIconsByName::icon(const QFileInfo &info) const {
    if (IsRoot(info))
        return icon(Drive);
    if (info.isDir()) {
        if (info.isSymLink())
            return StyleIcon(QStyle::SP_DirLinkIcon);
        if (info.absoluteFilePath() == QDir::homePath())
            return StyleIcon(QStyle::SP_DirHomeIcon);
        return icon(Folder);
    }
    if (info.isSymLink())
        return StyleIcon(QStyle::SP_FileLinkIcon);
    // The dialog hides pipes, devices and sockets; were one shown, it would
    // look like a file.
    return icon(File);
}

QString FileIconsByName::type(const QFileInfo &info) const {
    if (IsRoot(info))
        return QStringLiteral("Drive");
    if (info.isFile())
        return info.suffix().isEmpty() ? QStringLiteral("File") : QStringLiteral("%1 File").arg(info.suffix());
    if (info.isDir())
        return QStringLiteral("Folder");
    if (info.isSymLink())
        return QStringLiteral("Shortcut");
    return QStringLiteral("Unknown");
}
