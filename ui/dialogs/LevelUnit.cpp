/*
 * A small frameless dialog for picking a level from 0 to 127 on a vertical slider. The slider
 * holds the level, and its change signal keeps the number label in step. Keys take two paths:
 * eventFilter sees those meant for the slider before the slider does, and keyPressEvent gets those
 * that the focused widget left unhandled.
 */
#include "LevelUnit.h"

#include "ui/support/Controls.h"
#include "ui/support/WindowLook.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace {

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &caption, int left, int top) {
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // All buttons get the same size, as the form has no layout to arrange them.
    button->setGeometry(left, top, 75, 25);
    // Enter presses a button only while it has the focus (see keyPressEvent).
    button->setAutoDefault(false);
    return button;
}

} // namespace

TLevelForm::TLevelForm(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("LevelForm"));
    setFont(look::WindowFont());
    setFixedSize(191, 360);
    // A position set by hand also keeps QDialog from centring the form over its parent.
    move(496, 255);

    Label3 = controls::PlaceLabel(this, "Label3", QStringLiteral("Brightness"), 16, 16);
    // Matches the slider's starting value of 0, for which no change signal comes.
    ValueLabel = controls::PlaceLabel(this, "ValueLabel", QStringLiteral("0"), 72, 16);
    QFont bold = font();
    bold.setBold(true);
    ValueLabel->setFont(bold);
    // No layout widens the label when its text grows from "0" to "127", so it gets its room here.
    ValueLabel->resize(30, ValueLabel->height());
    Label1 = controls::PlaceLabel(this, "Label1", QStringLiteral("DIM"), 22, 49);

    LevelTrackBar = new QSlider(Qt::Vertical, this);
    LevelTrackBar->setObjectName(QStringLiteral("LevelTrackBar"));
    LevelTrackBar->setAccessibleName(QStringLiteral("Brightness"));
    // Ends at 62 + 273 = 335, just above the "BRIGHT" label at 336.
    LevelTrackBar->setGeometry(16, 62, 41, 273);
    LevelTrackBar->setRange(0, 127);
    LevelTrackBar->setSingleStep(1);
    LevelTrackBar->setPageStep(2);
    LevelTrackBar->setTickInterval(1);
    LevelTrackBar->setTickPosition(QSlider::NoTicks);
    // 0 at the top next to "DIM"; Up and Page Up move towards it.
    LevelTrackBar->setInvertedAppearance(true);
    // Turns the keys round to match the turned scale: from 10, Up gives 9 and Page Up gives 8.
    LevelTrackBar->setInvertedControls(true);
    connect(LevelTrackBar, &QSlider::valueChanged, this, &TLevelForm::LevelTrackBarChange);
    LevelTrackBar->installEventFilter(this);

    Label2 = controls::PlaceLabel(this, "Label2", QStringLiteral("BRIGHT"), 11, 336);
    Button1 = MakeButton(this, "Button1", QStringLiteral("Accept"), 104, 152);
    Button2 = MakeButton(this, "Button2", QStringLiteral("Cancel"), 104, 184);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(LevelTrackBar, Button1);
    setTabOrder(Button1, Button2);
    LevelTrackBar->setFocus();
}

void TLevelForm::LevelTrackBarChange(int position) { ValueLabel->setText(QString::number(position)); }

// Inverted controls turn Left and Right round as well; on a vertical track
// bar Left goes with Up, towards 0, and Right with Down, towards 127.
bool TLevelForm::eventFilter(QObject *watched, QEvent *event) {
    // The type is checked first because the cast below is valid for key events alone.
    if (watched != LevelTrackBar || event->type() != QEvent::KeyPress)
        return false;
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Left:
        LevelTrackBar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        // True keeps the key from the slider, which would otherwise step the other way as well: 10
        // to 9 and back to 10. At 0 the step has no effect, as the slider stays in its range.
        return true;
    case Qt::Key_Right:
        LevelTrackBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
    default:
        return false;
    }
}

void TLevelForm::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Neither button is a default button.
        if (auto *button = qobject_cast<QPushButton *>(focusWidget()))
            button->click();
        // Enter ends here even when the slider has the focus, and then does nothing. Other keys go
        // on to QDialog, where Escape rejects the form.
        return;
    }
    QDialog::keyPressEvent(event);
}
