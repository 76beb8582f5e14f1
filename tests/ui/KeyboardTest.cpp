// The window from the keyboard alone: F6 between the buttons, the grid, the
// ruler and the overview; the keys of each; and the About box's address.
#include "AboutUnit.h"
#include "LevelUnit.h"
#include "MainUnit.h"
#include "UiTestSupport.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/support/WindowLook.h"
#include "ui/view/OverviewStrip.h"
#include "ui/view/RulerPanel.h"
#include "ui/view/SpotPanel.h"
#include "ui/widgets/ClickableLabel.h"
#include "ui/widgets/ScrollBox.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QtTest>

#include <memory>

using scene::FrameOf;

// Catches the addresses the About box asks the desktop to open.
class OpenedAddresses final : public QObject {
    Q_OBJECT
public:
    // Holds one entry per request, in the order they came, so a test can tell by the size whether
    // two key presses opened the address twice.
    QList<QUrl> opened;
public slots:
    // QDesktopServices::setUrlHandler is given this method's name as a string and calls it through
    // the meta-object. It must therefore stay a slot taking one QUrl; a rename compiles and fails
    // only at run time.
    void Open(const QUrl &address) { opened << address; }
};

// Qt Test runs the private slots as tests, takes the rows of a test from the slot of the same name
// ending in _data, and treats the plain private methods above them as helpers. Since init makes a
// new window for every row, each key sequence starts at PrevButton in second 1.
class KeyboardTest : public QObject {
    Q_OBJECT

private:
    // Set by init and released by cleanup, so it is valid only while a test runs; the helpers
    // below dereference it without a check.
    std::unique_ptr<TMainForm> form;

    // Rows and slots count from 1, as in the object names: Spot(5, 2) is Out5TimeSpot2. The table
    // test further down counts from 0 instead.
    SpotPanel *Spot(int row, int slot) const { return uitest::SpotOf(*form, row, slot); }
    // Looks the label up by object name, with the slot counted from 1 and written without a
    // leading zero, although the label's own text has one. The result is null if no label has that
    // name.
    ClickableLabel *RulerLabel(int slot) const {
        return form->findChild<ClickableLabel *>(QStringLiteral("TimeLabel%1").arg(slot));
    }
    // One key press sent to the window. Tests call it directly for keys that have no word in Keys,
    // such as Ctrl+Z and Ctrl+G.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        uitest::ShortcutKey(form.get(), key, modifiers);
    }
    // Keys written as words: "F6", "S-F6" (Shift+F6), "Tab", "Left", "S-Up" ...
    void Keys(const QString &keys) {
        // Built once and shared by all calls. "Enter" stands for the main Return key, not the
        // keypad's Key_Enter.
        static const QHash<QString, int> named{
            {"F6", Qt::Key_F6},       {"F10", Qt::Key_F10},     {"Tab", Qt::Key_Tab},      {"Left", Qt::Key_Left},
            {"Right", Qt::Key_Right}, {"Up", Qt::Key_Up},       {"Down", Qt::Key_Down},    {"Home", Qt::Key_Home},
            {"End", Qt::Key_End},     {"Space", Qt::Key_Space}, {"Enter", Qt::Key_Return}, {"PgDn", Qt::Key_PageDown},
            {"PgUp", Qt::Key_PageUp}, {"E", Qt::Key_E},         {"Menu", Qt::Key_Menu}};
        // Each word is copied because its prefixes are cut off below. Empty parts are skipped, so
        // an empty string presses nothing and the "at start" row checks the untouched window.
        for (QString key : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            Qt::KeyboardModifiers modifiers;
            // Shift is looked for before Ctrl, so a key with both has to be written "S-C-E".
            // Written "C-S-E" it would lose only the "C-" and end as the unknown word "S-E".
            if (key.startsWith(QStringLiteral("S-")))
                modifiers |= Qt::ShiftModifier, key = key.mid(2);
            if (key.startsWith(QStringLiteral("C-")))
                modifiers |= Qt::ControlModifier, key = key.mid(2);
            // A failed check returns from Keys alone: the rest of the words are not pressed and
            // the test is marked as failed, but the calling test goes on with its next line.
            QVERIFY2(named.contains(key), qPrintable(QStringLiteral("unknown key ") + key));
            Key(named.value(key), modifiers);
        }
    }
    // Names the focused widget of the whole application, so a dialog's control would be reported
    // too. With no focus it gives "(none)", which matches no object name and shows up readably in
    // a failed comparison.
    QString Focused() const {
        QWidget *focused = QApplication::focusWidget();
        return focused ? focused->objectName() : QStringLiteral("(none)");
    }
    // The ruler as last painted on screen, where a missed repaint shows; a
    // fresh grab paints it anew.
    QImage RulerOnScreen() const {
        // grabWindow takes its offset relative to the window it is given, so the panel's corner is
        // mapped into the form first.
        const QPoint at = form->TimePanel->mapTo(form.get(), QPoint(0, 0));
        const QSize size = form->TimePanel->size();
        return form->screen()
            ->grabWindow(form->winId(), at.x(), at.y(), size.width(), size.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // Uses the same pixel format as RulerOnScreen, because two QImages of different formats
    // compare as unequal even where every colour agrees.
    static QImage Grab(QWidget *widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // A picture with an area blotted out, to compare what lies outside it.
    static QImage Outside(QImage picture, QRect area) {
        // The picture came in by value, so the painting detaches this copy and leaves the caller's
        // image as it was.
        QPainter painter(&picture);
        painter.fillRect(area, Qt::magenta);
        // Ends the painting before the image is handed back, so that no painter is still active on
        // it when it is returned.
        painter.end();
        return picture;
    }
    // Lists the points on the edge of a rectangle, each of them once. QRect's right and bottom are
    // inclusive, and the second loop leaves out the top and bottom rows, which already hold the
    // corners. An outline of 3 x 3 pixels gives 6 points from the rows and 2 from the sides, 8 in
    // all.
    static QList<QPoint> PointsAlong(QRect outline) {
        QList<QPoint> points;
        for (int x = outline.left(); x <= outline.right(); ++x)
            points << QPoint(x, outline.top()) << QPoint(x, outline.bottom());
        for (int y = outline.top() + 1; y < outline.bottom(); ++y)
            points << QPoint(outline.left(), y) << QPoint(outline.right(), y);
        return points;
    }
    // A focused label's ring lies around it: the label reads as without the
    // focus; along the outline the white ground turns black, under whatever
    // lies over it, as a ruler label's tick; nothing else in the area
    // around changes.
    static void ExpectRingAround(const QImage &plain, const QImage &ringed, QRect label, QRect outline, QRect around) {
        // The label's own rectangle must be identical pixel for pixel, so a ring that touched a
        // digit would fail here.
        QCOMPARE(ringed.copy(label), plain.copy(label));
        // The loop below passes over points that were not white before. This corner shows that the
        // outline does lie on white ground, so that the loop has something to test.
        QCOMPARE(plain.pixelColor(outline.topLeft()), look::White);
        // The points that fail are gathered rather than stopping at the first, so the message
        // lists every gap in the ring with its coordinates.
        QStringList notBlack;
        for (const QPoint point : PointsAlong(outline))
            if (plain.pixelColor(point) == look::White && ringed.pixelColor(point) != look::Black)
                notBlack << QStringLiteral("(%1, %2)").arg(point.x()).arg(point.y());
        QCOMPARE(notBlack, QStringList());
        // The blot fills the outline's whole rectangle in both pictures, so only the pixels beyond
        // the ring are compared here; the label inside was compared above.
        QCOMPARE(Outside(ringed, outline).copy(around), Outside(plain, outline).copy(around));
    }

private slots:
    // Runs once, before the first init, and so before any of the windows these tests work on is
    // made.
    void initTestCase() { KeepSettingsReadOnly(); }
    // Runs before every test and every data row. The window must be exposed before its pixels are
    // grabbed from the screen, and active because QApplication::focusWidget, which Focused reads,
    // reports the focus of the active window.
    void init() {
        form = std::make_unique<TMainForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QApplication::setActiveWindow(form.get());
    }
    // Qt Test calls this after a failed test as well, so a window left in an odd state never
    // reaches the next one.
    void cleanup() { form.reset(); }

    // F6 and Shift+F6 go round the regions; Tab leaves each for Previous.
    void f6MovesBetweenTheRegions_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("focused");
        // With no keys pressed this row pins down the start that the other rows count from.
        QTest::newRow("at start") << ""
                                  << "PrevButton";
        QTest::newRow("the grid") << "F6"
                                  << "Out1TimeSpot1";
        QTest::newRow("the ruler") << "F6 F6"
                                   << "TimeLabel1";
        QTest::newRow("the overview") << "F6 F6 F6"
                                      << "OverviewPanel";
        QTest::newRow("round to the buttons") << "F6 F6 F6 F6"
                                              << "PrevButton";
        QTest::newRow("back to the overview") << "S-F6"
                                              << "OverviewPanel";
        QTest::newRow("back to the grid") << "F6 F6 S-F6"
                                          << "Out1TimeSpot1";
        // Tab moves from PrevButton to NextButton first, so coming back from the grid shows that
        // the buttons remember which of them had the focus, instead of starting again at
        // PrevButton.
        QTest::newRow("the button that had it") << "Tab F6 S-F6"
                                                << "NextButton";
        QTest::newRow("Tab from the grid") << "F6 Right Tab"
                                           << "PrevButton";
        // Shift+Tab leaves for the same button as Tab does: the buttons come next in either
        // direction.
        QTest::newRow("Shift+Tab from the ruler") << "F6 F6 S-Tab"
                                                  << "PrevButton";
        QTest::newRow("Tab from the overview") << "S-F6 Tab"
                                               << "PrevButton";
        // Right and Down lead to slot 2 of output 2. The four F6 then pass the ruler, the overview
        // and the buttons before they reach the grid again, a full round.
        QTest::newRow("the grid keeps its spot") << "F6 Right Down F6 F6 F6 F6"
                                                 << "Out2TimeSpot2";
        // Two Rights lead from label 1 to label 3; the trip to the grid and back must not reset it
        // to label 1.
        QTest::newRow("the ruler keeps its label") << "F6 F6 Right Right S-F6 F6"
                                                   << "TimeLabel3";
    }
    void f6MovesBetweenTheRegions() {
        QFETCH(QString, keys);
        QFETCH(QString, focused);
        Keys(keys);
        QCOMPARE(Focused(), focused);
    }

    // The test presses F6 before the keys of each row, so every path starts at Out1TimeSpot1.
    void theArrowsMoveTheCurrentSpot_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("focused");
        QTest::newRow("right and down") << "Right Right Down"
                                        << "Out2TimeSpot3";
        QTest::newRow("no wrap at the left") << "Left Up"
                                             << "Out1TimeSpot1";
        QTest::newRow("End, then no wrap at the right") << "End Right"
                                                        << "Out1TimeSpot30";
        QTest::newRow("Home") << "End Down Home"
                              << "Out2TimeSpot1";
        // Nine Downs from output 1: seven reach output 8 and the last two must do nothing.
        QTest::newRow("no wrap at the bottom") << "Down Down Down Down Down Down Down Down Down"
                                               << "Out8TimeSpot1";
        // The seconds go 1, 2, 3, 2 while the focus stays on the same output and slot.
        QTest::newRow("kept across seconds") << "Right Down PgDn PgDn PgUp"
                                             << "Out2TimeSpot2";
    }
    void theArrowsMoveTheCurrentSpot() {
        QFETCH(QString, keys);
        QFETCH(QString, focused);
        Keys(QStringLiteral("F6 ") + keys);
        QCOMPARE(Focused(), focused);
    }

    // In a window too small for the grid, the focus scrolls into view.
    void theFocusIsScrolledIntoView() {
        form->resize(400, 250);
        // Gives the event loop time to lay the scroll box out at its new size before positions are
        // read from it.
        QTest::qWait(20);
        // A control counts as visible only if its whole rectangle lies inside the viewport; one
        // that is partly cut off does not.
        const auto visible = [this](QWidget *control) {
            QWidget *view = form->ScrollBox1->viewport();
            const QRect shown(control->mapTo(view, QPoint(0, 0)), control->size());
            return view->rect().contains(shown);
        };
        // The far corner has to start out of view, or finding it visible after the keys would
        // prove nothing.
        QVERIFY(!visible(Spot(8, 30)));
        Keys(QStringLiteral("F6 End Down Down Down Down Down Down Down"));
        QVERIFY(visible(Spot(8, 30)));
        Keys(QStringLiteral("Home Up Up Up Up Up Up Up"));
        QVERIFY(visible(Spot(1, 1)));
        // The menu key brings a spot scrolled away by the bars back first.
        Keys(QStringLiteral("End"));
        // Moving the bar scrolls the focused spot out of view without moving the focus, which is
        // the state the menu key has to deal with.
        form->ScrollBox1->horizontalScrollBar()->setValue(0);
        QVERIFY(!visible(Spot(1, 30)));
        bool opened = false;
        // Set before the key is pressed, so it runs while the pop-up is up even if the key press
        // does not return until the pop-up closes. It also hides the pop-up, so that the keys
        // after it reach the window again.
        QTimer::singleShot(50, form.get(), [&] {
            opened = form->PopupMenu1->isVisible();
            form->PopupMenu1->hide();
        });
        Keys(QStringLiteral("Menu"));
        // Waits, because the timer may not have fired yet when Keys returns.
        QTRY_VERIFY(opened);
        QVERIFY(visible(Spot(1, 30)));
        Keys(QStringLiteral("F6 F6"));
        QCOMPARE(Focused(), QStringLiteral("OverviewPanel"));
        // Wider than the view, the overview shows from its start.
        QVERIFY(form->ScrollBox1->viewport()->rect().contains(
            form->OverviewPanel->mapTo(form->ScrollBox1->viewport(), QPoint(0, 0))));
        // Reaching the overview has scrolled the view down as well, so the return to the grid and
        // the buttons below starts from a scrolled view.
        QVERIFY(form->ScrollBox1->verticalScrollBar()->value() > 0);
        // Tab back to the buttons from the top of the grid shows the one it
        // focuses, as F6 would.
        Keys(QStringLiteral("F6 F6 Home Up Up Up Up Up Up Up"));
        // The first spot is in view here while the button is not. Without this the check after Tab
        // could pass with no scrolling at all.
        QVERIFY(!visible(form->PrevButton));
        Keys(QStringLiteral("Tab"));
        QCOMPARE(Focused(), QStringLiteral("PrevButton"));
        QVERIFY(visible(form->PrevButton));
    }

    // Space and Enter do what a click does; Shift+arrow switches on.
    void theGridKeysEdit() {
        // Space switches spot 1 of output 1 on and Enter switches it off again; both are recorded
        // for undo as a click.
        Keys(QStringLiteral("F6 Space"));
        QCOMPARE(Spot(1, 1)->Color(), look::Blue);
        QCOMPARE(form->Undo1->text(), QStringLiteral("&Undo Click"));
        Keys(QStringLiteral("Enter"));
        QCOMPARE(Spot(1, 1)->Color(), look::White);
        // Against an edge nothing is moved onto: the spot just switched off
        // stays off.
        Keys(QStringLiteral("S-Left S-Up"));
        QCOMPARE(Spot(1, 1)->Color(), look::White);
        // The undo text still names the click, so the two moves against the edge recorded no edit
        // of their own.
        QCOMPARE(form->Undo1->text(), QStringLiteral("&Undo Click"));

        // Each Shift+arrow moves first and then switches on the spot it arrives at: slots 2 and 3
        // of output 1, then slot 3 of output 2. The starting spot is not touched.
        Keys(QStringLiteral("S-Right S-Right S-Down"));
        QCOMPARE(Spot(1, 2)->Color(), look::Blue);
        QCOMPARE(Spot(1, 3)->Color(), look::Blue);
        QCOMPARE(Spot(2, 3)->Color(), look::Blue);
        QCOMPARE(form->Undo1->text(), QStringLiteral("&Undo Switch On"));
        // One undo takes back only the last Shift+Down: output 2 goes white while slot 3 of output
        // 1 stays blue, so each step can be undone by itself.
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Spot(2, 3)->Color(), look::White);
        QCOMPARE(Spot(1, 3)->Color(), look::Blue);

        // On a level row Shift+arrow only moves: no level is lost.
        Keys(QStringLiteral("Down S-Right"));
        // Undo left the focus on slot 3 of output 2. Down leads to output 3 and Shift+Right to
        // slot 4.
        QCOMPARE(Focused(), QStringLiteral("Out3TimeSpot4"));
        QCOMPARE(Spot(3, 4)->Color(), look::White);

        // Enter opens the brightness dialog for a level spot.
        uitest::WhenModal<TLevelForm>([](TLevelForm *dialog) {
            dialog->LevelTrackBar->setValue(90);
            dialog->accept();
        });
        // The handler above is set before this key, because it has to be waiting when Enter opens
        // the dialog. It chooses level 90 and accepts.
        Keys(QStringLiteral("Enter"));
        QCOMPARE(Spot(3, 4)->Color(), look::Yellow);
        QCOMPARE(Spot(3, 4)->Tag(), 90);
        QCOMPARE(form->Undo1->text(), QStringLiteral("&Undo Level"));
        // The dialog took the activation, so the window is made active again before the focus is
        // read.
        QApplication::setActiveWindow(form.get());
        QCOMPARE(Focused(), QStringLiteral("Out3TimeSpot4"));
    }

    // Ctrl+E marks the current slot as the end of the scene, keeping the
    // visible second's edits.
    void ctrlEMarksTheEndOfTheScene() {
        // In second 2, Space switches slot 1 of output 1 on, then End and Left lead to slot 29,
        // where Ctrl+E sets the mark. The checks below expect both the mark and the switch in the
        // stored scene.
        Keys(QStringLiteral("PgDn F6 Space End Left C-E"));
        const scene::FrameBuffer stored = uitest::StoredScene(*form);
        QCOMPARE(stored.FirstMarkedSecond(), 2);
        QVERIFY(stored.IsMarked(FrameOf(2, 29)));
        QVERIFY(stored.SwitchOn(FrameOf(2, 1), 1));
        QCOMPARE(form->Undo1->text(), QStringLiteral("&Undo End of Scene"));
    }

    void theMenuKeysOpenTheRowsPopUp_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("Menu") << "Menu";
        QTest::newRow("Shift+F10") << "S-F10";
    }
    void theMenuKeysOpenTheRowsPopUp() {
        QFETCH(QString, key);
        // Four Downs and a Right lead to slot 2 of output 5, so the pop-up should act on row 5.
        Keys(QStringLiteral("F6 Down Down Down Down Right"));
        QPoint shownAt;
        QTimer::singleShot(50, form.get(), [&] {
            shownAt = form->PopupMenu1->pos();
            // A failure here leaves only the lambda, not the test around it.
            QVERIFY(form->PopupMenu1->isVisible());
            // Triggered while the pop-up is still up, so the command works on the row the pop-up
            // was opened for.
            form->SelectAllItem->trigger();
            form->PopupMenu1->hide();
        });
        Keys(key);
        // A QPoint is null at (0, 0), so the wait ends once the timer has stored the pop-up's
        // position.
        QTRY_VERIFY(!shownAt.isNull());
        const QPoint centre = Spot(5, 2)->mapToGlobal(Spot(5, 2)->rect().center());
        // Allows two pixels in all, across and down together, between the pop-up's corner and the
        // centre of the spot.
        QVERIFY2((shownAt - centre).manhattanLength() <= 2, "the pop-up is not at the centre of the current spot");
        for (int slot = 1; slot <= 30; ++slot)
            QCOMPARE(Spot(5, slot)->Color(), look::Blue);
        // The row above stays white, so the command filled the row of the current spot and not its
        // neighbour.
        QCOMPARE(Spot(4, 2)->Color(), look::White);
    }

    // A click makes its spot the current one but leaves the focus where it is.
    void aClickMakesTheSpotCurrentWithoutTheFocus() {
        uitest::Click(Spot(6, 17));
        QCOMPARE(Focused(), QStringLiteral("PrevButton"));
        Keys(QStringLiteral("F6"));
        QCOMPARE(Focused(), QStringLiteral("Out6TimeSpot17"));
        // Now the grid has the focus, so a click that makes another spot current takes the focus
        // along to it.
        uitest::Click(Spot(2, 5));
        QCOMPARE(Focused(), QStringLiteral("Out2TimeSpot5"));
    }

    // The ring shows on the focused spot only, inside its bevel, and leaves
    // the spot's own colour inside it.
    void theFocusRingIsDrawnInsideTheCurrentSpot() {
        Keys(QStringLiteral("F6 Space"));
        const QImage focused = Spot(1, 1)->grab().toImage();
        // Four samples along pixel row 12: the ring at x 1 and x 22, white just inside it at x 2,
        // and the spot's own blue in the middle at x 12.
        QCOMPARE(focused.pixelColor(1, 12), look::Black);
        QCOMPARE(focused.pixelColor(2, 12), look::White);
        QCOMPARE(focused.pixelColor(12, 12), look::Blue);
        QCOMPARE(focused.pixelColor(22, 12), look::Black);
        Keys(QStringLiteral("Right"));
        const QImage left = Spot(1, 1)->grab().toImage();
        // With the focus gone to the next spot, the ring and the white inside it are both blue
        // again.
        QCOMPARE(left.pixelColor(1, 12), look::Blue);
        QCOMPARE(left.pixelColor(2, 12), look::Blue);
        Keys(QStringLiteral("Tab"));
        QCOMPARE(Spot(1, 2)->grab().toImage().pixelColor(1, 12), look::White);
    }

    // The ruler's current label shows the focus with a ring around its
    // digits that covers none of them, nor the timing-mark bar below.
    void theRulerRingLeavesTheDigitsWhole_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<bool>("endOfScene");
        QTest::addColumn<bool>("timingMark");
        QTest::newRow("first label") << 1 << false << false;
        QTest::newRow("a zero at the left") << 8 << false << false;
        QTest::newRow("last label") << 30 << false << false;
        QTest::newRow("bold end-of-scene label") << 12 << true << false;
        QTest::newRow("over a timing mark's bar") << 5 << false << true;
    }
    void theRulerRingLeavesTheDigitsWhole() {
        QFETCH(int, slot);
        QFETCH(bool, endOfScene);
        QFETCH(bool, timingMark);
        // The mark and the timing bar are set before the plain picture is taken. They then appear
        // in both pictures, and the only difference left is the ring.
        if (endOfScene)
            uitest::Click(RulerLabel(slot));
        // The mark's time is that of the slot's start at 30 slots a second: slot 5 gives 4 / 30,
        // written as 0.133333.
        if (timingMark)
            form->UseTimingMarks({{QString::number((slot - 1) / 30.0, 'f', 6).toStdString(), FrameOf(1, slot), ""}});
        const QImage plain = Grab(form->TimePanel);
        // F6 twice reaches label 1, and slot - 1 Rights lead on from there: none for slot 1, seven
        // for slot 8.
        Keys(QStringLiteral("F6 F6") + QStringLiteral(" Right").repeated(slot - 1));
        QCOMPARE(Focused(), RulerLabel(slot)->objectName());
        const QImage ringed = Grab(form->TimePanel);
        const QRect label = RulerLabel(slot)->geometry();
        // The ring runs two pixels outside the label at the left, top and right. Its bottom is
        // then set by the ruler's bar instead: one pixel row above it, so the two never overlap.
        QRect outline = label.adjusted(-2, -2, 2, 0);
        outline.setBottom(RulerPanel::BarOf(slot).top() - 1);
        ExpectRingAround(plain, ringed, label, outline, ringed.rect());
        // The grabs paint the panel anew, so the picture on screen is checked as well; it may take
        // a few events to catch up.
        QTRY_COMPARE(RulerOnScreen(), ringed);
    }

    // Whatever moves the focus or the ring's label, the ruler on screen is
    // the ruler drawn afresh: no ring is left behind or drawn short.
    void theRulerRingFollowsTheFocus_data() {
        QTest::addColumn<QString>("keys");
        QTest::newRow("to the next label") << "Right";
        QTest::newRow("to the label before") << "Left";
        QTest::newRow("to the buttons") << "Tab";
        QTest::newRow("to the grid") << "S-F6";
        QTest::newRow("the label turns bold and wider") << "Space";
        QTest::newRow("back to the ruler") << "F6 F6 F6 F6";
    }
    void theRulerRingFollowsTheFocus() {
        QFETCH(QString, keys);
        // Seven Rights lead to label 8, which has neighbours on both sides for the ring to move
        // to.
        Keys(QStringLiteral("F6 F6 Right Right Right Right Right Right Right"));
        // The screen has to show the ring at label 8 before the next key, so that a ring left
        // behind there can be noticed afterwards.
        QTRY_COMPARE(RulerOnScreen(), Grab(form->TimePanel));
        Keys(keys);
        QTRY_COMPARE(RulerOnScreen(), Grab(form->TimePanel));
    }

    void theRulerKeysMarkTheEndOfTheScene() {
        // Left at label 1 does not wrap, so the two Rights end at label 3, which Space marks.
        Keys(QStringLiteral("F6 F6 Left Right Right Space"));
        QCOMPARE(Focused(), QStringLiteral("TimeLabel3"));
        QVERIFY(uitest::StoredScene(*form).IsMarked(FrameOf(1, 3)));
        // End does not move the ruler's label: from label 3 the two Rights lead to label 5. Had it
        // jumped to the last label, the focus would not be there.
        Keys(QStringLiteral("End Right Right Enter"));
        QCOMPARE(Focused(), QStringLiteral("TimeLabel5"));
        QVERIFY(uitest::StoredScene(*form).IsMarked(FrameOf(1, 5)));
    }

    void theOverviewIsASliderOfSeconds_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::newRow("right") << "Right Right"
                               << "3 in 3-3";
        QTest::newRow("left stops at 1") << "Right Left Left"
                                         << "1 in 1-1";
        // Up adds 60 seconds and Down takes 60 away: 1, 61, 121, 61.
        QTest::newRow("up a minute, down a minute") << "Up Up Down"
                                                    << "61 in 61-61";
        // 1, 61, 62, 2, and the last Down stops at 1 instead of going below it.
        QTest::newRow("down stops at 1") << "Up Right Down Down"
                                         << "1 in 1-1";
        QTest::newRow("End, then no further") << "End Right Up"
                                              << "240 in 240-240";
        QTest::newRow("Home") << "Right Right Home"
                              << "1 in 1-1";
        // Right makes second 2 both current and the fixed end; each Shift+Right moves only the
        // current end, to 3 and then 4.
        QTest::newRow("Shift stretches") << "Right S-Right S-Right"
                                         << "4 in 2-4";
        // Two Shift+Rights select 1-3 with 3 current; the plain Left goes to 2 and shrinks the
        // selection to that second alone.
        QTest::newRow("a key without Shift ends it") << "S-Right S-Right Left"
                                                     << "2 in 2-2";
    }
    void theOverviewIsASliderOfSeconds() {
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        // A switch in second 200 stretches the overview to the next whole minute, 240 seconds, the
        // limit the End row expects. The frame is set in the buffer directly; PgDn and PgUp then
        // step away and back to second 1 before the overview gets the focus.
        form->Buffer.Frame(FrameOf(200, 1)).OutputBits = 0x01; // a span of four minutes
        Keys(QStringLiteral("PgDn PgUp S-F6 ") + keys);
        const scene::SecondSpan selected = form->Selection();
        QCOMPARE(QStringLiteral("%1 in %2-%3").arg(form->CurrentSecond).arg(selected.first).arg(selected.last), shown);
        QCOMPARE(Focused(), QStringLiteral("OverviewPanel"));
    }

    // Beyond the span the slider reaches the visible second.
    void theOverviewReachesTheVisibleSecond() {
        // Set before Ctrl+G opens the dialog, into whose focused field it types the second and
        // confirms.
        uitest::WhenModal<QDialog>([](QDialog *dialog) {
            QTest::keyClicks(dialog->focusWidget(), QStringLiteral("300"));
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        });
        Key(Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(form->CurrentSecond, 300);
        Keys(QStringLiteral("S-F6 Right"));
        // The scene is empty, so the span alone would end long before second 300. The visible
        // second becomes the slider's end, and Right has nowhere to go.
        QCOMPARE(form->CurrentSecond, 300);
        Keys(QStringLiteral("Left"));
        QCOMPARE(form->CurrentSecond, 299);
    }

    void theButtonsTellTheSecondAndTheWayToTheGrid() {
        // The description follows the visible second: Previous is read in second 1 and Next after
        // PgDn in second 2.
        QCOMPARE(form->PrevButton->accessibleDescription(), QStringLiteral("Second 1. F6: spot grid"));
        Keys(QStringLiteral("PgDn"));
        QCOMPARE(form->NextButton->accessibleDescription(), QStringLiteral("Second 2. F6: spot grid"));
        QCOMPARE(form->FrameLabel->accessibleName(), QStringLiteral("Second 2"));
    }

    // What a screen reader finds on the grid, the ruler and the overview,
    // and what their actions do. An action that opens a dialog returns first.
    void screenReadersCanActOnEveryRegion() {
        QAccessibleInterface *spot = QAccessible::queryAccessibleInterface(Spot(2, 5));
        QCOMPARE(spot->role(), QAccessible::Cell);
        QVERIFY(spot->state().focusable && spot->state().checkable && !spot->state().checked);
        QCOMPARE(spot->actionInterface()->actionNames(), QStringList{QStringLiteral("Toggle")});
        spot->actionInterface()->doAction(QStringLiteral("Toggle"));
        // The action takes effect only after doAction has returned, so the test waits for the
        // colour. The same interface then reports the new state and name.
        QTRY_COMPARE(Spot(2, 5)->Color(), look::Blue);
        QVERIFY(spot->state().checked);
        QCOMPARE(spot->text(QAccessible::Name), QStringLiteral("Output 2, slot 05: on"));
        // Toggled as a click toggles it, the spot is the current one.
        Keys(QStringLiteral("F6"));
        // F6 goes to the grid's current spot, so the focus landing here shows that the action
        // moved it as a click does.
        QVERIFY(spot->state().focused);

        // Output 3 is a level row. Its spots offer Press instead of Toggle and have no checked
        // state, since a press opens the dialog.
        QAccessibleInterface *level = QAccessible::queryAccessibleInterface(Spot(3, 8));
        QCOMPARE(level->actionInterface()->actionNames(), QStringList{QStringLiteral("Press")});
        QVERIFY(!level->state().checkable);
        QString dialogName;
        uitest::WhenModal<TLevelForm>([&dialogName](TLevelForm *dialog) {
            dialogName = dialog->accessibleName();
            dialog->LevelTrackBar->setValue(40);
            dialog->accept();
        });
        level->actionInterface()->doAction(QStringLiteral("Press"));
        // The name is filled in only when the dialog is up. If it is still empty here, doAction
        // returned before the dialog opened.
        QVERIFY2(dialogName.isEmpty(), "the Press action waited for the dialog");
        QTRY_COMPARE(Spot(3, 8)->Tag(), 40);
        QCOMPARE(dialogName, QStringLiteral("Level of output 3, slot 08"));

        QAccessibleInterface *slot = QAccessible::queryAccessibleInterface(RulerLabel(9));
        QCOMPARE(slot->actionInterface()->actionNames(), QStringList{QStringLiteral("Mark end of scene")});
        QVERIFY(!slot->state().checked);
        slot->actionInterface()->doAction(QStringLiteral("Mark end of scene"));
        QTRY_VERIFY(uitest::StoredScene(*form).IsMarked(FrameOf(1, 9)));
        QVERIFY(slot->state().checked);
        QCOMPARE(slot->text(QAccessible::Name), QStringLiteral("Slot 09, end of scene"));

        QAccessibleInterface *overview = QAccessible::queryAccessibleInterface(form->OverviewPanel);
        QCOMPARE(overview->role(), QAccessible::Slider);
        QCOMPARE(overview->valueInterface()->currentValue().toInt(), 1);
        // The few edits so far lie in second 1, and the slider still reaches a whole minute.
        QCOMPARE(overview->valueInterface()->maximumValue().toInt(), 60);
        overview->valueInterface()->setCurrentValue(42);
        QTRY_COMPARE(form->CurrentSecond, 42);
        QCOMPARE(overview->valueInterface()->currentValue().toInt(), 42);
    }

    // A reader asking the window what lies under a point is led down to the
    // spot or ruler label drawn there, not to the table or the tick under it.
    void screenReadersFindWhatIsUnderAPoint_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("endOfScene");
        QTest::newRow("first slot") << "Out1TimeSpot1" << 0;
        QTest::newRow("last slot") << "Out1TimeSpot30" << 0;
        QTest::newRow("last output") << "Out8TimeSpot17" << 0;
        QTest::newRow("level row") << "Out3TimeSpot8" << 0;
        QTest::newRow("ruler label") << "TimeLabel5" << 0;
        QTest::newRow("first ruler label") << "TimeLabel1" << 0;
        QTest::newRow("last ruler label") << "TimeLabel30" << 0;
        QTest::newRow("end-of-scene label") << "TimeLabel12" << 12;
    }
    void screenReadersFindWhatIsUnderAPoint() {
        QFETCH(QString, target);
        QFETCH(int, endOfScene);
        // A row with 0 sets no mark; otherwise the click marks that slot, so the label is looked
        // up in its marked form.
        if (endOfScene)
            uitest::Click(RulerLabel(endOfScene));
        QWidget *widget = form->FindComponent(target);
        const QPoint centre = widget->mapToGlobal(uitest::CentreOf(widget));
        QAccessibleInterface *found = QAccessible::queryAccessibleInterface(form.get());
        QStringList path;
        // Walks down as a reader does, asking each object in turn for its child at the point until
        // one has none there. The last one found must be the widget itself, and the names on the
        // way are kept for the failure message.
        while (QAccessibleInterface *under = found->childAt(centre.x(), centre.y())) {
            found = under;
            path << found->text(QAccessible::Name);
        }
        QVERIFY2(found->object() == widget, qPrintable(path.join(QStringLiteral(" > "))));
    }

    // While a dialog holds the window, a reader's actions on the window are
    // dropped, as its mouse and keys are: none edits under the dialog, and a
    // Press given twice opens one dialog.
    void aDialogBlocksTheReadersActionsOnTheWindow() {
        QAccessibleInterface *level = QAccessible::queryAccessibleInterface(Spot(3, 2));
        QStringList happened;
        int dialogs = 0;
        // Everything in this handler happens while the level dialog is modal: one action each on a
        // spot, a ruler label, the overview and a menu item, none of which may have an effect.
        uitest::WhenModal<TLevelForm>([&](TLevelForm *dialog) {
            ++dialogs;
            QAccessible::queryAccessibleInterface(Spot(1, 4))->actionInterface()->doAction(QStringLiteral("Toggle"));
            QAccessible::queryAccessibleInterface(RulerLabel(6))
                ->actionInterface()
                ->doAction(QStringLiteral("Mark end of scene"));
            QAccessible::queryAccessibleInterface(form->OverviewPanel)->valueInterface()->setCurrentValue(5);
            QAccessible::queryAccessibleInterface(form->findChild<QAction *>(QStringLiteral("GoToSecond1")))
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::pressAction());
            // Actions are carried out later than they are asked for, so the event loop gets time
            // to run any that were not dropped, before the dialog closes.
            QTest::qWait(50);
            // Noted in a list instead of checked with QVERIFY, which would leave the lambda early
            // and the dialog open.
            if (QApplication::activeModalWidget() != dialog)
                happened << QStringLiteral("another dialog");
            dialog->LevelTrackBar->setValue(40);
            dialog->accept();
        });
        level->actionInterface()->doAction(QStringLiteral("Press"));
        // The second Press comes before the first has opened its dialog, so nothing is modal yet,
        // and it must still not lead to a second dialog.
        level->actionInterface()->doAction(QStringLiteral("Press"));
        QTRY_COMPARE(Spot(3, 2)->Tag(), 40);
        // Time for a second dialog to turn up before the dialogs are counted.
        QTest::qWait(50);
        QCOMPARE(dialogs, 1);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(happened, QStringList());
        QCOMPARE(form->CurrentSecond, 1);
        QCOMPARE(Spot(1, 4)->Color(), look::White);
        QVERIFY(!uitest::StoredScene(*form).IsMarked(FrameOf(1, 6)));
        // The level is the latest edit to undo, so none of the blocked actions recorded one after
        // it.
        QCOMPARE(form->Undo1->text(), QStringLiteral("&Undo Level"));
    }

    // The spots are one table, once each: its rows are the outputs, its
    // columns the ruler's slots, and its name follows the visible second.
    void theSpotsAreATableNamedAfterTheSecond() {
        QWidget *grid = form->findChild<QWidget *>(QStringLiteral("SpotGrid"));
        QVERIFY(grid);
        QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
        QCOMPARE(table->role(), QAccessible::Table);
        QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Spots, second 1"));
        QAccessibleTableInterface *cells = table->tableInterface();
        QVERIFY(cells);
        QCOMPARE(cells->rowCount(), 8);
        QCOMPARE(cells->columnCount(), 30);
        // The table counts from 0 while the names count from 1: row 2 is output 3 and column 6 is
        // slot 07.
        QCOMPARE(cells->rowDescription(2), QStringLiteral("Output 3"));
        QCOMPARE(cells->columnDescription(6), QStringLiteral("07"));
        QAccessibleInterface *cell = cells->cellAt(4, 9);
        QCOMPARE(cell->object(), static_cast<QObject *>(Spot(5, 10)));
        QCOMPARE(cell->parent(), table);
        // 8 outputs of 30 slots each: the table's children are the spots alone, and the headers
        // are not among them.
        QCOMPARE(table->childCount(), 240);
        // Children are numbered row by row, so row 4 and column 9 give 129.
        QCOMPARE(table->indexOfChild(cell), 4 * 30 + 9);
        QAccessibleTableCellInterface *place = cell->tableCellInterface();
        QCOMPARE(place->rowIndex(), 4);
        QCOMPARE(place->columnIndex(), 9);
        // The headers are existing widgets: the ruler's label for the slot and, from an array
        // counted from 0, the output's label.
        QCOMPARE(place->columnHeaderCells().value(0)->object(), static_cast<QObject *>(RulerLabel(10)));
        QCOMPARE(place->rowHeaderCells().size(), 1);
        QCOMPARE(place->rowHeaderCells().value(0)->object(), static_cast<QObject *>(form->OutLabel[4]));
        QCOMPARE(place->rowHeaderCells().value(0)->text(QAccessible::Name), QStringLiteral("Output 5"));
        // The row panels no longer hold the spots for a reader.
        QCOMPARE(QAccessible::queryAccessibleInterface(form->OutPanel[4])->childCount(), 0);
        // The mouse goes through the table to the spots.
        uitest::Click(Spot(5, 10));
        QCOMPARE(Spot(5, 10)->Color(), look::Blue);
        Keys(QStringLiteral("PgDn"));
        // Asked of the same interface as before, so the name is worked out on each request and not
        // kept from the first.
        QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Spots, second 2"));
    }

    // A reader's action on a menu item returns before the dialog the item
    // opens, which then opens as from the keyboard.
    void aMenuItemsActionReturnsBeforeItsDialog() {
        QAccessibleInterface *menu =
            QAccessible::queryAccessibleInterface(form->findChild<QMenu *>(QStringLiteral("Edit1")));
        // The item is found by its accessible name, so the dots that belong to its caption are
        // part of the search.
        QAccessibleInterface *goTo = nullptr;
        for (int index = 0; index < menu->childCount(); ++index)
            if (menu->child(index)->text(QAccessible::Name) == QStringLiteral("Go to Second..."))
                goTo = menu->child(index);
        QVERIFY(goTo);
        QCOMPARE(goTo->role(), QAccessible::MenuItem);
        QCOMPARE(goTo->text(QAccessible::Accelerator),
                 QKeySequence(Qt::CTRL | Qt::Key_G).toString(QKeySequence::NativeText));
        QCOMPARE(goTo->parent()->object(), menu->object());
        bool opened = false;
        uitest::WhenModal<QDialog>([&opened](QDialog *dialog) {
            opened = true;
            QTest::keyClicks(dialog->focusWidget(), QStringLiteral("9"));
            QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        });
        goTo->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The handler sets the flag once the dialog is up, so a false value here shows that the
        // action did not wait for it.
        QVERIFY2(!opened, "the action waited for the dialog");
        QTRY_COMPARE(form->CurrentSecond, 9);
        QVERIFY(opened);
        // A disabled item must offer a reader no action at all, rather than one that does nothing.
        form->Undo1->setEnabled(false);
        for (int index = 0; index < menu->childCount(); ++index)
            if (menu->child(index)->object() == form->Undo1)
                QVERIFY(menu->child(index)->actionInterface()->actionNames().isEmpty());
    }

    // Tab reaches the web address after Close, and Enter or Space opens it.
    void theAboutBoxOpensItsAddressFromTheKeyboard() {
        OpenedAddresses addresses;
        // Both schemes go to the catcher, so the test does not depend on which one the address
        // uses and no browser is started.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &addresses, "Open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &addresses, "Open");
        TAboutForm about(form.get());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QApplication::setActiveWindow(&about);
        // The box opens with the focus on its button, from where one Tab reaches the address.
        QCOMPARE(QApplication::focusWidget(), about.Button1);
        QTest::keyClick(&about, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(about.Label8));
        // Sent to the focused label itself, not to the box.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(addresses.opened.size(), 2);
        // Enter on the address opens it without also pressing the box's button, which would close
        // it.
        QVERIFY(about.isVisible());
        // The handlers refer to a local object, so they are removed before it goes out of scope.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    // The address's ring lies around it, clear of its letters and underline.
    void theAboutBoxsRingLeavesTheAddressWhole() {
        TAboutForm about(form.get());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QApplication::setActiveWindow(&about);
        // Taken while the button still has the focus, so it shows the address without its ring.
        const QImage plain = Grab(&about);
        QTest::keyClick(&about, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(about.Label8));
        const QRect label = about.Label8->geometry();
        // The Close button, which had the focus, is no part of it.
        const QRect outline = label.adjusted(-2, -2, 2, 2);
        // Only four pixels around the ring are compared, not the whole box, because the button
        // changes its look as it loses the focus.
        ExpectRingAround(plain, Grab(&about), label, outline, outline.adjusted(-4, -4, 4, 4));
    }
};

// Makes the QApplication and runs the slots. The moc file is included after it because the classes
// with Q_OBJECT are defined in a source file, not in a header.
QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
