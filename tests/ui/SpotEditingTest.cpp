/*
 * Drives a shown TMainForm with synthetic mouse and key events and checks how its grid of spots
 * reacts to clicks, drags, the brightness dialog, the popup menu, tool tips and the wait inside a
 * mouse move. Qt Test runs init before and cleanup after each test function and each data row, so
 * a case starts on a fresh form and inherits nothing from the case before. Results are read back
 * as a spot's colour, caption, hint and tag, and some tests also compare form->Buffer through
 * PopulateFrames and PopulateBuffer. Clicking a spot in row 3 or 4 blocks in a modal TLevelForm,
 * so the WhenModal handler that closes it has to be registered before that click.
 */
#include "LevelUnit.h"
#include "MainUnit.h"
#include "UiTestSupport.h"
#include "ui/support/WindowLook.h"
#include "ui/view/SpotPanel.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QToolTip>
#include <QtTest>

#include <memory>

using scene::FrameOf;

// Qt Test finds the private slots through the meta-object. A slot whose name ends in _data fills
// the table for the slot of the same name without that ending, so the two must be renamed
// together.
class SpotEditingTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMainForm> form;

    // Rows and slots both count from 1, while form->OutPanel counts from 0: row 7 lies on
    // OutPanel[6].
    SpotPanel *Spot(int row, int slot) const { return uitest::SpotOf(*form, row, slot); }
    // Measured on one spot and applied to spots in other rows, so it relies on equal widths. As an
    // x coordinate it is the first pixel to the right of a spot.
    int SpotWidth() const { return Spot(1, 1)->width(); }
    // Writes the spot's properties directly, without the dialog or the buffer. The level is not
    // limited here, which lets a test place 200 on a spot although the dialog's slider ends at
    // 127.
    static void SetLevelSpot(SpotPanel *spot, int level, const QColor &colour) {
        spot->SetTag(level);
        spot->SetColor(colour);
        spot->SetCaption(QString::number(level));
        spot->SetHint(QString::number(level));
    }
    // A failing QCOMPARE returns from this helper, not from the calling test. The failure is still
    // recorded, but the caller carries on with its next statement.
    void ExpectSpot(SpotPanel *spot, const QColor &colour, const QString &caption, const QString &hint, int tag) {
        QCOMPARE(spot->Color(), colour);
        QCOMPARE(spot->Caption(), caption);
        QCOMPARE(spot->Hint(), hint);
        QCOMPARE(spot->Tag(), tag);
    }
    // Right-clicks the spot and then left-clicks the item in the menu that opens. The result is
    // null if no menu came up, so callers wrap the call in QVERIFY to stop there.
    QAction *ChoosePopupItem(SpotPanel *spot, QAction *item) {
        QTest::mouseClick(form->windowHandle(), Qt::RightButton, Qt::NoModifier, uitest::InWindow(spot, QPoint(3, 20)));
        if (!form->PopupMenu1->isVisible())
            return nullptr;
        // The menu is a window of its own, so the click goes to its handle, in the menu's
        // coordinates as actionGeometry gives them.
        QTest::mouseClick(form->PopupMenu1->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          form->PopupMenu1->actionGeometry(item).center());
        return item;
    }

private slots:
    void init() {
        form = std::make_unique<TMainForm>();
        // Set before any event is sent. Tests that have to act while a move is still waiting raise
        // it to 300 or 600 to leave themselves room.
        form->SpotMoveWait = 50;
        form->show();
        // The tests send events to the native window, which has to be on screen first. If this
        // check fails, Qt Test skips the test function for this run.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    // Runs after a failed test too, so a form left with a pressed button or an open menu does not
    // reach the next case.
    void cleanup() { form.reset(); }

    void clicksToggleSwitchRows_data() {
        QTest::addColumn<int>("row");
        // Rows 3 and 4 are left out because a click there opens the brightness dialog instead of
        // toggling the colour.
        for (int row : {1, 2, 5, 6, 7, 8})
            QTest::addRow("row %d", row) << row;
    }
    void clicksToggleSwitchRows() {
        QFETCH(int, row);
        SpotPanel *spot = Spot(row, 9);
        uitest::Click(spot);
        QCOMPARE(spot->Color(), look::Blue);
        uitest::Click(spot);
        QCOMPARE(spot->Color(), look::White);
        // The neighbours are checked once, after both clicks, so this catches a click that leaves
        // a colour behind on slot 8 or 10.
        QCOMPARE(Spot(row, 8)->Color(), look::White);
        QCOMPARE(Spot(row, 10)->Color(), look::White);
    }

    // If both presses counted, the spot would go to blue and straight back to white, and the first
    // comparison would fail. One toggle per double click gives blue, then white.
    void doubleClickActsAsOneClick() {
        uitest::DoubleClick(Spot(6, 3));
        QCOMPARE(Spot(6, 3)->Color(), look::Blue);
        uitest::DoubleClick(Spot(6, 3));
        QCOMPARE(Spot(6, 3)->Color(), look::White);
    }

    // Quick clicks near the edge spots 3 and 4 share, each given as pixels
    // right of a point 2 pixels inside spot 3 (3 reaches spot 4). Two presses
    // make a double click, one click, only on one spot, and a press that
    // completed a double click starts no new one.
    void quickClicks_data() {
        // The final colours show whether a spot got an odd or even number of clicks. In {0, 0, 0}
        // the first two presses are one click and the third is another, so spot 3 ends white. In
        // {0, 3, 3, 0} spot 3 is clicked twice and ends white, while the double click turns spot 4
        // blue once.
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<bool>("slot3On");
        QTest::addColumn<bool>("slot4On");
        QTest::newRow("neighbours") << QList<int>{0, 3} << true << true;
        QTest::newRow("same spot") << QList<int>{0, 0} << true << false;
        QTest::newRow("one, then a double click on the neighbour") << QList<int>{0, 3, 3} << true << true;
        QTest::newRow("a double click, then the neighbour") << QList<int>{0, 0, 3} << true << true;
        QTest::newRow("three on one spot") << QList<int>{0, 0, 0} << false << false;
        QTest::newRow("a double click on the neighbour, then back") << QList<int>{0, 3, 3, 0} << false << true;
    }
    void quickClicks() {
        QFETCH(QList<int>, steps);
        QFETCH(bool, slot3On);
        QFETCH(bool, slot4On);
        // With step 0 the press lands at x = width - 2 of spot 3, with step 3 at width + 1, which
        // is already past its right edge.
        const QPoint nearEdge = uitest::InWindow(Spot(6, 3), QPoint(SpotWidth() - 2, 12));
        QList<QPoint> points;
        for (const int step : steps)
            points.append(nearEdge + QPoint(step, 0));
        // All presses go out in one call, and the colours are read after the last of them, so no
        // check slows down the sequence.
        uitest::QuickClicks(form->windowHandle(), points);
        QCOMPARE(Spot(6, 3)->Color(), slot3On ? look::Blue : look::White);
        QCOMPARE(Spot(6, 4)->Color(), slot4On ? look::Blue : look::White);
    }

    // Qt gives a window a new QWindow when it is re-parented; quick clicks
    // on neighbours stay two clicks in the new one.
    void quickClicksAfterQtReplacedTheWindow() {
        // QPointer clears itself when its object is destroyed, which lets the check below prove
        // that the old QWindow is really gone.
        const QPointer<QWindow> before = form->windowHandle();
        QWidget holder;
        form->setParent(&holder);
        // The form must leave the holder before this function ends. The holder would delete its
        // child on destruction, and the unique_ptr would then delete the form a second time.
        form->setParent(nullptr, Qt::Window);
        // Changing the parent hides a widget, so the form has to be shown and exposed again before
        // it can take events.
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY2(!before, "Qt kept the old QWindow; this test no longer replaces it");
        const QPoint nearEdge = uitest::InWindow(Spot(6, 3), QPoint(SpotWidth() - 2, 12));
        uitest::QuickClicks(form->windowHandle(), {nearEdge, nearEdge + QPoint(3, 0)});
        QCOMPARE(Spot(6, 3)->Color(), look::Blue);
        QCOMPARE(Spot(6, 4)->Color(), look::Blue);
    }

    // The move paints the pressed spot blue, and the release on the same spot still counts as a
    // click, which toggles blue back to white. The check before the release pins down the first
    // half.
    void dragEndingOnThePressedSpotLeavesItWhite() {
        SpotPanel *spot = Spot(1, 4);
        uitest::Press(spot, QPoint(5, 5));
        uitest::MoveTo(spot, QPoint(10, 10));
        QCOMPARE(spot->Color(), look::Blue);
        uitest::Release(spot, QPoint(10, 10));
        QCOMPARE(spot->Color(), look::White);
    }

    // The press holds on to its spot, so moves over slots 5 to 12 must not paint them. The release
    // comes over the row panel and not over slot 4, so no click turns that spot white again.
    void dragAcrossTheRowChangesOnlyThePressedSpot() {
        SpotPanel *pressed = Spot(1, 4);
        uitest::Press(pressed, QPoint(5, 5));
        for (int slot = 5; slot <= 12; ++slot)
            uitest::MoveTo(Spot(1, slot), QPoint(12, 12));
        uitest::Release(form->OutPanel[0], QPoint(400, 40));
        QCOMPARE(pressed->Color(), look::Blue);
        for (int slot = 1; slot <= 30; ++slot)
            if (slot != 4)
                QCOMPARE(Spot(1, slot)->Color(), look::White);
    }

    // The drag changes the colour alone: caption, hint and tag keep 64. No WhenModal handler is
    // registered, so this release must not open the dialog, which nothing here would close.
    void dragOverALevelSpotKeepsItsNumber() {
        SpotPanel *spot = Spot(3, 2);
        SetLevelSpot(spot, 64, look::Yellow);
        uitest::Press(spot, QPoint(5, 5));
        uitest::MoveTo(spot, QPoint(30, 5));
        uitest::Release(spot, QPoint(30, 5));
        ExpectSpot(spot, look::Blue, QStringLiteral("64"), QStringLiteral("64"), 64);
        // The blue spot is stored as level 0 although its tag still holds 64. FrameOf takes the
        // slot as its second argument, and the row goes to Level.
        form->PopulateBuffer();
        QCOMPARE(form->Buffer.Level(FrameOf(1, 2), 3), 0);
    }

    // No press comes first, so the moves arrive with no button down and must not paint the spot.
    void movesWithoutTheLeftButtonDoNothing() {
        uitest::MoveTo(Spot(2, 2), QPoint(3, 3));
        uitest::MoveTo(Spot(2, 2), QPoint(9, 9));
        QCOMPARE(Spot(2, 2)->Color(), look::White);
    }

    void brightness_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("level");
        QTest::addColumn<QColor>("colour");
        // The word "same" is allowed too: it accepts without touching the slider.
        QTest::addColumn<QString>("action"); // a level to accept, "cancel" or "escape"
        // What the slider and its label show on opening. It differs from the level when that is
        // above 127: 200 opens at 127.
        QTest::addColumn<int>("openedAt");
        QTest::addColumn<QColor>("expectedColour");
        QTest::addColumn<QString>("expectedCaption");
        QTest::addColumn<QString>("expectedHint");
        QTest::addColumn<int>("expectedTag");
        QTest::newRow("accept 64 on an empty spot") << 3 << 0 << look::White << "64" << 0 << look::Yellow << "64"
                                                    << "64" << 64;
        // Level 0 has an empty caption but the hint "0", and cancelling leaves the spot in that
        // state too.
        QTest::newRow("cancel on an empty spot") << 3 << 0 << look::White << "cancel" << 0 << look::White << ""
                                                 << "0" << 0;
        QTest::newRow("escape on an empty spot") << 4 << 0 << look::White << "escape" << 0 << look::White << ""
                                                 << "0" << 0;
        QTest::newRow("accept 0 on a level spot") << 4 << 90 << look::Yellow << "0" << 90 << look::White << ""
                                                  << "0" << 0;
        QTest::newRow("accept unchanged keeps the level")
            << 3 << 90 << look::Yellow << "same" << 90 << look::Yellow << "90"
            << "90" << 90;
        QTest::newRow("level above 127 opens at 127, accept stores it")
            << 3 << 200 << look::Yellow << "same" << 127 << look::Yellow << "127"
            << "127" << 127;
        // Cancel must not write back the limited slider value: the spot keeps 200, whereas
        // accepting in the case above turns 200 into 127.
        QTest::newRow("level above 127, cancel keeps it")
            << 4 << 200 << look::Yellow << "cancel" << 127 << look::Yellow << "200"
            << "200" << 200;
        // A level spot turned blue by a drag still has its level in the tag, so cancelling can
        // bring back yellow with 64.
        QTest::newRow("cancel on a dragged-over spot restores it")
            << 3 << 64 << look::Blue << "cancel" << 64 << look::Yellow << "64"
            << "64" << 64;
    }
    // Clicks a level spot, acts on the dialog from inside the modal loop, and checks both what the
    // dialog showed and what the spot became.
    void brightness() {
        QFETCH(int, row);
        QFETCH(int, level);
        QFETCH(QColor, colour);
        QFETCH(QString, action);
        QFETCH(int, openedAt);
        SpotPanel *spot = Spot(row, 5);
        // For level 0 the spot stays as the new form made it.
        if (level > 0)
            SetLevelSpot(spot, level, colour);

        // No slider position is -1, so the comparison below also fails if the dialog never opened.
        int slider = -1;
        QString shown;
        // The handler only records values. A failing QCOMPARE in here would return from the lambda
        // before the dialog is closed and leave the click below blocked.
        uitest::WhenModal<TLevelForm>([&](TLevelForm *dialog) {
            slider = dialog->LevelTrackBar->value();
            shown = dialog->ValueLabel->text();
            if (action == QLatin1String("cancel")) {
                uitest::Click(dialog->Button2);
            } else if (action == QLatin1String("escape")) {
                uitest::Key(dialog, Qt::Key_Escape);
            } else {
                // toInt gives 0 for text that is not a number, so a mistyped action word in the
                // table would silently act as "accept 0".
                if (action != QLatin1String("same"))
                    dialog->LevelTrackBar->setValue(action.toInt());
                uitest::Click(dialog->Button1);
            }
        });
        // Returns once the dialog has closed, so the locals captured by reference are still alive
        // while the handler runs.
        uitest::Click(spot);

        QCOMPARE(slider, openedAt);
        QCOMPARE(shown, QString::number(openedAt));
        QFETCH(QColor, expectedColour);
        QFETCH(QString, expectedCaption);
        QFETCH(QString, expectedHint);
        QFETCH(int, expectedTag);
        ExpectSpot(spot, expectedColour, expectedCaption, expectedHint, expectedTag);
        QTRY_VERIFY(form->findChildren<TLevelForm *>().isEmpty()); // released after use
    }

    // Follows a level of 200 from the buffer to the spot and back: PopulateFrames loads it, the
    // dialog shows 127, Cancel discards that, and PopulateBuffer must store 200 again, not 127.
    void levelFromTheBufferOpensAt127() {
        form->Buffer.SetLevel(FrameOf(1, 1), 4, 200);
        form->PopulateFrames();
        int opened = -1;
        uitest::WhenModal<TLevelForm>([&](TLevelForm *dialog) {
            opened = dialog->LevelTrackBar->value();
            uitest::Click(dialog->Button2);
        });
        uitest::Click(Spot(4, 1));
        QCOMPARE(opened, 127);
        form->PopulateBuffer();
        QCOMPARE(form->Buffer.Level(FrameOf(1, 1), 4), 200);
    }

    void brightnessDialogLayout() {
        TLevelForm dialog(form.get());
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(dialog.size(), QSize(191, 360));
        QCOMPARE(dialog.pos(), QPoint(496, 255));
        QCOMPARE(dialog.Label3->text(), QStringLiteral("Brightness"));
        QCOMPARE(dialog.Label1->text(), QStringLiteral("DIM"));
        QCOMPARE(dialog.Label2->text(), QStringLiteral("BRIGHT"));
        QVERIFY(dialog.ValueLabel->font().bold());
        QCOMPARE(dialog.LevelTrackBar->geometry(), QRect(16, 62, 41, 273));
        QCOMPARE(dialog.LevelTrackBar->minimum(), 0);
        QCOMPARE(dialog.LevelTrackBar->maximum(), 127);
        QCOMPARE(dialog.Button1->geometry(), QRect(104, 152, 75, 25));
        QCOMPARE(dialog.Button2->geometry(), QRect(104, 184, 75, 25));
        // With a default button, Enter on the slider would close the dialog. The keyboard test
        // expects it to do nothing there.
        QVERIFY(!dialog.Button1->isDefault() && !dialog.Button2->isDefault());
        // The slider limits 500 to its maximum of 127, and the label follows the limited value,
        // even though this dialog is never shown.
        dialog.LevelTrackBar->setValue(500);
        QCOMPARE(dialog.ValueLabel->text(), QStringLiteral("127"));
    }

    // 0 lies at the top next to "DIM": a click in the channel above the
    // handle moves two steps towards it, below the handle two towards 127.
    void clickInTheChannelMovesTwoSteps() {
        TLevelForm dialog(form.get());
        // At 64 the handle sits about half way along the range 0 to 127, which leaves free channel
        // at both ends for the clicks 3 pixels from the edges.
        dialog.LevelTrackBar->setValue(64);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QSlider *slider = dialog.LevelTrackBar;
        QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          uitest::InWindow(slider, QPoint(slider->width() / 2, 3)));
        QCOMPARE(slider->value(), 62);
        QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          uitest::InWindow(slider, QPoint(slider->width() / 2, slider->height() - 3)));
        // The second click adds the two steps the first one took away: 64 to 62 and back to 64.
        QCOMPARE(slider->value(), 64);
        QCOMPARE(dialog.ValueLabel->text(), QStringLiteral("64"));
    }

    void brightnessKeyboard_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("expectedLevel");
        QTest::addColumn<int>("expectedResult");
        // The value must differ from QDialog::Accepted (1) and QDialog::Rejected (0), or an open
        // dialog would pass for a closed one.
        constexpr int open = 42; // the dialog was still open after the keys
        const int accepted = QDialog::Accepted;
        const int rejected = QDialog::Rejected;
        QTest::newRow("down moves one towards bright") << QList<int>{Qt::Key_Down} << 11 << open;
        QTest::newRow("up moves one towards dim") << QList<int>{Qt::Key_Up} << 9 << open;
        QTest::newRow("left moves one towards dim") << QList<int>{Qt::Key_Left} << 9 << open;
        QTest::newRow("right moves one towards bright") << QList<int>{Qt::Key_Right} << 11 << open;
        QTest::newRow("home is dim") << QList<int>{Qt::Key_Home} << 0 << open;
        QTest::newRow("page down moves two") << QList<int>{Qt::Key_PageDown} << 12 << open;
        QTest::newRow("page up moves two") << QList<int>{Qt::Key_PageUp} << 8 << open;
        QTest::newRow("end is bright") << QList<int>{Qt::Key_End} << 127 << open;
        QTest::newRow("enter on the slider does nothing") << QList<int>{Qt::Key_Return} << 10 << open;
        // Rejecting does not reset the slider: it stays at 11, one step from the starting 10.
        // Discarding the value is up to the caller of the dialog.
        QTest::newRow("escape cancels") << QList<int>{Qt::Key_Down, Qt::Key_Escape} << 11 << rejected;
        // Tab moves the focus from the slider to the accept button, and a second Tab moves it on
        // to cancel.
        QTest::newRow("tab then enter accepts")
            << QList<int>{Qt::Key_Down, Qt::Key_Tab, Qt::Key_Return} << 11 << accepted;
        QTest::newRow("tab then space accepts") << QList<int>{Qt::Key_Tab, Qt::Key_Space} << 10 << accepted;
        QTest::newRow("escape on accept cancels") << QList<int>{Qt::Key_Tab, Qt::Key_Escape} << 10 << rejected;
        QTest::newRow("tab twice then enter cancels")
            << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return} << 10 << rejected;
    }
    void brightnessKeyboard() {
        QFETCH(QList<int>, keys);
        QFETCH(int, expectedLevel);
        QFETCH(int, expectedResult);
        TLevelForm dialog(form.get());
        // The expected levels in the table all start from this 10, for example 12 after Page Down.
        dialog.LevelTrackBar->setValue(10);
        bool sliderFocusedAtOpen = false;
        uitest::WhenModal<TLevelForm>([&](TLevelForm *shown) {
            // Widgets get the keyboard focus only in the active window; without this, focusWidget
            // could be null and the Tab cases would have no starting point.
            QApplication::setActiveWindow(shown);
            sliderFocusedAtOpen = QApplication::focusWidget() == shown->LevelTrackBar;
            for (int key : keys)
                uitest::Key(shown, key);
            // If the keys left the dialog open, exec would never return. Closing it with 42 ends
            // the loop and marks the case as still open.
            if (shown->isVisible())
                shown->done(42);
        });
        const int result = dialog.exec();
        QVERIFY(sliderFocusedAtOpen);
        QCOMPARE(result, expectedResult);
        QCOMPARE(dialog.LevelTrackBar->value(), expectedLevel);
        QCOMPARE(dialog.ValueLabel->text(), QString::number(expectedLevel));
    }

    void popupSelectAndDeselectARow_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("select");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("tag");
        // Selecting a level row means full brightness, 127, with a caption. Selecting a switch row
        // turns it blue and leaves the caption empty.
        QTest::newRow("select row 4") << 4 << true << look::Yellow << "127" << 127;
        QTest::newRow("select row 7") << 7 << true << look::Blue << "" << 0;
        QTest::newRow("deselect row 3") << 3 << false << look::White << "" << 0;
        QTest::newRow("deselect row 1") << 1 << false << look::White << "" << 0;
    }
    // Lights the odd slots in all eight rows, applies the menu item to one row, and checks that
    // this row became uniform while the others kept their pattern. Selecting has to fill the even
    // slots, and deselecting has to clear the odd ones.
    void popupSelectAndDeselectARow() {
        QFETCH(int, row);
        QFETCH(bool, select);
        QFETCH(QColor, colour);
        QFETCH(QString, caption);
        QFETCH(int, tag);
        // Start from a mixed grid so that both directions show.
        for (int r = 1; r <= 8; ++r)
            for (int slot = 1; slot <= 30; slot += 2) {
                if (scene::IsLevelOutput(r))
                    SetLevelSpot(Spot(r, slot), 50, look::Yellow);
                else
                    Spot(r, slot)->SetColor(look::Blue);
            }
        // A copy, so that the comparison at the end sees any byte changed in the meantime. The
        // menu items may change the spots but not the buffer.
        const std::vector<std::uint8_t> buffer(form->Buffer.Bytes().begin(), form->Buffer.Bytes().end());

        // Slot 12 is unlit in the starting pattern; the menu acts on the whole row, whichever spot
        // it was opened from.
        QVERIFY(ChoosePopupItem(Spot(row, 12), select ? form->SelectAllItem : form->DeselectAllItem));
        for (int r = 1; r <= 8; ++r)
            for (int slot = 1; slot <= 30; ++slot) {
                SpotPanel *spot = Spot(r, slot);
                if (r == row) {
                    QCOMPARE(spot->Color(), colour);
                    QCOMPARE(spot->Caption(), caption);
                    // Here the hint equals the caption, so a deselected spot has an empty hint,
                    // unlike the "0" that the dialog leaves at level 0.
                    QCOMPARE(spot->Hint(), caption);
                    if (scene::IsLevelOutput(r))
                        QCOMPARE(spot->Tag(), tag);
                } else {
                    const bool on = slot % 2 == 1;
                    const QColor other = !on ? look::White : scene::IsLevelOutput(r) ? look::Yellow : look::Blue;
                    QCOMPARE(spot->Color(), other);
                }
            }
        const std::vector<std::uint8_t> after(form->Buffer.Bytes().begin(), form->Buffer.Bytes().end());
        QVERIFY(after == buffer);
    }

    void hintShowsAsToolTipOnlyWhenSet() {
        SpotPanel *level = Spot(3, 3);
        SetLevelSpot(level, 64, look::Yellow);
        const auto askForToolTip = [](SpotPanel *spot) {
            // Sending the help event directly avoids waiting for the pointer to rest on the spot.
            QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), spot->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(spot, &help);
        };
        askForToolTip(level);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("64"));
        QToolTip::hideText();
        // The first tip must be gone before the next request, or the last check would see it and
        // blame the spot without a hint.
        QTRY_VERIFY(!QToolTip::isVisible());
        askForToolTip(Spot(1, 3));
        // Gives a wrongly requested tip time to appear; checking at once could miss it.
        QTest::qWait(50);
        QVERIFY(!QToolTip::isVisible());
    }

    // The right button does not capture: the spot under the release counts,
    // wherever the press was.
    void popupFollowsTheRightButtonsRelease_data() {
        QTest::addColumn<QString>("pressedOn");
        QTest::addColumn<bool>("releasedOnASpot");
        QTest::newRow("gap, released on a spot") << "gap" << true;
        QTest::newRow("row panel, released on a spot") << "panel" << true;
        QTest::newRow("other spot, released on a spot") << "spot" << true;
        QTest::newRow("spot, released on a gap") << "spot" << false;
    }
    void popupFollowsTheRightButtonsRelease() {
        QFETCH(QString, pressedOn);
        QFETCH(bool, releasedOnASpot);
        SpotPanel *target = Spot(7, 9);
        // The x coordinate is one pixel past the right edge of spot 3, so it hits no spot.
        const QPoint gap = uitest::InWindow(Spot(7, 3), QPoint(SpotWidth(), 10));
        const QPoint press = pressedOn == QLatin1String("gap")     ? gap
                             : pressedOn == QLatin1String("panel") ? uitest::InWindow(form->OutPanel[6], QPoint(400, 0))
                                                                   : uitest::InWindow(Spot(2, 2), QPoint(6, 6));
        const QPoint release = releasedOnASpot ? uitest::InWindow(target, QPoint(6, 6)) : gap;
        QTest::mousePress(form->windowHandle(), Qt::RightButton, Qt::NoModifier, press);
        QTest::mouseMove(form->windowHandle(), release);
        QTest::mouseRelease(form->windowHandle(), Qt::RightButton, Qt::NoModifier, release);
        QCOMPARE(form->PopupMenu1->isVisible(), releasedOnASpot);
        if (!releasedOnASpot)
            return;
        // Choosing an item shows which row the menu belongs to. Row 7, where the release was, must
        // turn blue, and spot (2, 2), where one case pressed, must stay white.
        QTest::mouseClick(form->PopupMenu1->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          form->PopupMenu1->actionGeometry(form->SelectAllItem).center());
        for (int slot = 1; slot <= 30; ++slot)
            QCOMPARE(Spot(7, slot)->Color(), look::Blue);
        QCOMPARE(Spot(2, 2)->Color(), look::White);
    }

    void popupOpensOnReleaseNotOnPress() {
        const QPoint at = uitest::InWindow(Spot(2, 2), QPoint(6, 6));
        QTest::mousePress(form->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
        QVERIFY(!form->PopupMenu1->isVisible());
        QTest::mouseRelease(form->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
        QVERIFY(form->PopupMenu1->isVisible());
        // Closed without choosing an item, so the colour check shows that a right click alone does
        // not toggle the spot.
        form->PopupMenu1->close();
        QCOMPARE(Spot(2, 2)->Color(), look::White);
    }

    // The menu opens only once no button is down: a right click on a spot
    // while the left button is held there opens nothing, and the left press
    // goes on to its click.
    void rightClickDuringALeftPressOpensNothing() {
        QWindow *window = form->windowHandle();
        const QPoint at = uitest::InWindow(Spot(1, 5), QPoint(6, 6));
        const QPointF global = window->mapToGlobal(at);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
        // The first button argument is the state after the event, the second the button that
        // caused it. Both are down on the right press, and the left alone remains on the right
        // release, which is how the form learns that it is still held.
        qt_handleMouseEvent(window, at, global, Qt::LeftButton | Qt::RightButton, Qt::RightButton,
                            QEvent::MouseButtonPress, Qt::NoModifier, ++QTest::lastMouseTimestamp);
        qt_handleMouseEvent(window, at, global, Qt::LeftButton, Qt::RightButton, QEvent::MouseButtonRelease,
                            Qt::NoModifier, ++QTest::lastMouseTimestamp);
        // Delivers what is still queued, so a menu that opened late would be seen by the check.
        QCoreApplication::processEvents();
        QVERIFY(!form->PopupMenu1->isVisible());
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(Spot(1, 5)->Color(), look::Blue);
    }

    void delayHandlesEventsAndReturnsAfterItsTime() {
        bool handled = false;
        // Due at 20 ms, well within the 120 ms delay, so the handler can run only if Delay
        // processes events while it waits.
        QTimer::singleShot(20, form.get(), [&] { handled = true; });
        QElapsedTimer clock;
        clock.start();
        form->Delay(120);
        QVERIFY(handled);
        QVERIFY(clock.elapsed() >= 119); // the wait is counted in whole milliseconds

        bool posted = false;
        QMetaObject::invokeMethod(
            form.get(), [&] { posted = true; }, Qt::QueuedConnection);
        // Even a delay of 0 has to process the queue once, or the posted call would still be
        // pending here.
        form->Delay(0);
        QVERIFY(posted);
    }

    // The move paints the spot blue and waits 300 ms. At 30 ms the timer releases the button
    // inside that wait, and the click toggles blue to white. A lost release would leave the spot
    // blue.
    void releaseDuringTheWaitStillClicks() {
        form->SpotMoveWait = 300;
        SpotPanel *spot = Spot(8, 8);
        uitest::Press(spot, QPoint(5, 5));
        QTimer::singleShot(30, form.get(), [&] { uitest::Release(spot, QPoint(6, 6)); });
        uitest::MoveTo(spot, QPoint(6, 6)); // returns once the wait is over
        QCOMPARE(spot->Color(), look::White);
    }

    // The release at 30 ms opens the dialog from within the move's wait, so one event loop runs
    // inside the other. After both have ended the spot must show the accepted 77 in yellow, not
    // the blue the move painted first.
    void brightnessDialogRunsInsideTheWait() {
        form->SpotMoveWait = 300;
        SpotPanel *spot = Spot(3, 8);
        uitest::Press(spot, QPoint(5, 5));
        QTimer::singleShot(30, form.get(), [&] {
            uitest::WhenModal<TLevelForm>([](TLevelForm *dialog) {
                dialog->LevelTrackBar->setValue(77);
                uitest::Click(dialog->Button1);
            });
            uitest::Release(spot, QPoint(6, 6));
        });
        uitest::MoveTo(spot, QPoint(6, 6));
        QCOMPARE(spot->Color(), look::Yellow);
        QCOMPARE(spot->Caption(), QStringLiteral("77"));
    }

    // A move during the wait colours its spot and returns at once instead of
    // starting a wait of its own.
    void movesDuringTheWaitDoNotNest() {
        form->SpotMoveWait = 600;
        SpotPanel *spot = Spot(5, 20);
        uitest::Press(spot, QPoint(5, 5));
        QElapsedTimer clock;
        qint64 nestedReturnedAt = -1;
        QTimer::singleShot(20, form.get(), [&] {
            // The outer move has already painted the spot blue. Resetting it to white makes the
            // nested move's own painting visible.
            spot->SetColor(look::White);
            uitest::MoveTo(spot, QPoint(7, 7));
            nestedReturnedAt = clock.elapsed();
            QCOMPARE(spot->Color(), look::Blue);
        });
        // The lambda reads the clock, but it cannot run before the move below starts processing
        // events, so starting the clock here is early enough.
        clock.start();
        uitest::MoveTo(spot, QPoint(6, 6));
        QVERIFY(nestedReturnedAt >= 0);
        // A nested wait of its own would last 600 ms and end after about 620 ms, far beyond this
        // limit. Returning at once gives a little over 20 ms.
        QVERIFY2(nestedReturnedAt < 400, "the nested move waited");
        uitest::Release(spot, QPoint(6, 6));
    }
};

// Provides main with a QApplication and runs the slots. The moc file has to be included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(SpotEditingTest)
#include "SpotEditingTest.moc"
