#pragma once

#include <QString>

class QDialog;
class QDialogButtonBox;
class QPushButton;

// OK and Cancel of the editor's own dialogs: named for tests and screen
// readers, and wired to the dialog's accept and reject.
struct DialogButtons {
    QDialogButtonBox *box;
    QPushButton *ok;
    QPushButton *cancel;
};

// spokenName: what a screen reader calls the pair ("Fade or cancel").
DialogButtons MakeDialogButtons(QDialog *dialog, const QString &spokenName);
