// Undo and Redo, and the Edit menu's items that name them.
#include "ui/window/MainUnit.h"

#include <QAction>

namespace {

// Without a step to name the bare command is left; with one, "&Undo" and "Cut Second" give "&Undo
// Cut Second".
QString Caption(const QString &command, const std::string &step) {
    return step.empty() ? command : command + QLatin1Char(' ') + QString::fromStdString(step);
}

} // namespace

void TMainForm::Undo1Click() { ShowChange(Session.Undo()); }

void TMainForm::Redo1Click() { ShowChange(Session.Redo()); }

// BuildMenus calls it for the first captions, ShowChange after a change that touches the history.
void TMainForm::ShowHistory() {
    Undo1->setEnabled(History.CanUndo());
    Undo1->setText(Caption(QStringLiteral("&Undo"), History.UndoName()));
    Redo1->setEnabled(History.CanRedo());
    Redo1->setText(Caption(QStringLiteral("&Redo"), History.RedoName()));
}
