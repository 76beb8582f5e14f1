#include "FileDialogs.h"

#include "ui/dialogs/FileIconsByName.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace {

// The user's file of the settings that Qt's dialogs share between programs;
// empty until KeepSettingsReadOnly has run.
QString &SharedSettingsFile() {
    static QString file;
    return file;
}

// A folder that no file system can hold, for anyone, root included: its name
// is longer than the 255 bytes any of them allows. Settings kept there can
// neither be read nor written, and nothing is created on the way to it.
QString FolderThatCannotExist() { return QStringLiteral("/") + QString(300, QLatin1Char('-')); }

// Adds the places and folder history the user's other Qt programs share to
// those the dialog has, read afresh each time so that a place added
// meanwhile shows too. A first dialog takes them instead of Qt's defaults,
// as any Qt program's dialog would.
void OfferSharedPlaces(QFileDialog &dialog, bool firstUse) {
    if (SharedSettingsFile().isEmpty())
        return;
    QSettings shared(SharedSettingsFile(), QSettings::IniFormat);
    shared.beginGroup(QStringLiteral("FileDialog"));
    QList<QUrl> places = firstUse ? QList<QUrl>() : dialog.sidebarUrls();
    for (const QUrl &place : QUrl::fromStringList(shared.value(QStringLiteral("shortcuts")).toStringList()))
        if (!places.contains(place))
            places.append(place);
    if (!places.isEmpty() && places != dialog.sidebarUrls())
        dialog.setSidebarUrls(places);
    QStringList history = dialog.history();
    for (const QString &folder : shared.value(QStringLiteral("history")).toStringList())
        if (const QUrl url(folder); url.isLocalFile() && !history.contains(url.toLocalFile()))
            history.append(url.toLocalFile());
    dialog.setHistory(history);
}

// The dialog reports its filter by the shown description alone; this finds
// the whole filter again so that it can be selected later.
QString SelectedFullFilter(const QFileDialog &dialog) {
    const QString shown = dialog.selectedNameFilter();
    for (const QString &filter : dialog.nameFilters())
        if (filter == shown || filter.startsWith(shown + QStringLiteral(" (")))
            return filter;
    return shown;
}

} // namespace

FileKind SceneFiles() {
    return {{QStringLiteral("Kelvra Script Files (*.bin)"),
             // The description is shown alone; "*" matches names without a dot too.
             QStringLiteral("All Files (*.*) (*)")},
            QStringLiteral("001.BIN"),
            QString()};
}

FileKind LabelFiles() {
    return {{QStringLiteral("Label files (*.txt)"), QStringLiteral("All files (*)")},
            QString(),
            QStringLiteral("Import Timing Marks")};
}

FileKind SongFiles() {
    return {{QStringLiteral("Songs (*.wav *.flac *.ogg *.oga *.opus *.mp3)"), QStringLiteral("All files (*)")},
            QString(),
            QStringLiteral("Open Song")};
}

FileKind ExportedLabelFiles() {
    return {{QStringLiteral("Label files (*.txt)"), QStringLiteral("All files (*)")},
            QStringLiteral("marks.txt"),
            QStringLiteral("Export Timing Marks")};
}

void KeepSettingsReadOnly() {
    SharedSettingsFile() = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, FolderThatCannotExist());
}

RememberingFileDialog::RememberingFileDialog(QWidget *parent, QString name, QFileDialog::AcceptMode mode,
                                             QString defaultSuffix, FileKind kind)
    : parent_(parent), name_(std::move(name)), mode_(mode), defaultSuffix_(std::move(defaultSuffix)),
      kind_(std::move(kind)) {}

bool RememberingFileDialog::Run(QString &chosenPath) {
    // Made before the dialog, which keeps only a pointer to it, so that it
    // outlives the dialog.
    FileIconsByName icons;
    QFileDialog dialog(parent_);
    dialog.setObjectName(name_);
    if (!kind_.title.isEmpty())
        dialog.setWindowTitle(kind_.title);
#ifndef Q_OS_WIN
    // Qt's own dialog behaves the same on every desktop; Windows has one
    // file dialog, which its users know.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
#endif
    // Before the event loop hands the dialog its first listing, and before it
    // looks at any file offered or typed: Qt's own provider would read the
    // files to tell their kinds, on this thread.
    dialog.setIconProvider(&icons);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(mode_);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix_);
    dialog.setNameFilters(kind_.filters);
    Offer(dialog);
    const QUrl offeredFolder = dialog.directoryUrl();
    const QString offeredFilter = SelectedFullFilter(dialog);
    const QStringList offeredFiles = dialog.selectedFiles();

    const bool confirmed = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    Remembered next{dialog.saveState(), dialog.size(), offeredFolder, offeredFilter,
                    offeredFiles.isEmpty() ? QString() : offeredFiles.first()};
    if (confirmed) {
        chosenPath = dialog.selectedFiles().first();
        next.folder = QUrl::fromLocalFile(QFileInfo(chosenPath).absolutePath());
        next.filter = SelectedFullFilter(dialog);
        next.file = chosenPath;
    }
    remembered_ = std::move(next);
    return confirmed;
}

void RememberingFileDialog::Offer(QFileDialog &dialog) const {
    if (!remembered_) {
        OfferSharedPlaces(dialog, true);
        dialog.selectNameFilter(kind_.filters.first());
        if (!kind_.initialFile.isEmpty())
            dialog.selectFile(kind_.initialFile);
        return;
    }
    dialog.restoreState(remembered_->state);
    OfferSharedPlaces(dialog, false);
    dialog.resize(remembered_->size);
    dialog.setDirectoryUrl(remembered_->folder);
    dialog.selectNameFilter(remembered_->filter);
    if (!remembered_->file.isEmpty())
        dialog.selectFile(remembered_->file);
}
