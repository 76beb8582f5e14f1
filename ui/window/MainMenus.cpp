// The window's menu bar and the spots' pop-up menu: each item named as the
// window's handlers know it, with its caption, shortcut and handler.
#include "ui/window/MainUnit.h"

#include "ui/support/MenuItemAccess.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

// The constructor calls this once. Actions whose caption or enabled state changes later are kept
// in members, which NameEditItems, ShowHistory and ShowSong use without a null check, so none of
// those may run before their items are made here.
void TMainForm::BuildMenus() {
    LetMenuItemActionsReturnFirst();
    auto *menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("MainMenu1"));
    menuBar->setAccessibleName(QStringLiteral("Menu bar"));
    setMenuBar(menuBar);
    // The action belongs to its menu, so a caller may drop the result or use it just to set a
    // shortcut. The object name is the one the item is looked up by, not its caption, so rewording
    // a caption leaves it alone.
    const auto addItem = [this](QMenu *menu, const char *name, const QString &caption, void (TMainForm::*handler)()) {
        QAction *item = menu->addAction(caption);
        item->setObjectName(QString::fromLatin1(name));
        // The signal carries a checked flag; Qt drops it for a handler without parameters.
        connect(item, &QAction::triggered, this, handler);
        return item;
    };

    QMenu *file = menuBar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    addItem(file, "Load1", QStringLiteral("&Load..."), &TMainForm::Load1Click);
    addItem(file, "Save1", QStringLiteral("&Save"), &TMainForm::Save1Click);
    addItem(file, "SaveAs1", QStringLiteral("Save &As..."), &TMainForm::SaveAs1Click);
    file->addSeparator();
    // N2 is the New command, here and in its handler's name.
    addItem(file, "N2", QStringLiteral("&New"), &TMainForm::N2Click);
    file->addSeparator();
    addItem(file, "Exit1", QStringLiteral("&Exit"), &TMainForm::Exit1Click);

    QMenu *edit = menuBar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("Edit1"));
    // Made without a caption: ShowHistory writes it below, with the name of the step to undo.
    Undo1 = addItem(edit, "Undo1", QString(), &TMainForm::Undo1Click);
    Undo1->setShortcut(QKeySequence::Undo);
    Redo1 = addItem(edit, "Redo1", QString(), &TMainForm::Redo1Click);
    // Two key sequences for one action; the platform's own Redo key is not asked for, unlike
    // Undo's.
    Redo1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    edit->addSeparator();
    // This item and the other five made without a caption get theirs from NameEditItems, since the
    // text depends on the selected seconds.
    CutSecond1 = addItem(edit, "CutSecond1", QString(), &TMainForm::CutSecond1Click);
    CutSecond1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    CopySecond1 = addItem(edit, "CopySecond1", QString(), &TMainForm::CopySecond1Click);
    CopySecond1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    PasteSecond1 = addItem(edit, "PasteSecond1", QString(), &TMainForm::PasteSecond1Click);
    PasteSecond1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    // The caption is fixed, but NameEditItems turns the item off while the selection starts at the
    // last second.
    PasteRepeatedly1 =
        addItem(edit, "PasteRepeatedly1", QStringLiteral("Paste Repea&tedly..."), &TMainForm::PasteRepeatedly1Click);
    PasteRepeatedly1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    ClearSecond1 = addItem(edit, "ClearSecond1", QString(), &TMainForm::ClearSecond1Click);
    // Delete alone runs Clear; the command called Delete needs Ctrl with it.
    ClearSecond1->setShortcut(QKeySequence(Qt::Key_Delete));
    InsertSecond1 = addItem(edit, "InsertSecond1", QString(), &TMainForm::InsertSecond1Click);
    InsertSecond1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    DeleteSecond1 = addItem(edit, "DeleteSecond1", QString(), &TMainForm::DeleteSecond1Click);
    DeleteSecond1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    addItem(edit, "Fade1", QStringLiteral("&Fade..."), &TMainForm::Fade1Click)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    edit->addSeparator();
    addItem(edit, "GoToSecond1", QStringLiteral("&Go to Second..."), &TMainForm::GoToSecond1Click)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    addItem(edit, "SelectSeconds1", QStringLiteral("Select &Seconds..."), &TMainForm::SelectSeconds1Click)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    // Fills the empty captions of Undo and Redo and sets whether they are enabled; both actions
    // must exist by now.
    ShowHistory();
    // Needs the six captionless items and PasteRepeatedly1, so it stands after the last of them.
    NameEditItems();

    QMenu *timing = menuBar->addMenu(QStringLiteral("&Timing"));
    timing->setObjectName(QStringLiteral("Timing1"));
    // The access keys of this menu are all different (O, S, I, N, V, P, H, C, B, T, L, E); a new
    // item needs a letter not yet taken, or Alt and the letter no longer picks one item.
    addItem(timing, "OpenSong1", QStringLiteral("&Open Song..."), &TMainForm::OpenSong1Click)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    CloseSong1 = addItem(timing, "CloseSong1", QStringLiteral("Close &Song"), &TMainForm::CloseSong1Click);
    timing->addSeparator();
    addItem(timing, "ImportTimingMarks1", QStringLiteral("&Import Timing Marks..."),
            &TMainForm::ImportTimingMarks1Click)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    NextTimingMark1 =
        addItem(timing, "NextTimingMark1", QStringLiteral("&Next Timing Mark"), &TMainForm::NextTimingMark1Click);
    NextTimingMark1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right));
    PreviousTimingMark1 = addItem(timing, "PreviousTimingMark1", QStringLiteral("Pre&vious Timing Mark"),
                                  &TMainForm::PreviousTimingMark1Click);
    PreviousTimingMark1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left));
    PulseAtTimingMarks1 = addItem(timing, "PulseAtTimingMarks1", QStringLiteral("&Pulse at Timing Marks..."),
                                  &TMainForm::PulseAtTimingMarks1Click);
    PulseAtTimingMarks1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    ShiftTimingMarks1 = addItem(timing, "ShiftTimingMarks1", QStringLiteral("S&hift Timing Marks..."),
                                &TMainForm::ShiftTimingMarks1Click);
    ClearTimingMarks1 =
        addItem(timing, "ClearTimingMarks1", QStringLiteral("&Clear Timing Marks"), &TMainForm::ClearTimingMarks1Click);
    timing->addSeparator();
    DetectBeats1 = addItem(timing, "DetectBeats1", QStringLiteral("Detect &Beats"), &TMainForm::DetectBeats1Click);
    DetectBeats1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
    DetectOnsets1 =
        addItem(timing, "DetectOnsets1", QStringLiteral("Detect Onse&ts..."), &TMainForm::DetectOnsets1Click);
    LevelsFromSong1 =
        addItem(timing, "LevelsFromSong1", QStringLiteral("&Levels from Song..."), &TMainForm::LevelsFromSong1Click);
    ExportTimingMarks1 = addItem(timing, "ExportTimingMarks1", QStringLiteral("&Export Timing Marks..."),
                                 &TMainForm::ExportTimingMarks1Click);
    // The window starts without a song or timing marks. A disabled action ignores its shortcut
    // too. ShowSong later enables CloseSong1, DetectBeats1, DetectOnsets1 and LevelsFromSong1; the
    // other six are not its concern.
    for (QAction *item :
         {NextTimingMark1, PreviousTimingMark1, PulseAtTimingMarks1, ShiftTimingMarks1, ClearTimingMarks1, CloseSong1,
          DetectBeats1, DetectOnsets1, LevelsFromSong1, ExportTimingMarks1})
        item->setEnabled(false);

    QMenu *help = menuBar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    addItem(help, "About1", QStringLiteral("&About"), &TMainForm::About1Click);

    // Not part of the menu bar: it is a child of the window, which deletes it, and it opens only
    // where it is asked to pop up.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    SelectAllItem = addItem(PopupMenu1, "urnoutputONforentiresecond1", QStringLiteral("Select All"),
                            &TMainForm::urnoutputONforentiresecond1Click);
    DeselectAllItem =
        addItem(PopupMenu1, "DeselectAll1", QStringLiteral("Deselect All"), &TMainForm::DeselectAll1Click);
}
