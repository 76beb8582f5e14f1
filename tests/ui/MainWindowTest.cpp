/*
 * Drives a shown TMainForm with synthetic clicks, key presses and direct calls, then compares what
 * the widgets display with what the scene buffer holds. A new form is built before each test
 * function and each data row and destroyed afterwards, so no test sees another's edits. Controls
 * are looked up by one-based row and slot. The main path under test runs from the visible spots
 * into the buffer through PopulateBuffer and back onto the spots through PopulateFrames; a step
 * button has to do both. Frame numbers follow second * 30 + slot - 1, so second 1 starts at frame
 * 30.
 */
#include "MainUnit.h"
#include "UiTestSupport.h"
#include "ui/support/WindowLook.h"
#include "ui/view/OverviewStrip.h"
#include "ui/view/RulerPanel.h"
#include "ui/view/SpotPanel.h"
#include "ui/widgets/BevelPanel.h"
#include "ui/widgets/ScrollBox.h"

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QtTest>

#include <memory>

using scene::FrameOf;

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Owns the window under test. The pointers returned by the lookup helpers belong to this form,
    // so they must not be kept past cleanup.
    std::unique_ptr<TMainForm> form;

    SpotPanel *Spot(int row, int slot) const { return uitest::SpotOf(*form, row, slot); }
    // Builds the component name from the slot without padding, so slot 7 looks up "TimeLabel7"
    // although its text is "07". The cast gives null if the name is unknown or the component is
    // not a QLabel.
    QLabel *RulerLabel(int slot) const {
        return qobject_cast<QLabel *>(form->FindComponent(QStringLiteral("TimeLabel%1").arg(slot)));
    }
    BevelPanel *RulerMark(int slot) const {
        return qobject_cast<BevelPanel *>(form->FindComponent(QStringLiteral("TimeMark%1").arg(slot)));
    }
    // Jumps straight to a second without pressing a step button. PopulateFrames redraws the spots
    // from the buffer, so call this before editing spots, and fill the buffer for that second
    // beforehand if the test needs content on screen.
    void ShowSecond(int second) {
        form->CurrentSecond = form->SelectionAnchor = second;
        form->PopulateFrames();
    }

private slots:
    // Runs before each test function and before each row of a data-driven one. Waiting for
    // exposure matters because later tests read geometry, grab pixels and send input to the native
    // window.
    void init() {
        form = std::make_unique<TMainForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void captionBeforeAndAfterShow() {
        // This second form is never shown, so it still has the caption from construction, while
        // the shown form's caption carries the Version text.
        TMainForm hidden;
        QCOMPARE(hidden.windowTitle(), QStringLiteral("Kelvra Scene Editor v0.1a"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Kelvra Scene Editor v0.3a"));
        QCOMPARE(form->Version, QStringLiteral("0.3a"));
    }

    // A new form shows second 1, and the display pads it to five digits. All 8 * 30 spots must
    // exist, be white and carry no caption, hint or tag.
    void startsOnAnEmptyFirstSecond() {
        QCOMPARE(form->CurrentSecond, 1);
        QCOMPARE(form->SpotWidth, 24);
        QCOMPARE(form->SpotHeight, 24);
        QVERIFY(form->CurrentFileName.isEmpty());
        QCOMPARE(form->FrameLabel->text(), QStringLiteral("00001"));
        QVERIFY(form->StatusBar1Panel->text().isEmpty());
        for (int row = 1; row <= 8; ++row)
            for (int slot = 1; slot <= 30; ++slot) {
                SpotPanel *spot = Spot(row, slot);
                // Stops the test with the failing row and slot before a null spot could be
                // dereferenced below.
                QVERIFY2(spot, qPrintable(QStringLiteral("row %1 slot %2").arg(row).arg(slot)));
                QCOMPARE(spot->Color(), look::White);
                QVERIFY(spot->Caption().isEmpty());
                QVERIFY(spot->Hint().isEmpty());
                QCOMPARE(spot->Tag(), 0);
                QCOMPARE(spot->focusPolicy(), Qt::NoFocus);
            }
        for (int slot = 1; slot <= 30; ++slot) {
            // Pads to two digits with a leading zero: slot 7 gives "07", slot 30 gives "30".
            QCOMPARE(RulerLabel(slot)->text(), QStringLiteral("%1").arg(slot, 2, 10, QLatin1Char('0')));
            QCOMPARE(RulerLabel(slot)->palette().color(QPalette::WindowText), look::Black);
            QVERIFY(!RulerLabel(slot)->font().bold());
            QVERIFY(RulerLabel(slot)->toolTip().isEmpty());
            QCOMPARE(RulerMark(slot)->Color(), look::Black);
        }
        // Names just past the grid's last row and last slot must find nothing, which pins the grid
        // at 8 rows of 30 slots.
        QVERIFY(!form->FindComponent(QStringLiteral("Out9TimeSpot1")));
        QVERIFY(!form->FindComponent(QStringLiteral("Out1TimeSpot31")));
    }

    void layout_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("geometry");
        for (int row = 1; row <= 8; ++row) {
            // Rows repeat every 29 pixels, a 26 pixel panel plus a 3 pixel gap: row 3 starts at 25
            // + 29 * 2 = 83.
            const int top = 25 + 29 * (row - 1);
            QTest::addRow("Out%dPanel", row) << QStringLiteral("Out%1Panel").arg(row) << QRect(0, top, 750, 26);
            // The 6 pixel offset centres a 13 pixel high label on its 26 pixel high row. Labels
            // and rows have different parents, so the two positions must be kept in step by hand.
            QTest::addRow("OutLabel%d", row) << QStringLiteral("OutLabel%1").arg(row) << QRect(71, top + 6, 50, 13);
        }
        QTest::newRow("TimePanel") << "TimePanel" << QRect(0, 0, 750, 23);
        QTest::newRow("SecondLabel") << "SecondLabel" << QRect(645, 262, 45, 13);
        QTest::newRow("FrameLabel") << "FrameLabel" << QRect(694, 257, 51, 20);
        QTest::newRow("PrevButton") << "PrevButton" << QRect(593, 280, 75, 25);
        QTest::newRow("NextButton") << "NextButton" << QRect(670, 280, 75, 25);
        // Spot positions are relative to their own row panel, so y is 1 in whichever row. With a
        // 25 pixel pitch, slot 7 is at 1 + 25 * 6 = 151 and slot 30 at 726.
        QTest::newRow("first spot") << "Out1TimeSpot1" << QRect(1, 1, 24, 24);
        QTest::newRow("row 3 slot 7") << "Out3TimeSpot7" << QRect(151, 1, 24, 24);
        QTest::newRow("last spot") << "Out8TimeSpot30" << QRect(726, 1, 24, 24);
        QTest::newRow("first mark") << "TimeMark1" << QRect(12, 1, 1, 23);
        QTest::newRow("last mark") << "TimeMark30" << QRect(737, 1, 1, 23);
    }
    void layout() {
        QFETCH(QString, control);
        QFETCH(QRect, geometry);
        // Searches the form's whole widget tree by object name, so a control may be nested at any
        // depth. The geometry compared is relative to its direct parent.
        auto *widget = form->findChild<QWidget *>(control);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), geometry);
    }

    void rulerLabelsSitBesideTheirMarks() {
        for (int slot = 1; slot <= 30; ++slot) {
            // Marks share the spots' 25 pixel pitch and stand at the middle of their column: slot
            // 1 covers x 1 to 24 and its mark is at 12.
            QCOMPARE(RulerMark(slot)->x(), 12 + 25 * (slot - 1));
            QCOMPARE(RulerLabel(slot)->pos(), QPoint(RulerMark(slot)->x() - 6, 5));
        }
    }

    void windowSizeAndPlace() {
        QCOMPARE(form->size(), QSize(889, 423));
        QCOMPARE(form->statusBar()->height(), 19);
        QCOMPARE(form->StatusBar1Panel->width(), 250);
        QVERIFY(!form->statusBar()->isSizeGripEnabled());
        const QRect screen = form->screen()->availableGeometry();
        // Some platforms place the frame where the window was asked to go.
        const int frameLeft = form->geometry().x() - form->frameGeometry().x();
        const int frameTop = form->geometry().y() - form->frameGeometry().y();
        // The window should be centred on the available screen area. The tolerance allows for the
        // frame being centred instead of the client area, plus one pixel because the centre of an
        // even-sized rectangle is rounded.
        QVERIFY(qAbs(form->geometry().center().x() - screen.center().x()) <= frameLeft + 1);
        QVERIFY(qAbs(form->geometry().center().y() - screen.center().y()) <= frameTop + 1);
        // The output labels' panel runs down the left edge between menu and status bar.
        QCOMPARE(form->Panel9->mapTo(form.get(), QPoint(0, 0)), QPoint(0, form->menuBar()->height()));
        QCOMPARE(form->Panel9->width(), 129);
        // Maps the point one pixel below the panel's last line, so equality means that the panel
        // ends exactly where the status bar starts, with neither gap nor overlap.
        QCOMPARE(form->Panel9->mapTo(form.get(), QPoint(0, form->Panel9->height())).y(), form->statusBar()->y());
        QCOMPARE(form->ScrollBox1->Color(), look::SkyBlue);
        QCOMPARE(form->ScrollBox1->mapTo(form.get(), QPoint(0, 0)).x(), 129);
        QCOMPARE(form->ScrollBox1->width(), 889 - 129);
        QCOMPARE(form->TimePanel->Color(), look::White);
    }

    // The scroll box scrolls a window made smaller than its controls, the
    // output labels beside their rows, and a click lands on the spot under
    // the pointer; made larger, the sky blue
    // grows below an overview that keeps its place and height.
    void theScrollBoxScrollsASmallWindowAndGrowsWithALargeOne() {
        // Joins both visibility flags into one string, horizontal first, so a failed comparison
        // shows the state of both bars: "1 0" means only the horizontal one is visible.
        const auto scrollBars = [this] {
            return QStringLiteral("%1 %2")
                .arg(form->ScrollBox1->horizontalScrollBar()->isVisible())
                .arg(form->ScrollBox1->verticalScrollBar()->isVisible());
        };
        // Taken before any resize, as the reference for the checks after shrinking and after
        // growing.
        const QRect overview = form->OverviewPanel->geometry();
        const QPoint gridOnWindow = form->TimePanel->mapTo(form.get(), QPoint(0, 0));
        QCOMPARE(scrollBars(), QStringLiteral("0 0"));
        QCOMPARE(gridOnWindow, QPoint(129, form->menuBar()->height()));
        QCOMPARE(form->ScrollBox1->Contents()->size(), form->ScrollBox1->size());

        form->resize(500, 250);
        // The bars appear when the resize has been laid out, so this retries while events are
        // processed. It also has to come before the scrolling below, which relies on the bars' new
        // maximum values.
        QTRY_COMPARE(scrollBars(), QStringLiteral("1 1"));
        form->ScrollBox1->horizontalScrollBar()->setValue(form->ScrollBox1->horizontalScrollBar()->maximum());
        form->ScrollBox1->verticalScrollBar()->setValue(form->ScrollBox1->verticalScrollBar()->maximum());
        SpotPanel *lastSpot = Spot(8, 30);
        // The spot's rectangle is mapped into viewport coordinates and must lie wholly inside the
        // viewport. A partly hidden spot fails even if its centre could be clicked.
        const QRect view(QPoint(0, 0), form->ScrollBox1->viewport()->size());
        const QPoint inView = lastSpot->mapTo(form->ScrollBox1->viewport(), QPoint(0, 0));
        QVERIFY2(view.contains(QRect(inView, lastSpot->size())), "the last spot cannot be scrolled into view");
        uitest::Click(lastSpot);
        QCOMPARE(lastSpot->Color(), look::Blue);
        for (int row = 1; row <= 8; ++row) {
            // Labels and rows have different parents, so their middles are compared in window
            // coordinates. One pixel of difference is allowed because the heights 13 and 26 round
            // differently.
            const auto middleOnWindow = [this](QWidget *widget) {
                return widget->mapTo(form.get(), widget->rect().center()).y();
            };
            QVERIFY(qAbs(middleOnWindow(form->OutLabel[row - 1]) - middleOnWindow(form->OutPanel[row - 1])) <= 1);
        }
        QCOMPARE(form->OverviewPanel->geometry(), overview);

        form->resize(1200, 800);
        QTRY_COMPARE(scrollBars(), QStringLiteral("0 0"));
        QCOMPARE(form->TimePanel->mapTo(form.get(), QPoint(0, 0)), gridOnWindow);
        QCOMPARE(form->OverviewPanel->geometry(), overview);
        const QImage contents = form->ScrollBox1->Contents()->grab().toImage();
        // A grabbed image is measured in device pixels, so the expected size is scaled: 1200 - 129
        // = 1071 logical pixels wide becomes 2142 at a ratio of 2.
        QCOMPARE(contents.size(), QSize(1200 - 129, form->ScrollBox1->height()) * contents.devicePixelRatio());
        // Samples a point near the bottom edge, in the area gained by enlarging the window.
        QCOMPARE(contents.pixelColor(400, contents.height() - 10), look::SkyBlue);
    }

    void outputLabels() {
        for (int row = 1; row <= 8; ++row) {
            QLabel *label = form->OutLabel[row - 1];
            QCOMPARE(label->text(), QStringLiteral("Output %1").arg(row));
            QVERIFY(label->font().bold());
            QVERIFY(label->alignment() & Qt::AlignRight);
            // Outputs 3 and 4, which hold levels where the others are switches, are set apart in
            // maroon. The rest are compared with the form's own palette, since the default text
            // colour depends on the platform theme.
            const QColor expected = row == 3 || row == 4 ? look::Maroon : form->palette().color(QPalette::WindowText);
            QCOMPARE(label->palette().color(QPalette::WindowText), expected);
        }
    }

    void everyCaptionFitsItsControl() { QCOMPARE(uitest::CaptionsThatDoNotFit(form.get()), QStringList()); }

    // Every spot state the grid can show survives being stored and shown again.
    void spotStatesRoundTripThroughTheBuffer() {
        // Second 2, slot 1 is frame 2 * 30 + 0 = 60. The frames written below are therefore slots
        // 1, 2 and 30 of the second that the first step will show.
        const int frame = FrameOf(2, 1);
        scene::FrameBuffer &buffer = form->Buffer;
        buffer.Frame(frame) = {0xFF, 200, 1};      // every switch, a mark and an out-of-range level
        buffer.Frame(frame + 1) = {0x04, 127, 0};  // a stray single mark bit
        buffer.Frame(frame + 29) = {0x90, 0, 255}; // outputs 5 and 8, the largest level
        // A copy, not a view, because the steps below write to the buffer and the comparison at
        // the end needs the bytes from before.
        const std::vector<std::uint8_t> before(buffer.Bytes().begin(), buffer.Bytes().end());

        // Stepping to second 2 loads the prepared frames into the spots. Second 1 is stored on the
        // way and must stay as it was.
        form->NextButton->click();
        QCOMPARE(form->FrameLabel->text(), QStringLiteral("00002"));
        // Outputs 3 and 4 are left out: their bits in OutputBits take part in the end mark, and
        // their spots show the level bytes in yellow.
        for (int row : {1, 2, 5, 6, 7, 8})
            QCOMPARE(Spot(row, 1)->Color(), look::Blue);
        QCOMPARE(Spot(3, 1)->Color(), look::Yellow);
        QCOMPARE(Spot(3, 1)->Caption(), QStringLiteral("200"));
        QCOMPARE(Spot(3, 1)->Hint(), QStringLiteral("200"));
        QCOMPARE(Spot(3, 1)->Tag(), 200);
        QCOMPARE(Spot(4, 1)->Caption(), QStringLiteral("1"));
        QCOMPARE(Spot(1, 2)->Color(), look::White);
        QCOMPARE(Spot(3, 2)->Caption(), QStringLiteral("127"));
        QCOMPARE(Spot(4, 30)->Tag(), 255);
        QCOMPARE(Spot(5, 30)->Color(), look::Blue);
        // 0x90 has bits 4 and 7 set. Output n uses bit n - 1, so outputs 5 and 8 are on and output
        // 6 between them stays off.
        QCOMPARE(Spot(6, 30)->Color(), look::White);
        QCOMPARE(Spot(8, 30)->Color(), look::Blue);
        QCOMPARE(RulerLabel(1)->palette().color(QPalette::WindowText), look::Red);
        // The single bit 0x04 must not be shown as an end mark, yet the byte comparison below
        // requires it to survive storing.
        QCOMPARE(RulerLabel(2)->palette().color(QPalette::WindowText), look::Black);

        // Leaving second 2 writes its spots back into the buffer, and returning reads them again.
        // Any state that the spots cannot carry would change the bytes.
        form->PrevButton->click();
        form->NextButton->click();
        const std::vector<std::uint8_t> after(buffer.Bytes().begin(), buffer.Bytes().end());
        QVERIFY(after == before);
    }

    void levelSpotStoresOnlyWhileYellow() {
        SpotPanel *spot = Spot(3, 1);
        // Sets tag and colour directly, without a click, so that only PopulateBuffer's reading of
        // the spot is tested. The tag holds the level and yellow marks it as active.
        spot->SetTag(90);
        spot->SetColor(look::Yellow);
        form->PopulateBuffer();
        QCOMPARE(form->Buffer.Level(FrameOf(1, 1), 3), 90);

        // The tag is still 90 here; only the colour has changed. Storing 0 shows that the colour
        // decides whether the tag counts, and the redraw then clears the spot to white.
        spot->SetColor(look::Blue);
        form->PopulateBuffer();
        QCOMPARE(form->Buffer.Level(FrameOf(1, 1), 3), 0);
        form->PopulateFrames();
        QCOMPARE(spot->Color(), look::White);
        QCOMPARE(spot->Tag(), 0);
        QVERIFY(spot->Caption().isEmpty());
    }

    // Each button once; where they wrap and stop is EditSessionTest's.
    void stepping_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("next");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("display");
        QTest::newRow("next from the first") << 1 << true << 2 << "00002";
        QTest::newRow("previous") << 42 << false << 41 << "00041";
    }
    void stepping() {
        QFETCH(int, from);
        QFETCH(bool, next);
        QFETCH(int, to);
        QFETCH(QString, display);
        ShowSecond(from);
        Spot(7, 30)->SetColor(look::Blue); // the visible second is stored before the step
        // Puts a level into the destination second before the step, so its caption proves that the
        // new second was loaded. For the step from 1 to 2 this is frame 61.
        form->Buffer.SetLevel(FrameOf(to, 2), 4, 33);
        uitest::Click(next ? form->NextButton : form->PrevButton);
        QCOMPARE(form->CurrentSecond, to);
        QCOMPARE(form->FrameLabel->text(), display);
        // The edit has to be in the second that was left: from second 1, slot 30 is frame 59. The
        // same spot must then be white, because the destination second has nothing there.
        QVERIFY(form->Buffer.SwitchOn(FrameOf(from, 30), 7));
        QCOMPARE(Spot(4, 2)->Caption(), QStringLiteral("33"));
        QCOMPARE(Spot(7, 30)->Color(), look::White);
    }

    void outputFiveSurvivesNextAndPrevious() {
        uitest::Click(Spot(5, 1));
        uitest::Click(form->NextButton);
        QCOMPARE(Spot(5, 1)->Color(), look::White);
        uitest::Click(form->PrevButton);
        QCOMPARE(Spot(5, 1)->Color(), look::Blue);
        // Compares the whole byte, so it also shows that no other output was switched on. Frame 30
        // is second 1, slot 1, and 0x10 is the bit for output 5.
        QCOMPARE(form->Buffer.Frame(30).OutputBits, 0x10);
    }

    void rulerClickMovesTheMark() {
        // Places the old mark in a second that is not visible, at frame 31, so the click has to
        // clear it in the buffer and not just on the ruler.
        form->Buffer.MarkEndOfScene(1, 2);
        ShowSecond(3);
        uitest::Click(RulerLabel(5));

        // Second 3, slot 5 is frame 3 * 30 + 4 = 94.
        QVERIFY(form->Buffer.IsMarked(94));
        QVERIFY(!form->Buffer.IsMarked(FrameOf(1, 2)));
        QCOMPARE(RulerLabel(5)->palette().color(QPalette::WindowText), look::Red);
        QVERIFY(RulerLabel(5)->font().bold());
        QCOMPARE(RulerLabel(5)->toolTip(), QStringLiteral("End of scene"));
        QCOMPARE(RulerMark(5)->Color(), look::Red);
        QCOMPARE(RulerMark(5)->toolTip(), QStringLiteral("End of scene"));
        // Unmarked slots now offer the click hint, whereas a newly opened window has no ruler
        // tooltips at all.
        QCOMPARE(RulerLabel(4)->toolTip(), QStringLiteral("Click to mark End of Scene"));
        QCOMPARE(RulerMark(4)->toolTip(), QStringLiteral("Click to mark End of Scene"));

        // Two steps back lead to second 1, where the old mark was. Slot 5 must be black as well,
        // because its mark belongs to second 3 and the ruler shows only the visible second.
        uitest::Click(form->PrevButton);
        uitest::Click(form->PrevButton);
        QCOMPARE(RulerLabel(2)->palette().color(QPalette::WindowText), look::Black);
        QVERIFY(!RulerLabel(2)->font().bold());
        QCOMPARE(RulerMark(2)->Color(), look::Black);
        QCOMPARE(RulerLabel(5)->palette().color(QPalette::WindowText), look::Black);
    }

    // Moving the end mark must not discard spots edited just before: the edit has to be both on
    // screen and in the buffer at frame 33, next to the new mark at frame 59.
    void rulerClickKeepsTheVisibleEdits() {
        uitest::Click(Spot(1, 4));
        uitest::Click(RulerLabel(30));
        QCOMPARE(Spot(1, 4)->Color(), look::Blue);
        QVERIFY(form->Buffer.SwitchOn(FrameOf(1, 4), 1));
        QVERIFY(form->Buffer.IsMarked(FrameOf(1, 30)));
    }

    void rulerMarksAndRowBackgroundsIgnoreClicks() {
        const std::vector<std::uint8_t> before(form->Buffer.Bytes().begin(), form->Buffer.Bytes().end());
        // These clicks go to the native window, not to a chosen widget, so Qt's own hit testing
        // decides what receives them.
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          uitest::InWindow(RulerMark(3), QPoint(0, 20))); // below its label
        // Spot 1 covers x 1 to 24 and spot 2 starts at 26, so x 25 is the single pixel between
        // them.
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          uitest::InWindow(form->OutPanel[0], QPoint(25, 12))); // gap between spots 1 and 2
        // Spots cover y 1 to 24 of the 26 pixel panel, so y 25 is just below spot 2.
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          uitest::InWindow(form->OutPanel[0], QPoint(30, 25))); // panel edge under spot 2
        const std::vector<std::uint8_t> after(form->Buffer.Bytes().begin(), form->Buffer.Bytes().end());
        QVERIFY(after == before);
        for (int slot = 1; slot <= 30; ++slot)
            QCOMPARE(Spot(1, slot)->Color(), look::White);
        QCOMPARE(RulerMark(3)->Color(), look::Black);
    }

    // For the letter keys the focus starts on the opposite button, so reaching the expected second
    // proves that the letter chose the button and not the focus. For Enter and Space the focused
    // button decides. Ctrl+N and an unrelated letter must leave second 5 in place.
    void keyboard_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("focusOnNext");
        QTest::addColumn<int>("expectedSecond");
        // Starting from second 5 with the named button focused.
        QTest::newRow("Alt+N") << int(Qt::Key_N) << int(Qt::AltModifier) << false << 6;
        QTest::newRow("Alt+P") << int(Qt::Key_P) << int(Qt::AltModifier) << true << 4;
        QTest::newRow("N alone") << int(Qt::Key_N) << int(Qt::NoModifier) << false << 6;
        QTest::newRow("P alone") << int(Qt::Key_P) << int(Qt::NoModifier) << true << 4;
        QTest::newRow("Shift+N") << int(Qt::Key_N) << int(Qt::ShiftModifier) << false << 6;
        QTest::newRow("Shift+P") << int(Qt::Key_P) << int(Qt::ShiftModifier) << true << 4;
        QTest::newRow("Alt+Shift+N") << int(Qt::Key_N) << int(Qt::AltModifier | Qt::ShiftModifier) << false << 6;
        QTest::newRow("Alt+Shift+P") << int(Qt::Key_P) << int(Qt::AltModifier | Qt::ShiftModifier) << true << 4;
        QTest::newRow("Ctrl+N") << int(Qt::Key_N) << int(Qt::ControlModifier) << false << 5;
        QTest::newRow("Enter on Previous") << int(Qt::Key_Return) << int(Qt::NoModifier) << false << 4;
        QTest::newRow("Enter on Next") << int(Qt::Key_Return) << int(Qt::NoModifier) << true << 6;
        QTest::newRow("Space on Previous") << int(Qt::Key_Space) << int(Qt::NoModifier) << false << 4;
        QTest::newRow("Space on Next") << int(Qt::Key_Space) << int(Qt::NoModifier) << true << 6;
        QTest::newRow("other letter") << int(Qt::Key_X) << int(Qt::NoModifier) << false << 5;
    }
    void keyboard() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, focusOnNext);
        QFETCH(int, expectedSecond);
        // Key focus and mnemonic shortcuts work only in the active window, so the form is
        // activated before the focus is set.
        QApplication::setActiveWindow(form.get());
        ShowSecond(5);
        (focusOnNext ? form->NextButton : form->PrevButton)->setFocus();
        uitest::Key(form.get(), key, Qt::KeyboardModifiers(modifiers));
        // A mnemonic animates the press, so its click comes a moment later.
        QTRY_COMPARE(form->CurrentSecond, expectedSecond);
    }

    // Held down, Alt+N repeats faster than Qt's animated click lasts; every
    // repeat must still step.
    void heldAcceleratorStepsOnEveryRepeat() {
        // Five presses with no release between them stand for a held key and must step from second
        // 1 to 6. The final comparison does not wait, so each step must be complete by the time
        // its key press has been handled.
        QApplication::setActiveWindow(form.get());
        for (int repeat = 0; repeat < 5; ++repeat)
            QTest::keyPress(form->windowHandle(), Qt::Key_N, Qt::AltModifier);
        QTest::keyRelease(form->windowHandle(), Qt::Key_N, Qt::AltModifier);
        QCOMPARE(form->CurrentSecond, 6);
    }

    // The labels' boxes are the ruler's white: nothing of another colour
    // shows in the ruler above the digits.
    void rulerLabelsOnTheRulersWhite() {
        // Grabs the ruler with its children painted, then scans the top pixel line of each label's
        // box across its full width, where a differing background or border would show.
        const QImage ruler = form->TimePanel->grab().toImage();
        for (int slot = 1; slot <= 30; ++slot) {
            const QWidget *label = form->FindComponent(QStringLiteral("TimeLabel%1").arg(slot));
            for (int x = label->x(); x < label->x() + label->width(); ++x)
                QCOMPARE(ruler.pixelColor(x, label->y()), look::White);
        }
    }

    // Tab goes from Previous to Next and then back to Previous, so no third control is in the
    // focus chain. Clicking a spot must not take the focus either, or Enter and Space would stop
    // working the buttons after an edit.
    void onlyTheTwoButtonsTakeTheFocus() {
        QApplication::setActiveWindow(form.get());
        QCOMPARE(QApplication::focusWidget(), form->PrevButton);
        uitest::Key(form.get(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->NextButton);
        uitest::Key(form.get(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->PrevButton);
        uitest::Click(Spot(1, 1));
        QCOMPARE(QApplication::focusWidget(), form->PrevButton);
    }
};

// Supplies main with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
