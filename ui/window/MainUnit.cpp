/*
 * Builds the editor's main window, lays it out and keeps it in step with the session. The
 * constructor makes the controls that need no spot size; the first showing runs FormShow, which
 * makes the spots and the grid and places the controls from the row heights. After that, handlers
 * call the session and hand the change it returns to ShowChange, which refreshes the parts the
 * change names. A song adds one row and moves the controls below it. Until FormShow has run there
 * is no grid, so changes of second, spots or selection cannot be shown.
 */
#include "MainUnit.h"

#include "ui/dialogs/FileDialogs.h"
#include "ui/support/Controls.h"
#include "ui/support/EventLoopWait.h"
#include "ui/support/SongReading.h"
#include "ui/support/WindowLook.h"
#include "ui/view/FocusRegions.h"
#include "ui/view/MusicRow.h"
#include "ui/view/OverviewStrip.h"
#include "ui/view/PointerRouting.h"
#include "ui/view/RulerPanel.h"
#include "ui/view/SpotGrid.h"
#include "ui/view/SpotPanel.h"
#include "ui/view/StepKeys.h"
#include "ui/widgets/BevelPanel.h"
#include "ui/widgets/ClickableLabel.h"
#include "ui/widgets/ScrollBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// The ruler above is 23 pixels high, which leaves two pixels before the first row.
constexpr int RowTop = 25;
constexpr int RowGap = 3;
// Left edge and width end at 121 in the 129 pixel wide panel, so right-aligned text stops eight
// pixels short of its edge.
constexpr int LabelLeft = 71;
constexpr int LabelWidth = 50;
constexpr int LabelHeight = 13;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int StatusBarHeight = 19;
constexpr int StatusPanelWidth = 250;
// The overview fills the sky blue below the buttons without touching them.
constexpr int OverviewGap = 8;
constexpr int OverviewBottomMargin = 6;

int RoundHalfToEven(double value) { return static_cast<int>(std::lrint(value)); }

// Row 3, slot 7 gives "Out3TimeSpot7", the name FindComponent takes; both numbers count from 1.
QString SpotName(int row, int slot) { return QStringLiteral("Out%1TimeSpot%2").arg(row).arg(slot); }

} // namespace

// Sizes and places that depend on the spots are left for FormShow, so many controls start at zero
// or on top of each other.
TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    // Stands until FormShow puts the built-in version in the title.
    setWindowTitle(QStringLiteral("Kelvra Scene Editor v0.1a"));
    setFont(look::WindowFont());

    auto *statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("StatusBar1"));
    statusBar->setSizeGripEnabled(false);
    statusBar->setFixedHeight(StatusBarHeight);
    StatusBar1Panel = new QLabel(statusBar);
    StatusBar1Panel->setObjectName(QStringLiteral("StatusBar1Panel"));
    StatusBar1Panel->setFixedWidth(StatusPanelWidth);
    StatusBar1Panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusBar->setAccessibleName(QStringLiteral("Status bar"));
    statusBar->addWidget(StatusBar1Panel);
    // Writes into StatusBar1Panel, so it comes after the label is made.
    ShowStatusText();
    setStatusBar(statusBar);

    auto *client = new QWidget(this);
    auto *layout = new QHBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(client);
    client->setAccessibleName(QStringLiteral("Scene editor"));

    const QColor buttonFace = palette().color(QPalette::Button);
    Panel9 = new BevelPanel(client, BevelPanel::Bevel::Lowered);
    Panel9->setObjectName(QStringLiteral("Panel9"));
    Panel9->setFixedWidth(129);
    Panel9->setAccessibleName(QStringLiteral("Outputs"));
    layout->addWidget(Panel9);
    for (int row = 1; row <= scene::OutputCount; ++row) {
        auto *label = new QLabel(QStringLiteral("Output %1").arg(row), Panel9);
        label->setObjectName(QStringLiteral("OutLabel%1").arg(row));
        // The top is provisional; FormShow sets it once the rows have their places.
        label->setGeometry(LabelLeft, 0, LabelWidth, LabelHeight);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        controls::SetBold(label, true);
        if (scene::IsLevelOutput(row))
            controls::SetTextColour(label, look::Maroon);
        // Outputs count from 1, the arrays from 0.
        OutLabel[row - 1] = label;
    }

    ScrollBox1 = new ScrollBox(client, look::SkyBlue);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // The scroll box's inner layers are one place to a screen reader.
    for (QWidget *view :
         {static_cast<QWidget *>(ScrollBox1), ScrollBox1->viewport(), static_cast<QWidget *>(ScrollBox1->Contents())})
        view->setAccessibleName(QStringLiteral("Second view"));
    layout->addWidget(ScrollBox1, 1);
    QWidget *secondView = ScrollBox1->Contents();
    // The signal carries the bar's new position, not the distance moved, and FollowScrolledRows
    // relies on that.
    connect(ScrollBox1->verticalScrollBar(), &QScrollBar::valueChanged, this, &TMainForm::FollowScrolledRows);

    TimePanel = new RulerPanel(secondView);
    TimePanel->setObjectName(QStringLiteral("TimePanel"));
    TimePanel->SetColor(look::White);
    TimePanel->setAccessibleName(QStringLiteral("Time ruler"));
    TimePanel->setGeometry(0, 0, 0, 23);

    for (int row = 1; row <= scene::OutputCount; ++row) {
        auto *panel = new BevelPanel(secondView, BevelPanel::Bevel::Lowered);
        panel->setObjectName(QStringLiteral("Out%1Panel").arg(row));
        SpotGrid::HoldsSpotsOf(panel);
        panel->setAccessibleName(QStringLiteral("Output %1 row").arg(row));
        panel->SetColor(buttonFace);
        // All rows start at the same place; FormShow spreads them after SetupOutPanel has given
        // them a height.
        panel->move(0, RowTop);
        OutPanel[row - 1] = panel;
    }

    SecondLabel = new QLabel(QStringLiteral("SECOND"), secondView);
    SecondLabel->setObjectName(QStringLiteral("SecondLabel"));
    SecondLabel->resize(45, 13);
    FrameLabel = new QLabel(QStringLiteral("00001"), secondView);
    FrameLabel->setObjectName(QStringLiteral("FrameLabel"));
    FrameLabel->setFont(look::WithPixelSize(font(), 16, true));
    FrameLabel->resize(51, 20);

    PrevButton = new QPushButton(QStringLiteral("<< &Previous"), secondView);
    PrevButton->setObjectName(QStringLiteral("PrevButton"));
    NextButton = new QPushButton(QStringLiteral("&Next >>"), secondView);
    NextButton->setObjectName(QStringLiteral("NextButton"));
    for (auto *button : {PrevButton, NextButton}) {
        button->resize(ButtonWidth, ButtonHeight);
        button->setAutoDefault(true); // Enter presses the focused button
        button->setFocusPolicy(Qt::StrongFocus);
    }
    connect(PrevButton, &QPushButton::clicked, this, &TMainForm::PrevButtonClick);
    connect(NextButton, &QPushButton::clicked, this, &TMainForm::NextButtonClick);
    new StepKeys(this, PrevButton, NextButton);
    setTabOrder(PrevButton, NextButton);
    // The window is not visible yet; Qt remembers the choice and gives the button the focus when
    // the window becomes active.
    PrevButton->setFocus();

    OverviewPanel = new OverviewStrip(secondView);
    OverviewPanel->setObjectName(QStringLiteral("OverviewPanel"));
    connect(OverviewPanel, &OverviewStrip::SecondChosen, this, &TMainForm::GoToSecond);
    connect(OverviewPanel, &OverviewStrip::SelectionStretched, this, &TMainForm::StretchSelectionTo);

    BuildMenus();
    // The handlers are told apart by their place in the list: next, previous, first second, end of
    // scene, then the four that stretch the selection. Changing the order changes which key does
    // what.
    AddNavigationKeys(this, {[this] { NextButtonClick(); }, [this] { PrevButtonClick(); }, [this] { GoToSecond(1); },
                             [this] { ShowChange(Session.GoToEndOfScene()); },
                             [this] { ShowChange(Session.StretchSelectionBy(1)); },
                             [this] { ShowChange(Session.StretchSelectionBy(-1)); }, [this] { StretchSelectionTo(1); },
                             [this] { ShowChange(Session.StretchSelectionToEndOfScene()); }});
    new PointerRouting(this, [this](QPoint globalPosition) { SpotPopup(globalPosition); });
    SongReader = new SongReading(this);
    OpenDialog1 = std::make_unique<RememberingFileDialog>(this, QStringLiteral("OpenDialog1"), QFileDialog::AcceptOpen,
                                                          QStringLiteral("kvr"));
    SaveDialog1 = std::make_unique<RememberingFileDialog>(this, QStringLiteral("SaveDialog1"), QFileDialog::AcceptSave,
                                                          QString());
}

// Defined here, where FileDialogs.h is included, because unique_ptr needs the complete dialog type
// to delete it. The two dialogs go with the members, before the base class deletes the window's
// remaining children, so neither is deleted twice.
TMainForm::~TMainForm() = default;

// Gives null for a name that was not registered. The ruler's ticks and labels and the spots are
// registered; the buttons and panels are not.
QWidget *TMainForm::FindComponent(const QString &name) const { return components_.value(name); }

// A name used twice would leave the later control in the table.
void TMainForm::Register(QWidget *control, const QString &name) {
    control->setObjectName(name);
    components_.insert(name, control);
}

// FormShow runs as the window is first shown, just before it becomes
// visible: the controls it makes then appear together with the window
// instead of being shown one by one.
void TMainForm::setVisible(bool visible) {
    // The flag is set before FormShow, so a nested call cannot build the controls again. Centring
    // comes after it, because FormShow decides the window's size.
    if (visible && !shown_) {
        shown_ = true;
        FormShow();
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen()->availableGeometry()));
        QMainWindow::setVisible(visible);
        return;
    }
    QMainWindow::setVisible(visible);
}

// The order matters: spots before the rows are stacked, rows before the grid and the labels, and
// labels before the controls placed below them.
void TMainForm::FormShow() {
    Version = QStringLiteral(SCENE_EDITOR_VERSION);
    setWindowTitle(QStringLiteral("Kelvra Scene Editor v") + Version);
    CurrentFileName = QString();
    SpotWidth = 24;
    SpotHeight = 24;
    CurrentSecond = 1;
    SelectionAnchor = 1;
    ShowSecondNumber();
    NameEditItems();
    // Each slot takes 25 pixels, a 24 pixel spot and one of gap, the same pitch SetupOutPanel
    // uses, so ticks and spots line up.
    TimePanel->resize((SpotWidth + 1) * scene::SlotsPerSecond, TimePanel->height());

    TimePanel->MakeSlots(SpotWidth);
    for (int slot = 1; slot <= scene::SlotsPerSecond; ++slot) {
        Register(TimePanel->Tick(slot), TimePanel->Tick(slot)->objectName());
        ClickableLabel *label = TimePanel->SlotLabels()[slot - 1];
        Register(label, label->objectName());
        connect(label, &ClickableLabel::Clicked, this, &TMainForm::TimeLabelClick);
    }

    for (int row = 1; row <= scene::OutputCount; ++row)
        SetupOutPanel(OutPanel[row - 1], row);

    // Each row is placed from the one above: at 26 pixels high with a gap of 3, the tops are 25,
    // 54, 83 and so on.
    for (int row = 2; row <= scene::OutputCount; ++row) {
        const BevelPanel *above = OutPanel[row - 2];
        OutPanel[row - 1]->move(0, above->y() + above->height() + RowGap);
    }
    SpotGrid::RowLabels rowLabels;
    std::copy(std::begin(OutLabel), std::end(OutLabel), rowLabels.begin());
    // Needs the filled spots_ and the placed rows. From here on grid_ is not null, which is how
    // ShowSong knows that the rows are ready.
    grid_ = new SpotGrid(ScrollBox1->Contents(), spots_, TimePanel->SlotLabels(), rowLabels);
    ConnectGridKeys();
    new FocusRegions(this, {PrevButton, NextButton, grid_, TimePanel, OverviewPanel}, ScrollBox1);
    for (int row = 1; row <= scene::OutputCount; ++row) {
        QLabel *label = OutLabel[row - 1];
        label->move(label->x(), OutputLabelTop(row));
    }

    const QLabel *lastLabel = OutLabel[scene::OutputCount - 1];
    // Heights are settled first, from the last output label downwards; each line uses a place set
    // by the one before.
    SecondLabel->move(SecondLabel->x(), lastLabel->y() + lastLabel->height() + 15);
    FrameLabel->move(FrameLabel->x(), SecondLabel->y() - 5);
    NextButton->move(NextButton->x(), FrameLabel->y() + FrameLabel->height() + 3);
    PrevButton->move(PrevButton->x(), NextButton->y());

    const BevelPanel *lastRow = OutPanel[scene::OutputCount - 1];
    // Now the horizontal places, from the right edge inwards: Next ends five pixels before the
    // row's end, and Previous two pixels before Next.
    NextButton->move(lastRow->width() - NextButton->width() - 5, NextButton->y());
    PrevButton->move(NextButton->x() - PrevButton->width() - 2, PrevButton->y());
    FrameLabel->move(TimePanel->width() - FrameLabel->width() - 5, FrameLabel->y());
    SecondLabel->move(FrameLabel->x() - SecondLabel->width() - 4, SecondLabel->y());

    resize(Panel9->width() + lastRow->width() + 10, lastRow->height() + lastRow->y() + StatusBarHeight + 150);
    // The scroll box's size at the window's own size is what its controls
    // need: the overview fills the sky blue below the buttons then, and
    // keeps that height in a larger window.
    const QSize needed(width() - Panel9->width(), height() - MenuBarHeight() - StatusBarHeight);
    const int overviewTop = NextButton->y() + NextButton->height() + OverviewGap;
    // The strip ends six pixels above the bottom of the needed size.
    OverviewPanel->setGeometry(0, overviewTop, TimePanel->width(),
                               needed.height() - OverviewBottomMargin - overviewTop);
    ScrollBox1->SetNeededSize(needed);
    // MoveControlsBelowRows compares with this to tell whether the user has resized the window.
    ownSize_ = size();
    // A song opened before the window was shown shows now, below the rows.
    ShowSong();
}

// The top in the scroll box's unscrolled coordinates; callers subtract the scroll position. For a
// label 13 high in the first row, 12 - 6.5 = 5.5 rounds to 6, and with the row's top of 25 gives
// 31.
int TMainForm::OutputLabelTop(int row) const {
    return RoundHalfToEven(SpotHeight / 2.0 - OutLabel[row - 1]->height() / 2.0) + OutPanel[row - 1]->y();
}

int TMainForm::MusicLabelTop() const {
    return RoundHalfToEven(SpotHeight / 2.0 - musicLabel_->height() / 2.0) + musicRow_->y();
}

// Brings the window in line with whether a song is open, and may be called again without harm: the
// row is made only if missing and removed only if present. A song that replaces another keeps the
// row and just refills it.
void TMainForm::ShowSong() {
    const bool open = Music.Current() != nullptr;
    for (QAction *item : {CloseSong1, DetectBeats1, DetectOnsets1, LevelsFromSong1})
        item->setEnabled(open);
    if (!grid_)
        return; // FormShow shows it, once the rows are placed
    // The distance from one row to the next, 24 + 2 + 3 = 29 pixels: what the controls below move
    // by.
    const int pitch = SpotHeight + 2 + RowGap;
    if (open && !musicRow_) {
        musicLabel_ = new QLabel(QStringLiteral("Music"), Panel9);
        musicLabel_->setObjectName(QStringLiteral("MusicLabel"));
        musicLabel_->setGeometry(LabelLeft, 0, LabelWidth, LabelHeight);
        musicLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        controls::SetBold(musicLabel_, true);
        musicRow_ = new MusicRow(ScrollBox1->Contents(), Music, SpotWidth, TimePanel->SlotLabels(), musicLabel_);
        const BevelPanel *lastRow = OutPanel[scene::OutputCount - 1];
        musicRow_->move(0, lastRow->y() + lastRow->height() + RowGap);
        // The view may be scrolled when a song is opened, and the label stands outside the scroll
        // box.
        musicLabel_->move(musicLabel_->x(), MusicLabelTop() - ScrollBox1->verticalScrollBar()->value());
        // Qt does not show a child added to a parent that is already visible.
        musicRow_->show();
        musicLabel_->show();
        MoveControlsBelowRows(pitch);
    } else if (!open && musicRow_) {
        // Made anew for the next song, so that without one the window is
        // what it was before, to the pixel and to a screen reader.
        delete musicRow_;
        // The row was given a pointer to the label, so the row goes first.
        delete musicLabel_;
        // Cleared before the controls move: a change of size can move the scroll bar, and
        // FollowScrolledRows then tests musicRow_ before it touches the label.
        musicRow_ = nullptr;
        musicLabel_ = nullptr;
        MoveControlsBelowRows(-pitch);
    }
    if (musicRow_) {
        musicRow_->ShowSong();
        musicRow_->ShowSecond(CurrentSecond);
    }
    OverviewPanel->ShowSong(Music.LoudestOfSeconds());
}

// A positive distance makes room for the music row, a negative one takes it back.
void TMainForm::MoveControlsBelowRows(int by) {
    for (QWidget *control :
         std::initializer_list<QWidget *>{SecondLabel, FrameLabel, PrevButton, NextButton, OverviewPanel})
        control->move(control->x(), control->y() + by);
    // A window the user sized, or maximised, keeps its size; the scroll box
    // takes the difference. The window grows before the controls need more,
    // and the controls need less before it shrinks, so that no scroll bar
    // comes and goes between.
    const bool atOwnSize = size() == ownSize_ && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    // Updated even if the window was resized by the user, so that it stays the size that fits the
    // present rows; the comparison above had to be made with the old value.
    ownSize_ += QSize(0, by);
    if (atOwnSize && by > 0)
        resize(ownSize_);
    ScrollBox1->SetNeededSize(ScrollBox1->Contents()->minimumSize() + QSize(0, by));
    if (atOwnSize && by < 0)
        resize(ownSize_);
}

// The output labels stand outside the scroll box; they follow its rows.
void TMainForm::FollowScrolledRows(int scrolledBy) {
    // Each place is worked out anew from the row, not from where the label is now, so repeated
    // signals do not add up: a label at 31 scrolled by 10 goes to 21.
    for (int row = 1; row <= scene::OutputCount; ++row)
        OutLabel[row - 1]->move(OutLabel[row - 1]->x(), OutputLabelTop(row) - scrolledBy);
    // The music label exists exactly while the row does, so one test covers both.
    if (musicRow_)
        musicLabel_->move(musicLabel_->x(), MusicLabelTop() - scrolledBy);
}

// The height the window's layout gives the menu bar at the window's width.
int TMainForm::MenuBarHeight() const {
    // A negative answer means that the height does not depend on the width; the size hint is taken
    // then.
    const int height = menuBar()->heightForWidth(width());
    return height >= 0 ? height : menuBar()->sizeHint().height();
}

// Spots stand at 1, 26, 51 and so on, one pixel below the panel's top; the two extra pixels of
// height leave one above and one below them.
void TMainForm::SetupOutPanel(BevelPanel *rowPanel, int row) {
    rowPanel->resize((SpotWidth + 1) * scene::SlotsPerSecond, SpotHeight + 2);
    int x = 1;
    for (int slot = 1; slot <= scene::SlotsPerSecond; ++slot) {
        auto *spot = new SpotPanel(rowPanel, Session, row, slot);
        spots_[row - 1][slot - 1] = spot;
        Register(spot, SpotName(row, slot));
        spot->setGeometry(x, 1, SpotWidth, SpotHeight);
        connect(spot, &SpotPanel::Clicked, this, &TMainForm::SpotClick);
        connect(spot, &SpotPanel::MouseMoved, this, &TMainForm::SpotMove);
        x += SpotWidth + 1;
    }
}

void TMainForm::PopulateFrames() {
    Session.ShowVisibleSecond();
    ShowVisibleSecond();
}

// Commands that open a dialog or read the clipboard call this first, so that edits in the visible
// second are stored whatever follows.
void TMainForm::PopulateBuffer() { Session.StoreVisibleSecond(); }

// Where the result of a session command reaches the screen. Each part of the change is tested on
// its own, so one command can refresh several places, and a part not set costs nothing.
void TMainForm::ShowChange(const scene::SessionChange &change) {
    if (change.selection) {
        ShowSecondNumber();
        NameEditItems();
    }
    // A reloaded second repaints every spot and the overview, so single rows need showing only
    // without one.
    if (change.secondReloaded)
        ShowVisibleSecond();
    else if (change.spotRows.any()) {
        grid_->ShowSpots(change);
        OverviewPanel->SecondEdited(CurrentSecond, Session.StoredSpots());
    }
    if (change.selection)
        grid_->ShowSecond(CurrentSecond);
    if (change.file)
        ShowStatusText();
    if (change.history)
        ShowHistory();
    if (change.marks)
        ShowTimingMarks();
    if (change.song)
        ShowSong();
}

// Repaints from the current state without changing the session; the grid is told that every spot
// changed, as no list of rows applies to another second.
void TMainForm::ShowVisibleSecond() {
    // First, before any row waits to be painted: a whole new overview is
    // painted at once.
    OverviewPanel->Show(Buffer, CurrentSecond, Selection());
    TimePanel->ShowEndOfScene(Buffer, CurrentSecond);
    grid_->ShowSpots(scene::SessionChange::EverySpot());
    TimePanel->ShowTimingMarks(TimingMarks, CurrentSecond);
    if (musicRow_)
        musicRow_->ShowSecond(CurrentSecond);
}

// One handler serves every slot label; the ruler finds the slot from the label that sent the
// click.
void TMainForm::TimeLabelClick(QObject *sender) { ShowChange(Session.MarkEndOfScene(TimePanel->SlotOf(sender))); }

void TMainForm::Delay(int milliseconds) { WaitInEventLoop(milliseconds); }
