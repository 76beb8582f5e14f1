#pragma once

#include "music/SongSession.h"
#include "scene/EditSession.h"
#include "ui/support/SecondClipboard.h"
#include "ui/window/SessionFileName.h"

#include <QHash>
#include <QMainWindow>

#include <QPoint>
#include <QSize>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BevelPanel;
class MusicRow;
class QLabel;
class QMenu;
class QAction;
class OverviewStrip;
class QPushButton;
class RememberingFileDialog;
class RulerPanel;
class ScrollBox;
class SongReading;
class SpotGrid;
class SpotPanel;

namespace scene {
class SceneFileError;
}

// The editor's only window: a view of the editing session, the grid that
// shows one second of its scene, and every command, each a short handler
// that asks the session and shows what it changed. PopulateBuffer and
// PopulateFrames store the spots' working copy and show it again.
class TMainForm final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY(TMainForm)
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // The scene being edited and every edit of it.
    scene::EditSession Session;
    // The window's state under the names its handlers know, held by the session.
    scene::FrameBuffer &Buffer = Session.Scene();
    int &CurrentSecond = Session.VisibleSecond();
    // Where the selection of seconds was begun: the Edit commands act on the
    // seconds from it to the visible one.
    int &SelectionAnchor = Session.SelectionAnchor();
    int SpotWidth = 0;
    int SpotHeight = 0;
    SessionFileName CurrentFileName{Session};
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
    QAction *CloseSong1;
    QAction *DetectBeats1;
    QAction *DetectOnsets1;
    QAction *LevelsFromSong1;
    QAction *ExportTimingMarks1;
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
    void OpenSong1Click();
    void CloseSong1Click();
    void DetectBeats1Click();
    void DetectOnsets1Click();
    void LevelsFromSong1Click();
    void ExportTimingMarks1Click();

    // The song open beside the scene, and what the scene takes from it.
    music::SongSession Music{Session};
    // Reads the song that Open Song chose; tests slow it or shorten its wait.
    SongReading *SongReader;
    // Open Song without its file dialog: reads the song at path and, unless
    // the read failed or was cancelled, makes it the open song.
    void OpenSongFile(const QString &path);
    // Every change of the scene, for Undo and Redo.
    scene::SceneHistory &History = Session.History();

    // Shows what a command of the session changed, and nothing else.
    void ShowChange(const scene::SessionChange &change);

    // Where Copy puts the selected seconds and the paste commands find them;
    // tests give the window a clipboard of their own.
    SecondClipboard Clipboard = SystemClipboard();

    // The timing marks of the music, held by the session.
    const scene::MarkIndex &TimingMarks = Session.TimingMarks();
    // Replaces the marks in use and shows them.
    void UseTimingMarks(std::vector<scene::TimingMark> marks);

    // The wait after each move with the left button held; tests shorten it.
    int SpotMoveWait = 1000;

    void setVisible(bool visible) override;

private:
    void FormShow();
    // After the marks changed: the menu, the overview and the ruler.
    void ShowTimingMarks();
    // After the song changed: the menu, the Music row and the overview.
    void ShowSong();
    // Beats or onsets found in the song become the marks in use, once the
    // user agrees to replace those in use; the messages tell what was found.
    void UseFoundMarks(std::vector<scene::TimingMark> marks, const QString &noneFound, const QString &found);
    // The controls below the rows move down by, and a window at its own
    // size grows by as much.
    void MoveControlsBelowRows(int by);
    int MenuBarHeight() const;
    int OutputLabelTop(int row) const;
    int MusicLabelTop() const;
    void FollowScrolledRows(int scrolledBy);
    void BuildMenus();
    void Register(QWidget *control, const QString &name);
    // The visible second's spots, ruler and overview, as the session holds them.
    void ShowVisibleSecond();
    // The second display, and what screen readers hear of it.
    void ShowSecondNumber();
    // The Edit items name the seconds they act on.
    void NameEditItems();
    SpotPanel *SpotAt(QPoint globalPosition) const;
    void SpotPopup(QPoint globalPosition);
    // What the grid's keys ask for that a click or a move of the mouse does.
    void ConnectGridKeys();
    void SetRow(bool selected);
    void GoToSecond(int second);
    // The seconds on the clipboard; tells the user when there are none.
    std::optional<scene::SecondsBlock> SecondsOnClipboard();
    void ShowFileError(const scene::SceneFileError &error);
    // Runs a file command of the session and shows its change, or tells
    // the user why the file could not be read or written.
    void RunFileCommand(const std::function<scene::SessionChange()> &command);
    void ShowStatusText();
    // Undo and Redo as the history stands: enabled when there is a step, and
    // named after it ("&Undo Click"), or plain ("&Undo") when there is none.
    void ShowHistory();

    // Every control made at run time by name, and the spots by place, so
    // that showing a second never searches for a control.
    QHash<QString, QWidget *> components_;
    std::array<std::array<SpotPanel *, scene::SlotsPerSecond>, scene::OutputCount> spots_{};
    // The dialogs to import timing marks, open a song and export marks,
    // each made at its first use.
    std::unique_ptr<RememberingFileDialog> labelDialog_;
    std::unique_ptr<RememberingFileDialog> songDialog_;
    std::unique_ptr<RememberingFileDialog> exportDialog_;
    // The Music row and its label, while a song is open.
    MusicRow *musicRow_ = nullptr;
    QLabel *musicLabel_ = nullptr;
    // The size FormShow gives the window, and the Music row adds to.
    QSize ownSize_;
    bool shown_ = false;
    SpotGrid *grid_ = nullptr;
    scene::SecondSpan editItemsNamedFor_{0, -1}; // none yet
    bool waitingAfterMove_ = false;
    QPoint popupPoint_;
};
