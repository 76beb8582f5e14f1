/*
 * Checks what the window, its menus and its dialogs answer when asked for a name, description or
 * state through QAccessible. Every test runs on a window that init has just made and shown, so
 * nothing carries over from the test before. Tests change the scene either by writing to the
 * window's Buffer and calling PopulateFrames, or by sending mouse events to its controls. They
 * then ask for the text again, through small helpers that turn an object into its name, and
 * compare it with the exact words expected.
 */
#include "AboutUnit.h"
#include "LevelUnit.h"
#include "MainUnit.h"
#include "UiTestSupport.h"
#include "ui/dialogs/FadeDialog.h"
#include "ui/dialogs/PulseDialog.h"
#include "ui/dialogs/SecondDialog.h"
#include "ui/view/OverviewStrip.h"
#include "ui/view/SpotPanel.h"
#include "ui/widgets/NumberBox.h"

#include <QAccessible>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QtTest>

#include <memory>

using scene::FrameOf;

// What a screen reader is told of the window, read through QAccessible as a
// reader reads it.
class AccessibilityTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMainForm> form;

    static QString NameOf(QObject *object) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
        // The marker keeps a missing interface apart from an empty name when a comparison fails.
        return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("<no interface>");
    }
    QString NameOf(int row, int slot) const { return NameOf(uitest::SpotOf(*form, row, slot)); }
    // The visible controls of a window that a reader could not name.
    static QStringList Unnamed(QWidget *window) {
        // isVisible also depends on the parents, so the window must be shown before this is
        // called; on a hidden one the list would be empty whatever the names are.
        QStringList unnamed;
        for (QWidget *widget : window->findChildren<QWidget *>())
            if (widget->isVisible() && NameOf(widget).isEmpty())
                unnamed.append(QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') +
                               widget->objectName());
        return unnamed;
    }
    // Names of the direct children in their order on screen, with separators left out. The object
    // must exist and have an interface, since both are used without a check. Names come without
    // the mnemonic's ampersand, so an item with the text "&Undo" is listed as "Undo".
    static QStringList ChildNames(QObject *object) {
        QStringList names;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
        for (int i = 0; i < accessible->childCount(); ++i)
            if (accessible->child(i)->role() != QAccessible::Separator)
                names.append(accessible->child(i)->text(QAccessible::Name));
        return names;
    }

private slots:
    // Qt Test calls this before each test and each data row. If the window is never exposed, the
    // check fails here and the test body is not run.
    void init() {
        form = std::make_unique<TMainForm>();
        form->SpotMoveWait = 50;
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void everyVisibleControlHasAName() {
        // Comparing with an empty list, instead of testing for emptiness, lets a failure message
        // say which control has no name.
        QCOMPARE(Unnamed(form.get()), QStringList());
        QCOMPARE(NameOf(form->PrevButton), QStringLiteral("<< Previous"));
        QCOMPARE(NameOf(form->NextButton), QStringLiteral("Next >>"));
        QCOMPARE(ChildNames(form->menuBar()), (QStringList{"File", "Edit", "Timing", "Help"}));
        QCOMPARE(ChildNames(form->findChild<QMenu *>(QStringLiteral("File1"))),
                 (QStringList{"Load...", "Save", "Save As...", "New", "Exit"}));
        QCOMPARE(ChildNames(form->findChild<QMenu *>(QStringLiteral("Edit1"))),
                 (QStringList{"Undo", "Redo", "Cut Second", "Copy Second", "Paste Second", "Paste Repeatedly...",
                              "Clear Second", "Insert Second", "Delete Second", "Fade...", "Go to Second...",
                              "Select Seconds..."}));
        QCOMPARE(ChildNames(form->PopupMenu1), (QStringList{"Select All", "Deselect All"}));
        QCOMPARE(NameOf(form->StatusBar1Panel), QStringLiteral("Current file: none"));
    }

    // The dialogs are opened with show, which returns at once, so one test can look at them all in
    // turn. They are local objects and are destroyed before the form that is their parent.
    void dialogsNameTheirControls() {
        TLevelForm level(form.get());
        level.show();
        QCOMPARE(Unnamed(&level), QStringList());
        QCOMPARE(NameOf(level.LevelTrackBar), QStringLiteral("Brightness"));
        TAboutForm about(form.get());
        about.show();
        QCOMPARE(Unnamed(&about), QStringList());
        SecondDialog goTo(form.get(), GoToSecondQuestion(12));
        goTo.show();
        QCOMPARE(Unnamed(&goTo), QStringList());
        QCOMPARE(NameOf(goTo.SecondBox), QStringLiteral("Second"));
        // The same dialog class as above with another question: the name of SecondBox must come
        // from the question, not from the class.
        SecondDialog lastToFill(form.get(), LastSecondToFillQuestion({12, 12}));
        lastToFill.show();
        QCOMPARE(Unnamed(&lastToFill), QStringList());
        QCOMPARE(NameOf(lastToFill.SecondBox), QStringLiteral("Paste through second"));
        FadeDialog fade(form.get(), {12, 12});
        fade.show();
        QCOMPARE(Unnamed(&fade), QStringList());
        QCOMPARE(NameOf(fade.FromLevelBox), QStringLiteral("From level"));
        PulseDialog pulse(form.get(), 1, 1455);
        pulse.show();
        QCOMPARE(Unnamed(&pulse), QStringList());
        QCOMPARE(NameOf(pulse.OutputsEdit), QStringLiteral("Outputs"));
        QCOMPARE(NameOf(pulse.EveryBox), QStringLiteral("Every"));
    }

    void spotNamesTellOutputSlotAndState_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("expected");
        QTest::newRow("level") << 3 << 7 << "Output 3, slot 07: level 45";
        QTest::newRow("level read from a file") << 4 << 1 << "Output 4, slot 01: level 200";
        // Nothing sets this spot, so a level output at 0 must read "off" and not "level 0".
        QTest::newRow("level off") << 4 << 2 << "Output 4, slot 02: off";
        QTest::newRow("switch on") << 1 << 12 << "Output 1, slot 12: on";
        QTest::newRow("switch off") << 8 << 30 << "Output 8, slot 30: off";
    }
    void spotNamesTellOutputSlotAndState() {
        QFETCH(int, row);
        QFETCH(int, slot);
        QFETCH(QString, expected);
        // All three are set for every data row, so the rows that expect "off" are checked while
        // other spots hold values.
        form->Buffer.SetLevel(FrameOf(1, 7), 3, 45);
        form->Buffer.SetLevel(FrameOf(1, 1), 4, 200);
        form->Buffer.SetSwitch(FrameOf(1, 12), 1, true);
        form->PopulateFrames();
        QCOMPARE(NameOf(row, slot), expected);
    }

    // The name is the spot's state at the moment a reader asks, however it changed.
    void spotNameFollowsEveryChange() {
        uitest::Click(uitest::SpotOf(*form, 6, 3));
        QCOMPARE(NameOf(6, 3), QStringLiteral("Output 6, slot 03: on"));

        SpotPanel *level = uitest::SpotOf(*form, 3, 9);
        // The handler is set up before the click, because the click opens a modal dialog and
        // returns only once that is closed.
        uitest::WhenModal<TLevelForm>([](TLevelForm *dialog) {
            dialog->LevelTrackBar->setValue(64);
            uitest::Click(dialog->Button1);
        });
        uitest::Click(level);
        QCOMPARE(NameOf(3, 9), QStringLiteral("Output 3, slot 09: level 64"));

        // A press, a move of 25 pixels and a release on the same spot: the level of 64 goes off,
        // and the name says that the spot was dragged over.
        uitest::Press(level, QPoint(5, 5));
        uitest::MoveTo(level, QPoint(30, 5));
        uitest::Release(level, QPoint(30, 5));
        QCOMPARE(NameOf(3, 9), QStringLiteral("Output 3, slot 09: off, dragged over"));

        // Going to the next second and back shows the spots afresh. What the scene holds is still
        // told, but "dragged over" is gone, as it belongs to the drag and not to the scene.
        form->NextButtonClick();
        form->PrevButtonClick();
        QCOMPARE(NameOf(6, 3), QStringLiteral("Output 6, slot 03: on"));
        QCOMPARE(NameOf(3, 9), QStringLiteral("Output 3, slot 09: off"));
    }

    // The overview names itself and the seconds it spans, which follow the
    // scene as it is edited.
    void overviewTellsTheSecondsItSpans() {
        // The interface is asked for once and read again after each edit, so the description must
        // be worked out when it is read, not when the interface is made.
        QAccessibleInterface *overview = QAccessible::queryAccessibleInterface(form->OverviewPanel);
        QCOMPARE(overview->text(QAccessible::Name), QStringLiteral("Scene overview"));
        QCOMPARE(overview->text(QAccessible::Description), QStringLiteral("Seconds 1 to 60"));
        // F6 reaches it; Tab and clicks never do.
        QVERIFY(overview->state().focusable);
        QCOMPARE(form->OverviewPanel->focusPolicy(), Qt::NoFocus);
        // The span grows in steps of 60 seconds: an output on in second 200 takes it from 60 to
        // 240.
        form->Buffer.SetSwitch(FrameOf(200, 1), 1, true);
        form->PopulateFrames();
        QCOMPARE(overview->text(QAccessible::Description), QStringLiteral("Seconds 1 to 240"));
        // Second 241 is the first beyond the span of 240. The click on its last slot must widen
        // the span to 300 without a further call of PopulateFrames.
        form->CurrentSecond = form->SelectionAnchor = 241;
        form->PopulateFrames();
        uitest::Click(uitest::SpotOf(*form, 8, 30));
        QCOMPARE(overview->text(QAccessible::Description), QStringLiteral("Seconds 1 to 300"));
    }

    void rulerLabelsTellTheirSlotAndTheMark() {
        QWidget *label = form->FindComponent(QStringLiteral("TimeLabel7"));
        QCOMPARE(NameOf(label), QStringLiteral("Slot 07"));
        uitest::Click(label);
        QCOMPARE(NameOf(label), QStringLiteral("Slot 07, end of scene"));
        // Marking slot 8 takes the mark away from slot 7, whose label must stop telling it.
        uitest::Click(form->FindComponent(QStringLiteral("TimeLabel8")));
        QCOMPARE(NameOf(label), QStringLiteral("Slot 07"));
    }
};

// Supplies a main that makes the QApplication and runs the private slots. The moc include follows
// because a Q_OBJECT class defined in a .cpp file needs its generated code compiled with it.
QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
