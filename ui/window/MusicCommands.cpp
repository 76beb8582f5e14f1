// The Timing menu's song: opened on a worker thread and shown as the Music
// row and the overview's loudness band, its beats or onsets made the timing
// marks, its loudness made levels, and the marks in use exported as an
// audio editor's label file. The song, like the marks, belongs to the music:
// opening and closing it, and finding marks in it, are no step of the history.
#include "ui/window/MainUnit.h"

#include "scene/SceneFile.h"
#include "scene/TimingMarks.h"
#include "ui/dialogs/DetectOnsetsDialog.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/LevelsFromSongDialog.h"
#include "ui/support/ApplicationTitle.h"
#include "ui/support/SongReading.h"

#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>

#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace {

// Modal: exec returns only when the box is closed, so whatever a caller does next waits for the
// user.
void Tell(QWidget *parent, QMessageBox::Icon icon, const QString &text) {
    QMessageBox box(icon, ApplicationTitle(), text, QMessageBox::Ok, parent);
    box.exec();
}

// "1 beat", "1,024 beats".
QString Counted(std::size_t count, const QString &one, const QString &many) {
    // The locale is fixed to English so that the digit grouping suits the English words on any
    // system. Only a count of 1 takes the singular, so 0 gives "0 beats".
    return QLocale(QLocale::English).toString(qulonglong(count)) + QLatin1Char(' ') + (count == 1 ? one : many);
}

} // namespace

void TMainForm::OpenSong1Click() {
    if (!songDialog_)
        songDialog_ = std::make_unique<RememberingFileDialog>(this, QStringLiteral("OpenSongDialog"),
                                                              QFileDialog::AcceptOpen, QString(), SongFiles());
    QString path;
    if (songDialog_->Run(path))
        OpenSongFile(path);
}

void TMainForm::OpenSongFile(const QString &path) {
    const QString name = QFileInfo(path).fileName();
    SongReading::Outcome read = SongReader->Read(path, name);
    if (!read.song) {
        // No song and no failure text means the read was cancelled, which ends quietly; either way
        // the song already open stays open.
        if (!read.failure.isEmpty())
            Tell(this, QMessageBox::Critical, QStringLiteral("Cannot read %1: %2.").arg(name, read.failure));
        return;
    }
    // Asked before the next line moves the song out of the outcome; afterwards the moved-from song
    // could no longer be relied on for the answer.
    const bool cut = read.song->WasCut();
    // Shown before the message about the cut, since that box holds up this handler until it is
    // closed.
    ShowChange(Music.Open(std::move(*read.song)));
    if (cut)
        Tell(this, QMessageBox::Information,
             QStringLiteral("%1 is longer than a scene: only its first %2 frames are used.")
                 .arg(name, QLocale(QLocale::English).toString(scene::FrameCount)));
}

void TMainForm::CloseSong1Click() { ShowChange(Music.Close()); }

void TMainForm::DetectBeats1Click() {
    const music::Song *song = Music.Current();
    if (!song)
        return;
    std::vector<scene::TimingMark> beats = Music.BeatMarks();
    QString found =
        QStringLiteral("Found %1").arg(Counted(beats.size(), QStringLiteral("beat"), QStringLiteral("beats")));
    // A tempo of 0 or less is left out of the message. With 1,024 beats at 120 it reads "Found
    // 1,024 beats, about 120 beats a minute."; the full stop is added last so that both forms end
    // alike.
    if (const int tempo = song->BeatsPerMinute(); tempo > 0)
        found += QStringLiteral(", about %1 beats a minute").arg(tempo);
    UseFoundMarks(std::move(beats), QStringLiteral("No beats found."), found + QLatin1Char('.'));
}

void TMainForm::DetectOnsets1Click() {
    if (!Music.Current())
        return;
    const auto settings = DetectOnsetsDialog::Ask(this);
    if (!settings)
        return;
    std::vector<scene::TimingMark> onsets = Music.OnsetMarks(settings->sensitivity, settings->shortestGapFrames);
    // The count goes into the text before the list is moved away below. For an empty list this
    // text is built too, but UseFoundMarks then shows the other message.
    const QString found =
        QStringLiteral("Found %1.").arg(Counted(onsets.size(), QStringLiteral("onset"), QStringLiteral("onsets")));
    UseFoundMarks(std::move(onsets), QStringLiteral("No onsets found."), found);
}

void TMainForm::UseFoundMarks(std::vector<scene::TimingMark> marks, const QString &noneFound, const QString &found) {
    // Returns before anything is replaced, so a search that finds nothing leaves the marks in use
    // as they were.
    if (marks.empty()) {
        Tell(this, QMessageBox::Information, noneFound);
        return;
    }
    // Counts every mark held, also those outside the scene's seconds, because all of them would be
    // replaced. With none in use there is nothing to lose and no question is asked.
    if (const std::size_t inUse = TimingMarks.Marks().size(); inUse > 0) {
        QMessageBox question(QMessageBox::Question, ApplicationTitle(),
                             QStringLiteral("Replace the %1 in use?")
                                 .arg(Counted(inUse, QStringLiteral("timing mark"), QStringLiteral("timing marks"))),
                             QMessageBox::Yes | QMessageBox::No, this);
        // Enter keeps the present marks: replacing them is no step of the history, so Undo would
        // not bring them back.
        question.setDefaultButton(QMessageBox::No);
        if (question.exec() != QMessageBox::Yes)
            return;
    }
    // The new marks are on screen before the box opens, so the user can see them while reading how
    // many were found.
    UseTimingMarks(std::move(marks));
    Tell(this, QMessageBox::Information, found);
}

void TMainForm::LevelsFromSong1Click() {
    if (!Music.Current())
        return;
    // A cancelled dialog gives no choice, and the scene is left alone.
    if (const auto choice = LevelsFromSongDialog::Ask(this, Music.LevelsSeconds()))
        ShowChange(Music.LevelsFromSong(choice->output, choice->seconds, choice->lowest, choice->highest));
}

void TMainForm::ExportTimingMarks1Click() {
    // Tests all marks rather than those within the scene, as the export writes them all.
    if (TimingMarks.Marks().empty())
        return;
    if (!exportDialog_)
        exportDialog_ = std::make_unique<RememberingFileDialog>(
            this, QStringLiteral("ExportTimingMarksDialog"), QFileDialog::AcceptSave, QString(), ExportedLabelFiles());
    QString path;
    if (!exportDialog_->Run(path))
        return;
    // Kept in a named variable because the span below only borrows its bytes; the text has to
    // outlive the write.
    const std::string text = scene::LabelFileText(TimingMarks.Marks());
    try {
        scene::WriteFileAtomically(path.toStdString(),
                                   std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
    } catch (const scene::SceneFileError &error) {
        ShowFileError(error);
    }
}
