// The Timing menu: marks imported from an audio editor's labels, shown on
// the ruler and in the overview, moved between, shifted, and pulsed at.
// Marks belong to the music, not to the scene: importing, shifting and
// clearing them is no step of the history, and nothing saves them.
#include "ui/window/MainUnit.h"

#include "scene/SceneFile.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/PulseDialog.h"
#include "ui/dialogs/SecondDialog.h"
#include "ui/support/ApplicationTitle.h"
#include "ui/view/OverviewStrip.h"
#include "ui/view/RulerPanel.h"

#include <QAction>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>

#include <utility>

namespace {

// The bounds are one whole scene of frames in either direction, so the answer may be negative.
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

void TMainForm::ImportTimingMarks1Click() {
    if (!labelDialog_)
        labelDialog_ = std::make_unique<RememberingFileDialog>(this, QStringLiteral("ImportTimingMarksDialog"),
                                                               QFileDialog::AcceptOpen, QString(), LabelFiles());
    QString path;
    if (!labelDialog_->Run(path))
        return;
    const std::string name = QFileInfo(path).fileName().toStdString();
    // Filled only when the read succeeds. Both handlers below return, so a failed import leaves
    // the marks in use unchanged.
    std::vector<scene::TimingMark> marks;
    try {
        marks = scene::ReadTimingMarksFile(path.toStdString(), name);
    } catch (const scene::SceneFileError &error) {
        ShowFileError(error);
        return;
    } catch (const scene::TimingMarksError &error) {
        // This error carries its own message, which is shown as it stands, while file errors go
        // through ShowFileError.
        QMessageBox box(QMessageBox::Critical, ApplicationTitle(), QString::fromStdString(error.what()),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    UseTimingMarks(std::move(marks));
    // Must follow UseTimingMarks: TimingMarks refers to the session's index, which holds the
    // imported marks only from then on.
    const std::size_t outside = TimingMarks.OutsideCount();
    if (outside == 0)
        return;
    const QLocale english(QLocale::English);
    // The total includes the marks outside. For 12 read and 1 outside: "12 timing marks read; 1
    // lies outside the seconds of a scene and is not used."; for 2 outside, "2 lie" and "are".
    QMessageBox box(QMessageBox::Information, ApplicationTitle(),
                    QStringLiteral("%1 timing marks read; %2 %3 outside the seconds of a scene and %4 not used.")
                        .arg(english.toString(qulonglong(TimingMarks.Marks().size())),
                             english.toString(qulonglong(outside)),
                             outside == 1 ? QStringLiteral("lies") : QStringLiteral("lie"),
                             outside == 1 ? QStringLiteral("is") : QStringLiteral("are")),
                    QMessageBox::Ok, this);
    box.setInformativeText(QString::fromUtf8(scene::FrameRule.data(), qsizetype(scene::FrameRule.size())));
    box.exec();
}

void TMainForm::NextTimingMark1Click() { ShowChange(Session.NextTimingMark()); }

void TMainForm::PreviousTimingMark1Click() { ShowChange(Session.PreviousTimingMark()); }

void TMainForm::PulseAtTimingMarks1Click() {
    if (TimingMarks.Frames().empty())
        return;
    // Stores the visible second's spots before the pulse works on the scene; this happens even if
    // the dialog is then cancelled.
    PopulateBuffer();
    const scene::SecondSpan selected = Selection();
    // A single selected second counts as no selection. Seconds 5 to 8 are offered as they are, but
    // 5 alone offers 1 to the last second.
    const scene::SecondSpan seconds = selected.Count() > 1 ? selected : scene::SecondSpan{1, scene::LastSecond};
    const auto settings = PulseDialog::Ask(this, seconds.first, seconds.last);
    if (!settings)
        return;
    // Empty when the chosen seconds hold no mark. The check at the top only ensures a mark
    // somewhere in the scene, and the dialog's range may miss it.
    if (const auto pulsed = Session.Pulse(*settings)) {
        ShowChange(*pulsed);
        return;
    }
    QMessageBox box(QMessageBox::Information, ApplicationTitle(),
                    QString::fromStdString(scene::NoMarksText(settings->firstSecond, settings->lastSecond)),
                    QMessageBox::Ok, this);
    box.exec();
}

void TMainForm::ShiftTimingMarks1Click() {
    // Marks outside the scene count here, unlike for the pulse: a shift can bring them in.
    if (TimingMarks.Marks().empty())
        return;
    // An answer of 0 would move nothing and is treated as no answer.
    if (const int frames = SecondDialog::Ask(this, ShiftQuestion()))
        ShowChange(Session.ShiftTimingMarks(frames));
}

// Clearing is replacing with an empty list, so the menu, ruler and overview are refreshed the same
// way.
void TMainForm::ClearTimingMarks1Click() { UseTimingMarks({}); }

void TMainForm::UseTimingMarks(std::vector<scene::TimingMark> marks) {
    ShowChange(Session.UseTimingMarks(std::move(marks)));
}

void TMainForm::ShowTimingMarks() {
    // Two tests, because marks may all lie outside the scene: then moving and pulsing are
    // disabled, while shifting, clearing and exporting stay enabled. The handlers check the same
    // conditions.
    const bool anyInSeconds = !TimingMarks.Frames().empty();
    for (QAction *item : {NextTimingMark1, PreviousTimingMark1, PulseAtTimingMarks1})
        item->setEnabled(anyInSeconds);
    for (QAction *item : {ShiftTimingMarks1, ClearTimingMarks1, ExportTimingMarks1})
        item->setEnabled(!TimingMarks.Marks().empty());
    OverviewPanel->ShowTimingMarks(TimingMarks.Seconds());
    TimePanel->ShowTimingMarks(TimingMarks, CurrentSecond);
}
