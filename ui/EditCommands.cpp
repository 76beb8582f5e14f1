// The Edit menu's commands on the selected seconds. Each stores the visible
// second first, so that the spots' last edits take part, and is one step of
// the history, named as its menu item; the operations themselves are the
// scene's own, shared with scenetool.
#include "MainUnit.h"

#include "ApplicationTitle.h"
#include "EditSteps.h"
#include "FadeDialog.h"
#include "SecondDialog.h"
#include "SecondsText.h"

#include <QAction>
#include <QMessageBox>

namespace {

// A span of one second is named without its number, while 3 to 5 gives "Seconds 3-5".
QString SecondsText(scene::SecondSpan seconds) {
    return seconds.Count() == 1 ? QStringLiteral("Second")
                                : QStringLiteral("Seconds %1-%2").arg(seconds.first).arg(seconds.last);
}

// What the items say of the seconds they act on, and so their steps.
QString CutText(scene::SecondSpan seconds) {
    return seconds.Count() == 1 ? QStringLiteral("Cut Sec&ond")
                                : QStringLiteral("Cut Sec&onds %1-%2").arg(seconds.first).arg(seconds.last);
}
QString CopyText(scene::SecondSpan seconds) { return QStringLiteral("&Copy ") + SecondsText(seconds); }
QString PasteText(scene::SecondSpan seconds) { return QStringLiteral("&Paste ") + SecondsText(seconds); }
QString ClearText(scene::SecondSpan seconds) { return QStringLiteral("C&lear ") + SecondsText(seconds); }
QString DeleteText(scene::SecondSpan seconds) { return QStringLiteral("&Delete ") + SecondsText(seconds); }
QString InsertText(scene::SecondSpan seconds) {
    return seconds.Count() == 1 ? QStringLiteral("&Insert Second")
                                : QStringLiteral("&Insert %1 Seconds").arg(seconds.Count());
}

// Removes the ampersands that mark the menu shortcuts, so "Cut Sec&onds 3-5" becomes the step "Cut
// Seconds 3-5". The text is copied first because remove() changes the string it is called on.
std::string StepName(const QString &itemText) { return QString(itemText).remove(QLatin1Char('&')).toStdString(); }

} // namespace

void TMainForm::NameEditItems() {
    const scene::SecondSpan selected = Selection();
    // The texts depend on nothing but the selection, so an unchanged one needs no new texts. The
    // field starts as 0 to -1, which matches no real selection, so the first call sets them all.
    if (selected == editItemsNamedFor_)
        return;
    editItemsNamedFor_ = selected;
    CutSecond1->setText(CutText(selected));
    CopySecond1->setText(CopyText(selected));
    PasteSecond1->setText(PasteText(selected));
    ClearSecond1->setText(ClearText(selected));
    InsertSecond1->setText(InsertText(selected));
    DeleteSecond1->setText(DeleteText(selected));
    // No second follows the last one to paste into.
    PasteRepeatedly1->setEnabled(selected.first < scene::LastSecond);
}

// Runs edit on Buffer between two states of the scene: sceneBefore_ holds the one before, and
// Buffer itself is the one after. The edit is called before this returns, so callers may capture
// their locals by reference.
void TMainForm::EditScene(const std::string &stepName, const std::function<void(scene::FrameBuffer &)> &edit,
                          std::optional<scene::SelectedSeconds> selectionAfter) {
    // Has to come before the copy below; otherwise the spots' unstored edits would be missing from
    // the state that Undo brings back.
    PopulateBuffer();
    // Anchor first, then the visible second, so the pair also keeps the direction in which the
    // selection was stretched.
    const scene::SelectedSeconds selectionBefore{SelectionAnchor, CurrentSecond};
    sceneBefore_ = Buffer;
    edit(Buffer);
    // No file state is passed, so undoing or redoing an edit leaves the file name and the status
    // bar alone.
    RecordSceneChange(stepName, sceneBefore_, CurrentSecond, std::nullopt, selectionBefore,
                      selectionAfter.value_or(selectionBefore));
    ShowSeconds(selectionAfter.value_or(selectionBefore));
}

// Warns in a modal box when the clipboard has nothing to give, so a caller that gets an empty
// result simply returns.
std::optional<scene::SecondsBlock> TMainForm::SecondsOnClipboard() {
    std::optional<scene::SecondsBlock> block = Clipboard.Take();
    if (!block) {
        QMessageBox box(QMessageBox::Warning, ApplicationTitle(),
                        QStringLiteral("The clipboard holds no second of a scene."), QMessageBox::Ok, this);
        box.exec();
    }
    return block;
}

// Copied once the visible second is stored, so that its last edits go to
// the clipboard too; the clear is the step, and Undo brings them back.
void TMainForm::CutSecond1Click() {
    const scene::SecondSpan selected = Selection();
    PopulateBuffer();
    // The copy has to be taken before EditScene, whose edit clears these same seconds in Buffer.
    Clipboard.Put(Buffer, selected);
    EditScene(StepName(CutText(selected)),
              [&](scene::FrameBuffer &scene) { scene::ClearSeconds(scene, selected.first, selected.last); });
}

void TMainForm::CopySecond1Click() {
    // Buffer lacks the spots' latest edits until they are stored. Copying changes nothing in the
    // scene and so records no step.
    PopulateBuffer();
    Clipboard.Put(Buffer, Selection());
}

// Only the start of the selection counts here: how many seconds are written depends on the block
// from the clipboard.
void TMainForm::PasteSecond1Click() {
    const scene::SecondSpan selected = Selection();
    PopulateBuffer();
    const auto block = SecondsOnClipboard();
    if (!block)
        return;
    // Both ends are included, hence the minus one: a block of 3 seconds pasted at 10 ends at 12.
    const int last = selected.first + block->Span() - 1;
    // A block that would run past the end is refused whole, before any step is recorded, rather
    // than cut short.
    if (last > scene::LastSecond) {
        QMessageBox box(QMessageBox::Warning, ApplicationTitle(),
                        QStringLiteral("The clipboard's %1 seconds do not fit from second %2.")
                            .arg(block->Span())
                            .arg(selected.first),
                        QMessageBox::Ok, this);
        box.exec();
        return;
    }
    // The step names the seconds written, which the selection may not.
    const scene::SecondSpan pasted{selected.first, last};
    // Afterwards the anchor is on the last second written and the visible second is the first, so
    // the whole block is selected and its beginning shows.
    EditScene(
        StepName(PasteText(pasted)),
        [&](scene::FrameBuffer &scene) { scene::PasteBlock(scene, selected.first, *block); },
        scene::SelectedSeconds{last, selected.first});
}

void TMainForm::PasteRepeatedly1Click() {
    const scene::SecondSpan selected = Selection();
    // The same condition that disables the menu item, checked again in case the command is called
    // by another way.
    if (selected.first >= scene::LastSecond)
        return;
    PopulateBuffer();
    const auto block = SecondsOnClipboard();
    if (!block)
        return;
    // A zero answer ends the command here with nothing changed and no step recorded.
    if (const int last = SecondDialog::Ask(this, LastSecondToFillQuestion(selected)))
        EditScene(
            steps::PasteRepeatedlyStep,
            [&](scene::FrameBuffer &scene) { scene::PasteBlockRepeatedly(scene, selected.first, last, *block); },
            scene::SelectedSeconds{last, selected.first});
}

void TMainForm::ClearSecond1Click() {
    const scene::SecondSpan selected = Selection();
    EditScene(StepName(ClearText(selected)),
              [&](scene::FrameBuffer &scene) { scene::ClearSeconds(scene, selected.first, selected.last); });
}

// Inserts as many seconds as are selected, at the first of them: with 4 to 6 selected, three go in
// at 4, and 4 to 6 stay selected with 4 visible.
void TMainForm::InsertSecond1Click() {
    const scene::SecondSpan selected = Selection();
    EditScene(
        StepName(InsertText(selected)),
        [&](scene::FrameBuffer &scene) { scene::InsertSeconds(scene, selected.first, selected.Count()); },
        scene::SelectedSeconds{selected.last, selected.first});
}

// With 4 to 6 selected, three seconds are removed from 4 on, and second 4 alone is selected
// afterwards.
void TMainForm::DeleteSecond1Click() {
    const scene::SecondSpan selected = Selection();
    EditScene(
        StepName(DeleteText(selected)),
        [&](scene::FrameBuffer &scene) { scene::DeleteSeconds(scene, selected.first, selected.Count()); },
        scene::SelectedSeconds{selected.first, selected.first});
}

void TMainForm::Fade1Click() {
    // Stores the spots before the dialog opens. The range faded is the one answered there, which
    // need not be the selection passed in.
    PopulateBuffer();
    if (const auto fade = FadeDialog::Ask(this, Selection()))
        EditScene(steps::FadeStep,
                  [&](scene::FrameBuffer &scene) { scene::Fade(scene, fade->output, fade->from, fade->to); });
}
