/*
 * Builds the About box at fixed pixel positions and handles its two actions, closing and opening
 * the web link. The constructor creates the widgets, connects Button1 to accept and Label8 to
 * Label8Click, and gives Button1 the focus. Afterwards keyPressEvent sees the keys that the
 * focused widget leaves to the dialog, and paintEvent draws the focus ring of the link.
 */
#include "AboutUnit.h"

#include "ui/dialogs/MakerDetails.h"
#include "ui/support/Controls.h"
#include "ui/support/WindowLook.h"
#include "ui/widgets/BevelPanel.h"
#include "ui/widgets/ClickableLabel.h"
#include "ui/widgets/FocusRing.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

namespace {

// There is no layout to size the label, so adjustSize fits it to its picture. The name must be
// Latin-1.
QLabel *MakePicture(QWidget *parent, const char *name, const QString &resource, int left, int top) {
    auto *picture = new QLabel(parent);
    picture->setObjectName(QString::fromLatin1(name));
    picture->setPixmap(QPixmap(resource));
    picture->move(left, top);
    picture->adjustSize();
    return picture;
}

} // namespace

// The window flags ask for a title bar without naming a close button, and the box stays above
// other windows.
TAboutForm::TAboutForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    setFont(look::WindowFont());
    setFixedSize(316, 342);
    QPalette white = palette();
    white.setColor(QPalette::Window, look::White);
    setPalette(white);
    // The white palette is set on the dialog, and autoFillBackground has Qt fill the window with
    // it before painting.
    setAutoFillBackground(true);

    Panel1 = new BevelPanel(this, BevelPanel::Bevel::Lowered, BevelPanel::Bevel::Raised);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 8, 297, 137);
    Panel1->SetColor(look::White);
    Panel1->setAccessibleName(QStringLiteral("Scene Editor"));
    // Children of Panel1 are placed from its corner, not the dialog's: Label1 at 89, 89 stands at
    // 97, 97 in the window.
    Image1 = MakePicture(Panel1, "Image1", QStringLiteral(":/artwork/logo.png"), 51, 1);
    Image1->setAccessibleName(QStringLiteral("Scene Editor logo"));
    Label1 = controls::PlaceLabel(Panel1, "Label1", QStringLiteral("Scene Editor"), 89, 89);
    Label1->setFont(look::WithPixelSize(font(), 19, true));
    // The larger font needs more room than the label had when it was placed.
    Label1->adjustSize();
    Label5 = controls::PlaceLabel(Panel1, "Label5", QStringLiteral("Version:"), 117, 112);
    VersionLabel = controls::PlaceLabel(Panel1, "VersionLabel", QStringLiteral("0.1a"), 165, 112);
    // A fixed width of 60 in place of the text's own; the height is kept.
    VersionLabel->resize(60, VersionLabel->height());

    Image2 = MakePicture(this, "Image2", QStringLiteral(":/artwork/emblem.png"), 47, 158);
    Image2->setAccessibleName(QStringLiteral("Maker's emblem"));
    Label2 = controls::PlaceLabel(this, "Label2", QString::fromLatin1(maker::AddressLine1), 162, 180);
    Label3 = controls::PlaceLabel(this, "Label3", QString::fromLatin1(maker::AddressLine2), 162, 195);
    Label4 = controls::PlaceLabel(this, "Label4", QString::fromLatin1(maker::AddressLine3), 164, 211);
    Label7 = controls::PlaceLabel(this, "Label7", QString::fromLatin1(maker::Telephone), 163, 227);
    Label6 = controls::PlaceLabel(this, "Label6", QString::fromLatin1(maker::Credit), 24, 272);
    controls::SetTextColour(Label6, look::Navy);

    Label8 = controls::PlaceLabel<ClickableLabel>(this, "Label8", QString::fromLatin1(maker::LinkText), 96, 288);
    QFont link = look::WithPixelSize(font(), 13, false);
    link.setUnderline(true);
    Label8->setFont(link);
    Label8->adjustSize();
    controls::SetTextColour(Label8, look::Blue);
    Label8->setCursor(Qt::PointingHandCursor);
    connect(Label8, &ClickableLabel::Clicked, this, &TAboutForm::Label8Click);

    Button1 = new QPushButton(QStringLiteral("&Close"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(132, 312, 75, 25);
    // As the default button, Close is pressed by Enter when no other widget takes that key.
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    // The web address is reached with Tab after Close and opened with Enter
    // or Space, never by a click that moves the focus to it.
    Label8->setFocusPolicy(Qt::TabFocus);
    setTabOrder(Button1, Label8);
    Button1->setFocus();
}

// Hands the address to the desktop, which opens it in the user's browser.
void TAboutForm::Label8Click() { QDesktopServices::openUrl(QUrl(QString::fromLatin1(maker::WebAddress))); }

void TAboutForm::paintEvent(QPaintEvent *event) {
    QDialog::paintEvent(event);
    if (!Label8->hasFocus())
        return;
    QPainter painter(this);
    // The dialog paints the ring, since Label8 is its direct child and the label's geometry is
    // therefore in the dialog's coordinates.
    DrawFocusRing(painter, RingAround(Label8->geometry()));
}

void TAboutForm::keyPressEvent(QKeyEvent *event) {
    // QDialog would reject the dialog on Escape; returning here leaves it open.
    if (event->key() == Qt::Key_Escape)
        return;
    // The button's letter works without Alt too, and with Shift, as in a
    // classic dialog; Alt alone is the button's own shortcut.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // C, Shift+C and Alt+Shift+C press Close. Ctrl+C matches none of these and goes on to QDialog.
    // The keypad flag was masked out so that it cannot spoil the comparison.
    if (event->key() == Qt::Key_C && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier ||
                                      modifiers == (Qt::AltModifier | Qt::ShiftModifier))) {
        Button1->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
