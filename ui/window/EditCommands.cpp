// The Edit menu's commands on the selected seconds, each the session's. Each
// stores the visible second first, so that the spots' last edits take part,
// and is one step of the history, named as its menu item; the operations
// themselves are the scene's own, shared with scenetool.
#include "ui/window/MainUnit.h"

#include "scene/SecondsText.h"
#include "ui/dialogs/FadeDialog.h"
#include "ui/dialogs/SecondDialog.h"
#include "ui/support/ApplicationTitle.h"

#include <QAction>
#include <QMessageBox>

namespace {

// The items' captions are the session's step names with their access keys.
QString ItemText(scene::SecondsCommand command, scene::SecondSpan seconds, int accessKeyAt) {
    return QString::fromStdString(scene::SecondsCommandName(command, seconds)).insert(accessKeyAt, QLatin1Char('&'));
}

} // namespace

void TMainForm::NameEditItems() {
    using scene::SecondsCommand;
    const scene::SecondSpan selected = Selection();
    if (selected == editItemsNamedFor_)
        return;
    editItemsNamedFor_ = selected;
    CutSecond1->setText(ItemText(SecondsCommand::Cut, selected, 7)); // "Cut Sec&ond": T is Paste Repeatedly's
    CopySecond1->setText(ItemText(SecondsCommand::Copy, selected, 0));
    PasteSecond1->setText(ItemText(SecondsCommand::Paste, selected, 0));
    ClearSecond1->setText(ItemText(SecondsCommand::Clear, selected, 1));
    InsertSecond1->setText(ItemText(SecondsCommand::Insert, selected, 0));
    DeleteSecond1->setText(ItemText(SecondsCommand::Delete, selected, 0));
    // No second follows the last one to paste into.
    PasteRepeatedly1->setEnabled(selected.first < scene::LastSecond);
}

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
    Clipboard.Put(Session.Copy());
    ShowChange(Session.Cut());
}

void TMainForm::CopySecond1Click() { Clipboard.Put(Session.Copy()); }

void TMainForm::PasteSecond1Click() {
    const scene::SecondSpan selected = Selection();
    PopulateBuffer();
    const auto block = SecondsOnClipboard();
    if (!block)
        return;
    if (const auto pasted = Session.Paste(*block)) {
        ShowChange(*pasted);
        return;
    }
    QMessageBox box(
        QMessageBox::Warning, ApplicationTitle(),
        QStringLiteral("The clipboard's %1 seconds do not fit from second %2.").arg(block->Span()).arg(selected.first),
        QMessageBox::Ok, this);
    box.exec();
}

void TMainForm::PasteRepeatedly1Click() {
    const scene::SecondSpan selected = Selection();
    if (selected.first >= scene::LastSecond)
        return;
    PopulateBuffer();
    const auto block = SecondsOnClipboard();
    if (!block)
        return;
    if (const int last = SecondDialog::Ask(this, LastSecondToFillQuestion(selected)))
        ShowChange(Session.PasteRepeatedly(*block, last));
}

void TMainForm::ClearSecond1Click() { ShowChange(Session.Clear()); }

void TMainForm::InsertSecond1Click() { ShowChange(Session.Insert()); }

void TMainForm::DeleteSecond1Click() { ShowChange(Session.Delete()); }

void TMainForm::Fade1Click() {
    PopulateBuffer();
    if (const auto fade = FadeDialog::Ask(this, Selection()))
        ShowChange(Session.Fade(fade->output, fade->from, fade->to));
}
