// The Timing menu: marks imported from an audio editor's labels, shown on
// the ruler and in the overview, moved between, shifted, and pulsed at.
// Marks belong to the music, not to the scene: importing, shifting and
// clearing them is no step of the history, and nothing saves them.
#include "MainUnit.h"

#include "ApplicationTitle.h"
#include "ClickableLabel.h"
#include "EditSteps.h"
#include "FileDialogs.h"
#include "OverviewStrip.h"
#include "PulseDialog.h"
#include "RulerPanel.h"
#include "SceneFile.h"
#include "SecondDialog.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The shift is signed, up to a whole scene either way. It starts at 0, which the caller takes as
// nothing to do.
SecondQuestion ShiftQuestion() {
    return {QStringLiteral("ShiftTimingMarksForm"),
            QStringLiteral("Shift Timing Marks"),
            QStringLiteral("&Frames"),
            QStringLiteral("Frames"),
            -scene::FrameCount,
            scene::FrameCount,
            0};
}

} // namespace

// The marks in use are replaced only after the file has been read: cancelling, or either kind of
// error, returns before UseTimingMarks and leaves them as they were.
void TMainForm::ImportTimingMarks1Click() {
    // Made on the first import and kept for the later ones.
    if (!labelDialog_)
        labelDialog_ = std::make_unique<RememberingFileDialog>(this, QStringLiteral("ImportTimingMarksDialog"),
                                                               QFileDialog::AcceptOpen, QString(), LabelFiles());
    QString path;
    if (!labelDialog_->Run(path))
        return;
    const std::string name = QFileInfo(path).fileName().toStdString();
    std::vector<scene::TimingMark> marks;
    try {
        marks = scene::ReadTimingMarksFile(QFile::encodeName(path).toStdString(), name);
    } catch (const scene::SceneFileError &error) {
        ShowFileError(error);
        return;
    } catch (const scene::TimingMarksError &error) {
        QMessageBox box(QMessageBox::Critical, ApplicationTitle(), QString::fromStdString(error.what()),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    UseTimingMarks(std::move(marks));
    // Counted in TimingMarks, since the local vector has been moved from. Marks outside the
    // seconds stay in the list, where a later shift can bring them in.
    const std::size_t outside =
        std::count_if(TimingMarks.begin(), TimingMarks.end(),
                      [](const scene::TimingMark &mark) { return !scene::IsFrameOfASecond(mark.frame); });
    if (outside == 0)
        return;
    const QLocale english(QLocale::English);
    QMessageBox box(QMessageBox::Information, ApplicationTitle(),
                    QStringLiteral("%1 timing marks read; %2 %3 outside the seconds of a scene and %4 not used.")
                        .arg(english.toString(qulonglong(TimingMarks.size())), english.toString(qulonglong(outside)),
                             outside == 1 ? QStringLiteral("lies") : QStringLiteral("lie"),
                             outside == 1 ? QStringLiteral("is") : QStringLiteral("are")),
                    QMessageBox::Ok, this);
    // By this rule a mark at 2.5 s falls on frame 76, which is slot 17 of second 2. One at 0 s
    // falls on frame 1, before second 1, which starts at frame 30.
    box.setInformativeText(QStringLiteral("A mark falls on the frame that plays at its time: the time x 30, rounded "
                                          "half away from zero, + 1. Frame 30 x S + K - 1 is slot K of second S, "
                                          "from second 1 to 1455."));
    box.exec();
}

void TMainForm::NextTimingMark1Click() {
    // The search starts after the visible second's last slot, so further marks within that second
    // are passed over. With second 2 showing, which ends at frame 89, a mark on frame 90 leads to
    // second 3. After the last mark nothing happens; there is no wrap to the start.
    const auto next = std::upper_bound(markedFrames_.begin(), markedFrames_.end(),
                                       scene::FrameOf(CurrentSecond, scene::SlotsPerSecond));
    if (next != markedFrames_.end())
        GoToSecond(scene::SecondOf(*next));
}

void TMainForm::PreviousTimingMark1Click() {
    // Finds the first mark not before the visible second; the one ahead of it is the nearest
    // earlier mark. If the search gives begin() there is none, and std::prev must not be called.
    const auto previous =
        std::lower_bound(markedFrames_.begin(), markedFrames_.end(), scene::FrameOf(CurrentSecond, 1));
    if (previous != markedFrames_.begin())
        GoToSecond(scene::SecondOf(*std::prev(previous)));
}

void TMainForm::PulseAtTimingMarks1Click() {
    if (markedFrames_.empty())
        return;
    // Stores the visible second in the scene first, so that the pulse works on what the grid
    // shows.
    PopulateBuffer();
    const scene::SecondSpan selected = Selection();
    // A single selected second counts as no selection: the dialog is then given the whole scene,
    // second 1 to LastSecond.
    const scene::SecondSpan seconds = selected.Count() > 1 ? selected : scene::SecondSpan{1, scene::LastSecond};
    if (const auto settings = PulseDialog::Ask(this, seconds.first, seconds.last))
        EditScene(steps::PulseStep,
                  [&](scene::FrameBuffer &scene) { scene::PulseAtMarks(scene, markedFrames_, *settings); });
}

void TMainForm::ShiftTimingMarks1Click() {
    if (TimingMarks.empty())
        return;
    if (const int frames = SecondDialog::Ask(this, ShiftQuestion())) {
        scene::ShiftTimingMarks(TimingMarks, frames);
        TimingMarksChanged();
    }
}

void TMainForm::ClearTimingMarks1Click() {
    TimingMarks.clear();
    TimingMarksChanged();
}

void TMainForm::UseTimingMarks(std::vector<scene::TimingMark> marks) {
    TimingMarks = std::move(marks);
    TimingMarksChanged();
}

// Has to run after every change to TimingMarks, as everything derived from the marks is rebuilt
// here: markedFrames_, the labels that run parallel to it, the menu items, the overview and the
// ruler. The frames come first because the other steps read them.
void TMainForm::TimingMarksChanged() {
    markedFrames_ = scene::MarkedFrames(TimingMarks);
    // What a screen reader hears of each marked frame: the label of the first
    // of its marks, in the file's order, that has one.
    markedFrameLabels_.assign(markedFrames_.size(), std::string());
    for (const scene::TimingMark &mark : TimingMarks)
        if (!mark.label.empty() && scene::IsFrameOfASecond(mark.frame)) {
            // The binary search needs markedFrames_ in ascending order and holding this frame. Its
            // position there is also the index of the frame's label.
            const auto frame = std::lower_bound(markedFrames_.begin(), markedFrames_.end(), int(mark.frame));
            std::string &label = markedFrameLabels_[std::size_t(frame - markedFrames_.begin())];
            if (label.empty())
                label = mark.label;
        }

    // Stepping and pulsing need a mark within the seconds. Shifting and clearing need only a mark,
    // so marks that all lie outside can still be shifted into the scene or removed.
    const bool anyInSeconds = !markedFrames_.empty();
    for (QAction *item : {NextTimingMark1, PreviousTimingMark1, PulseAtTimingMarks1})
        item->setEnabled(anyInSeconds);
    for (QAction *item : {ShiftTimingMarks1, ClearTimingMarks1})
        item->setEnabled(!TimingMarks.empty());
    // Each second is listed once. Comparing with the last entry is enough because the frames
    // ascend: frames 60, 61 and 95 give seconds 2 and 3.
    std::vector<int> seconds;
    for (const int frame : markedFrames_)
        if (seconds.empty() || seconds.back() != scene::SecondOf(frame))
            seconds.push_back(scene::SecondOf(frame));
    OverviewPanel->ShowTimingMarks(std::move(seconds));
    ShowTimingMarksOfSecond();
}

// Brings the ruler's bars and its labels' descriptions in line with the marks of CurrentSecond.
void TMainForm::ShowTimingMarksOfSecond() {
    const int first = scene::FrameOf(CurrentSecond, 1);
    RulerPanel::MarkedSlots marked;
    std::array<QString, scene::SlotsPerSecond> descriptions;
    for (auto frame = std::lower_bound(markedFrames_.begin(), markedFrames_.end(), first);
         frame != markedFrames_.end() && *frame < first + scene::SlotsPerSecond; ++frame) {
        // In second 2, whose first frame is 60, frame 76 gives slot 17, kept in bit 16.
        const int slot = *frame - first + 1;
        marked.set(std::size_t(slot - 1));
        const std::string &label = markedFrameLabels_[std::size_t(frame - markedFrames_.begin())];
        descriptions[std::size_t(slot - 1)] = label.empty()
                                                  ? QStringLiteral("Timing mark")
                                                  : QStringLiteral("Timing mark: ") + QString::fromStdString(label);
    }
    // With no mark before and none now, the bars and descriptions are already empty, and the walk
    // over the labels is spared.
    if (marked.none() && TimePanel->Marked().none())
        return;
    for (int slot = 1; slot <= scene::SlotsPerSecond; ++slot) {
        ClickableLabel *label = timeLabels_[slot - 1];
        // Setting a description tells screen readers of a change, so equal ones are left alone. A
        // slot that lost its mark gets an empty one.
        if (label->accessibleDescription() != descriptions[std::size_t(slot - 1)])
            label->setAccessibleDescription(descriptions[std::size_t(slot - 1)]);
    }
    TimePanel->SetMarked(marked);
}
