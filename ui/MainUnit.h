#pragma once

#include "EditSteps.h"
#include "FrameBuffer.h"
#include "MarkIndex.h"
#include "SceneHistory.h"
#include "SecondClipboard.h"

#include <QHash>
#include <QMainWindow>

#include <QPoint>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class BevelPanel;
class ClickableLabel;
class QLabel;
class QMenu;
class QAction;
class OverviewStrip;
class QPushButton;
class RememberingFileDialog;
class RulerPanel;
class ScrollBox;
class SpotGrid;
class SpotPanel;

namespace scene {
class SceneFileError;
}

// The editor's only window: the scene buffer, the grid that shows one second
// of it, and every command. The spots are the working copy of the visible
// second; PopulateBuffer and PopulateFrames move it to and from the buffer.
class TMainForm final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY(TMainForm)
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // The window's state, shared by all handlers.
    scene::FrameBuffer Buffer;
    int CurrentSecond = 0;
    // Where the selection of seconds was begun: the Edit commands act on the
    // seconds from it to the visible one. Every move without Shift sets it
    // to the second moved to.
    int SelectionAnchor = 0;
    int SpotWidth = 0;
    int SpotHeight = 0;
    QString CurrentFileName;
    QString Version;

    QLabel *StatusBar1Panel;
    BevelPanel *Panel9;
    QLabel *OutLabel[scene::OutputCount];
    ScrollBox *ScrollBox1;
    RulerPanel *TimePanel;
    BevelPanel *OutPanel[scene::OutputCount];
    QLabel *SecondLabel;
    QLabel *FrameLabel;
    QPushButton *PrevButton;
    QPushButton *NextButton;
    OverviewStrip *OverviewPanel;
    QAction *Undo1;
    QAction *Redo1;
    QAction *CutSecond1;
    QAction *CopySecond1;
    QAction *PasteSecond1;
    QAction *PasteRepeatedly1;
    QAction *ClearSecond1;
    QAction *InsertSecond1;
    QAction *DeleteSecond1;
    QAction *NextTimingMark1;
    QAction *PreviousTimingMark1;
    QAction *PulseAtTimingMarks1;
    QAction *ShiftTimingMarks1;
    QAction *ClearTimingMarks1;
    QMenu *PopupMenu1;
    QAction *SelectAllItem;
    QAction *DeselectAllItem;
    std::unique_ptr<RememberingFileDialog> OpenDialog1;
    std::unique_ptr<RememberingFileDialog> SaveDialog1;

    // Controls made at run time are found again by name through this index.
    QWidget *FindComponent(const QString &name) const;

    void SetupOutPanel(BevelPanel *rowPanel, int row);
    void PopulateFrames();
    void PopulateBuffer();
    scene::SecondSpan Selection() const;
    void Delay(int milliseconds);

    void NextButtonClick();
    void PrevButtonClick();
    // Stores the visible second and shows another, the selection stretched
    // from its anchor to it.
    void StretchSelectionTo(int second);
    void TimeLabelClick(QObject *sender);
    void SpotClick(QObject *sender);
    void SpotMove(QObject *sender, Qt::MouseButtons buttons);
    void urnoutputONforentiresecond1Click();
    void DeselectAll1Click();
    void Load1Click();
    void Save1Click();
    void SaveAs1Click();
    void N2Click();
    void Exit1Click();
    void About1Click();
    void Undo1Click();
    void Redo1Click();
    void GoToSecond1Click();
    void SelectSeconds1Click();
    void CutSecond1Click();
    void CopySecond1Click();
    void PasteSecond1Click();
    void PasteRepeatedly1Click();
    void ClearSecond1Click();
    void InsertSecond1Click();
    void DeleteSecond1Click();
    void Fade1Click();
    void ImportTimingMarks1Click();
    void NextTimingMark1Click();
    void PreviousTimingMark1Click();
    void PulseAtTimingMarks1Click();
    void ShiftTimingMarks1Click();
    void ClearTimingMarks1Click();
    // What each Edit command does once its dialog, if any, has been answered:
    // stores the visible second, changes the scene, records that as one step
    // and shows the result with the selection it leaves, by default the
    // selection as it was.
    void EditScene(const std::string &stepName, const std::function<void(scene::FrameBuffer &)> &edit,
                   std::optional<scene::SelectedSeconds> selectionAfter = {});

    // Every change of the scene, for Undo and Redo. Its steps are changes
    // of the scene as it would be with the visible second stored; the buffer
    // itself still takes the spots only when the second is stored.
    scene::SceneHistory History;

    // Where Copy puts the selected seconds and the paste commands find them;
    // tests give the window a clipboard of their own.
    SecondClipboard Clipboard = SystemClipboard();

    // Timing marks imported from an audio editor's labels, in the file's
    // order, and indexed. They belong to the music: no step of the history,
    // never saved.
    scene::MarkIndex TimingMarks;
    // Replaces the marks in use and shows them.
    void UseTimingMarks(std::vector<scene::TimingMark> marks);

    // The wait after each move with the left button held; tests shorten it.
    int SpotMoveWait = 1000;

    void setVisible(bool visible) override;

private:
    void FormShow();
    // After the marks changed: the menu, the overview and the ruler.
    void TimingMarksChanged();
    void ShowTimingMarksOfSecond();
    int MenuBarHeight() const;
    int OutputLabelTop(int row) const;
    void FollowScrolledRows(int scrolledBy);
    void BuildMenus();
    void Register(QWidget *control, const QString &name);
    // Shows the visible second with the selection from the anchor to it.
    void ShowSeconds(scene::SelectedSeconds selection);
    // Shows the visible second alone selected.
    void ShowSecond();
    // The second display, and what screen readers hear of it.
    void ShowSecondNumber();
    // The Edit items name the seconds they act on.
    void NameEditItems();
    SpotPanel *SpotAt(QPoint globalPosition) const;
    void SpotPopup(QPoint globalPosition);
    // What the grid's keys ask for that a click or a move of the mouse does.
    void ConnectGridKeys();
    void SetRow(bool selected);
    // The frames of the visible second as its spots would store them.
    EditSteps::SecondFrames StoredSpots() const;
    void GoToSecond(int second);
    // Stores the visible second and records what the edit of its spots changed.
    void RecordSecondEdit(const char *stepName);
    // Records a change of the whole scene made since before was taken.
    void RecordSceneChange(std::string_view stepName, const scene::FrameBuffer &before, int second,
                           std::optional<scene::FileState> fileBefore = {},
                           std::optional<scene::SelectedSeconds> selectionBefore = {},
                           std::optional<scene::SelectedSeconds> selectionAfter = {});
    void ShowStep(const scene::StepOutcome &outcome);
    // The seconds on the clipboard; tells the user when there are none.
    std::optional<scene::SecondsBlock> SecondsOnClipboard();
    scene::FileState CurrentFile() const;
    void ShowFileError(const scene::SceneFileError &error);
    // Writes the scene to path; on failure tells the user and returns false.
    bool WriteBufferTo(const QString &path);
    void SetStatusText(const QString &text);

    // Every control made at run time by name, and the grid and ruler by
    // place, so that showing or storing a second never searches for a control.
    QHash<QString, QWidget *> components_;
    std::array<std::array<SpotPanel *, scene::SlotsPerSecond>, scene::OutputCount> spots_{};
    std::array<ClickableLabel *, scene::SlotsPerSecond> timeLabels_{};
    std::array<BevelPanel *, scene::SlotsPerSecond> timeMarks_{};
    // The dialog to import timing marks, made at its first use.
    std::unique_ptr<RememberingFileDialog> labelDialog_;
    bool shown_ = false;
    SpotGrid *grid_ = nullptr;
    scene::SecondSpan editItemsNamedFor_{0, -1}; // none yet
    bool waitingAfterMove_ = false;
    QPoint popupPoint_;
    EditSteps editSteps_{History};
    // The scene before a change of many seconds, for its step. One block
    // serves every change: a fresh one would cost a page fault for every
    // 4 KiB of it, more than the copy itself.
    scene::FrameBuffer sceneBefore_;
};
