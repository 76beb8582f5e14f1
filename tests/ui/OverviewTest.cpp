/*
 * Drives a real main window with simulated mouse and keyboard input and checks, often pixel by
 * pixel, how the overview strip responds. The tests run on a TMainForm that init builds anew, and
 * many first write a scene straight into its Buffer through ShowScene. Results are read from
 * grabbed pictures, the strip's accessible description or the window's CurrentSecond. Expected
 * columns come from the arithmetic helpers at the top, which take the strip as 750 columns wide
 * and a second as 30 frames. After a change of the scene, the reference is a second strip drawn
 * from scratch at the same size. Helpers that answer a modal dialog have to be armed before the
 * action that opens it.
 */
#include "LevelUnit.h"
#include "MainUnit.h"
#include "UiTestSupport.h"
#include "scene/SceneFile.h"
#include "ui/dialogs/FadeDialog.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/support/WindowLook.h"
#include "ui/view/OverviewStrip.h"
#include "ui/view/SpotPanel.h"
#include "ui/widgets/BevelPanel.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/ScrollBox.h"

#include <QMenu>
#include <QPaintEvent>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <functional>
#include <memory>

using scene::FrameOf;

namespace {

// The two roundings below differ on purpose and can be one column apart. With a span of 240,
// second 200 begins at 199 x 750 / 240 = 621.875: StartX gives 622, the first column that begins
// inside the second, while ColumnOfSlot gives 621, the column that holds its first frame.
constexpr int StripColumns = 750;

// Where second s starts in the strip: (s - 1) x 750 / L, rounded up.
int StartX(int second, int span) { return ((second - 1) * StripColumns + span - 1) / span; }
// A column well inside seconds first to last.
int MiddleOf(int first, int last, int span) { return (StartX(first, span) + StartX(last + 1, span)) / 2; }
// The column that summarises a frame: the one its time starts in.
int ColumnOfSlot(int second, int slot, int span) { return ((second - 1) * 30 + slot - 1) * StripColumns / (30 * span); }

// Both ends are included, and each of the 30 frames is replaced as a whole, so switches and levels
// set there before are lost. A first above last writes nothing.
void FillSeconds(scene::FrameBuffer &buffer, int first, int last, scene::FrameRecord record) {
    for (int second = first; second <= last; ++second)
        for (int slot = 1; slot <= 30; ++slot)
            buffer.Frame(FrameOf(second, slot)) = record;
}

// 0xF3 sets the switch bits of outputs 1, 2 and 5 to 8. Bits 2 and 3 stay clear because outputs 3
// and 4 show through the two levels, here at the full 127.
const scene::FrameRecord EveryOutput{0xF3, 127, 127};

// The picture of a strip, under the outline, as a fresh strip draws it.
QImage FreshPicture(const scene::FrameBuffer &scene, int visibleSecond, QSize size) {
    // The widget has no parent and is never shown, since grab renders it off screen. It takes the
    // caller's size because two images of different sizes never compare equal.
    OverviewStrip fresh(nullptr);
    fresh.resize(size);
    fresh.Show(scene, visibleSecond, {visibleSecond, visibleSecond});
    return fresh.grab().toImage();
}

// Collects what a widget paints.
class PaintWatcher final : public QObject {
public:
    // Install it only after earlier repaints have settled, or they are counted too. Qt drops the
    // filter when this object is destroyed, so a local watcher needs no removal.
    explicit PaintWatcher(QWidget *widget) { widget->installEventFilter(this); }
    // The union of the regions of the paint events so far. A test empties it before each new step
    // it wants to measure.
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        // The region says which part was asked to be redrawn, not which pixels changed, so
        // needless repainting shows up even when the picture stays the same.
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        // Returning false passes the event on, so the strip still paints as usual while being
        // watched.
        return false;
    }
};

} // namespace

// The overview strip under the grid: where it sits, what it draws of a
// scene, how it follows every change, and where a click or a drag in it goes.
class OverviewTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMainForm> form;
    // Holds the scene files a test writes. Created and removed with each test.
    std::unique_ptr<QTemporaryDir> folder;
    // Stands in for the system clipboard through the functions set in init. It is not emptied
    // between tests, so a test that pastes has to copy first.
    QString clipboard;

    OverviewStrip *Strip() const { return form->OverviewPanel; }
    SpotPanel *Spot(int row, int slot) const { return uitest::SpotOf(*form, row, slot); }
    // grab renders the whole strip afresh, so this picture is right even if a needed repaint was
    // never requested. What the user really sees has to be read from the screen, as
    // ExpectStripShowsTheScene does.
    QImage Picture() const { return Strip()->grab().toImage(); }
    int Middle() const { return Strip()->height() / 2; }

    // The scene is edited behind the window's back, so PopulateFrames has to follow for the
    // controls and the strip to take it up. The buffer is not cleared first: craft adds to what is
    // already there.
    void ShowScene(const std::function<void(scene::FrameBuffer &)> &craft) {
        craft(form->Buffer);
        form->PopulateFrames();
    }
    // Press and release at one point, at mid height. Only the column matters to the tests that use
    // it.
    void ClickStrip(int x) {
        uitest::Press(Strip(), QPoint(x, Middle()));
        uitest::Release(Strip(), QPoint(x, Middle()));
    }
    // Lets the window paint what it has been asked to.
    static void Settle() { QTest::qWait(30); }

    // The eight bands' middle rows, top to bottom, found in a column that
    // shows every output on: the runs of colour between the sky-blue gaps,
    // after the row of ticks.
    static QList<int> BandRows(const QImage &picture, int x) {
        // A run is any stretch that is not exactly sky blue, whatever its own colour. Rows 10 to
        // 16, for example, give (10 + 17 - 1) / 2 = 13, as y has by then moved on to 17.
        QList<int> runs;
        for (int y = 0; y < picture.height();) {
            if (picture.pixelColor(x, y) == look::SkyBlue) {
                ++y;
                continue;
            }
            const int top = y;
            while (y < picture.height() && picture.pixelColor(x, y) != look::SkyBlue)
                ++y;
            runs.append((top + y - 1) / 2);
        }
        // The first run is the row of ticks, so it is dropped. Callers check that eight remain
        // before they index the list.
        return runs.mid(1);
    }

    // The columns where the outline's sides cross the strip.
    QList<int> OutlineSides(const QImage &picture) const {
        // Looks at one row only, at mid height, which keeps the ticks along the top out of the
        // result. Callers expect exactly two columns, left side first.
        QList<int> sides;
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, Middle()) == look::Black)
                sides.append(x);
        return sides;
    }

    // The strip on screen and as a fresh strip would draw the scene the
    // window would save, with the visible second stored.
    void ExpectStripShowsTheScene() {
        // Updates are only queued by the action under test, so the window needs time to paint
        // before the screen is read.
        Settle();
        // Edits of the visible second may still live only in the controls. This stores them, so
        // that the reference strip is drawn from the same scene as the window shows.
        form->PopulateBuffer();
        const QImage expected = FreshPicture(form->Buffer, form->CurrentSecond, Strip()->size());
        // Checks what the strip holds; the screen comparison below checks what was actually
        // painted. A change taken up without a repaint would pass here and fail there.
        QCOMPARE(Picture(), expected);
        // grabWindow counts from the corner of the window, not of the strip, so the strip's
        // position has to be mapped first.
        const QPoint at = Strip()->mapTo(form.get(), QPoint(0, 0));
        const QImage screen =
            form->screen()->grabWindow(form->winId(), at.x(), at.y(), Strip()->width(), Strip()->height()).toImage();
        // Images in different pixel formats compare unequal even when they look alike, so the
        // screen's copy is converted to the format of the expected one.
        QCOMPARE(screen.convertToFormat(expected.format()), expected);
    }

    void AnswerLevel(int level) {
        // Call this before the click that opens the dialog: a modal dialog holds up the code that
        // opened it, so nothing after that click could answer it.
        uitest::WhenModal<TLevelForm>([level](TLevelForm *dialog) {
            dialog->LevelTrackBar->setValue(level);
            dialog->accept();
        });
    }
    void ChooseFromPopup(SpotPanel *spot, QAction *item) {
        // The clicks go to the window handles rather than to the widgets, so Qt itself finds the
        // widget under the point, as it does for real mouse input.
        QTest::mouseClick(form->windowHandle(), Qt::RightButton, Qt::NoModifier, uitest::InWindow(spot, QPoint(3, 20)));
        // A failed check leaves only this helper, and the calling test goes on to its own
        // comparison.
        QVERIFY(form->PopupMenu1->isVisible());
        QTest::mouseClick(form->PopupMenu1->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          form->PopupMenu1->actionGeometry(item).center());
    }
    QAction *MenuItem(const char *name) const { return form->findChild<QAction *>(QString::fromLatin1(name)); }
    void Load(const QString &path) {
        // Armed before the trigger below for the same reason as in AnswerLevel.
        uitest::WhenModal<QFileDialog>([path](QFileDialog *dialog) { uitest::TypeIntoFileDialog(dialog, path); });
        form->findChild<QAction *>(QStringLiteral("Load1"))->trigger();
    }

private slots:
    // Runs once, before init builds the first window.
    void initTestCase() { KeepSettingsReadOnly(); }
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        form = std::make_unique<TMainForm>();
        form->SpotMoveWait = 0;
        // Copy and paste go through the clipboard member, so the tests neither depend on nor
        // disturb the desktop's clipboard. The functions capture this object, which outlives the
        // window.
        form->Clipboard = {[this] { return clipboard; }, [this](const QString &text) { clipboard = text; }};
        form->show();
        // Reading the screen and clicking through window handles both need a window that is really
        // on display.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Focus and shortcut tests need the active window, as focusWidget reports nothing while no
        // window of the application is active.
        QApplication::setActiveWindow(form.get());
    }
    void cleanup() {
        // Tool tips belong to the application, not to the window, so one left open would carry its
        // text into the next test.
        QToolTip::hideText();
        // The window goes before the folder, as it may have loaded a file from there.
        form.reset();
        folder.reset();
    }

    void fillsTheSkyBlueBelowTheButtons() {
        QCOMPARE(form->size(), QSize(889, 423));
        QCOMPARE(Strip()->objectName(), QStringLiteral("OverviewPanel"));
        QCOMPARE(Strip()->parentWidget(), form->ScrollBox1->Contents());
        QCOMPARE(Strip()->geometry(), QRect(0, 313, 750, form->ScrollBox1->height() - 6 - 313));
        // QRect's bottom is the last row inside the rectangle, hence the + 1. The other 8 rows are
        // the gap between the buttons and the strip.
        QCOMPARE(form->NextButton->geometry().bottom() + 1 + 8, 313);
        QVERIFY2(Strip()->height() >= 40, qPrintable(QStringLiteral("only %1 pixels high").arg(Strip()->height())));
    }

    void takesNoFocus() {
        QCOMPARE(Strip()->focusPolicy(), Qt::NoFocus);
        QCOMPARE(QApplication::focusWidget(), form->PrevButton);
        ClickStrip(375);
        QCOMPARE(QApplication::focusWidget(), form->PrevButton);
        // Two Tabs come back to the start, so the strip is not a stop between the two buttons.
        uitest::Key(form.get(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->NextButton);
        uitest::Key(form.get(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form->PrevButton);
    }

    // Busy seconds, levels and a mark at known places of a show of 240 seconds.
    void drawsWhatEachColumnHolds() {
        // The last use is in second 200, which rounds up to a span of 240: 3.125 columns a second
        // and 9.6 frames a column. Second 30 fills columns 91 to 93, so MiddleOf gives 92.
        ShowScene([](scene::FrameBuffer &buffer) {
            FillSeconds(buffer, 30, 30, EveryOutput);
            FillSeconds(buffer, 61, 61, {0x02, 0, 0});
            FillSeconds(buffer, 100, 100, {0, 64, 0});
            // A level of 200 is above the full 127 and has to be drawn as plain yellow, the same
            // as 127.
            FillSeconds(buffer, 120, 120, {0, 0, 200});
            buffer.SetSwitch(FrameOf(150, 15), 8, true);
            buffer.MarkEndOfScene(200, 1);
        });
        QCOMPARE(Strip()->accessibleDescription(), QStringLiteral("Seconds 1 to 240"));
        const QImage picture = Picture();
        // The bands are located in the one second where all outputs are on, and the same rows are
        // then used for every other column.
        const QList<int> bands = BandRows(picture, MiddleOf(30, 30, 240));
        QCOMPARE(bands.size(), 8);

        const QColor B = look::Blue, Y = look::Yellow, W = look::White;
        // Frame 15 of second 150 falls in column 467. It shares that column with idle frames, yet
        // the column must have the full blue: a single frame that is on must not fade away.
        const int lone = ColumnOfSlot(150, 15, 240);
        const struct {
            const char *what;
            int x;
            QList<QColor> outputs;
        } columns[] = {
            {"every output", MiddleOf(30, 30, 240), {B, B, Y, Y, B, B, B, B}},
            {"output 2", MiddleOf(61, 61, 240), {W, B, W, W, W, W, W, W}},
            {"output 4 at 200", MiddleOf(120, 120, 240), {W, W, W, Y, W, W, W, W}},
            {"an idle second", MiddleOf(180, 180, 240), {W, W, W, W, W, W, W, W}},
            {"one frame of output 8", lone, {W, W, W, W, W, W, W, B}},
            {"beside that frame, left", lone - 1, {W, W, W, W, W, W, W, W}},
            {"beside that frame, right", lone + 1, {W, W, W, W, W, W, W, W}},
        };
        for (const auto &column : columns)
            for (int output = 1; output <= 8; ++output)
                QVERIFY2(picture.pixelColor(column.x, bands[output - 1]) == column.outputs[output - 1],
                         qPrintable(QStringLiteral("%1, column %2, output %3: %4")
                                        .arg(QLatin1String(column.what))
                                        .arg(column.x)
                                        .arg(output)
                                        .arg(picture.pixelColor(column.x, bands[output - 1]).name())));

        // Level 64 of 127: half way from white to yellow.
        const QColor half = picture.pixelColor(MiddleOf(100, 100, 240), bands[2]);
        // White and yellow differ only in their blue part, which falls from 255 to 0. Level 64
        // leaves 255 - 255 x 64 / 127 = 126.5, so either neighbouring whole number is accepted.
        QCOMPARE(half.red(), 255);
        QCOMPARE(half.green(), 255);
        QVERIFY2(qAbs(half.blue() - 127) <= 1, qPrintable(half.name()));
        QCOMPARE(picture.pixelColor(MiddleOf(100, 100, 240), bands[3]), W);

        // The end mark covers the full height, through the ticks, the gaps and the bands, but is
        // one column wide.
        const int mark = ColumnOfSlot(200, 1, 240);
        for (int y = 0; y < picture.height(); ++y)
            QVERIFY2(picture.pixelColor(mark, y) == look::Red, qPrintable(QStringLiteral("row %1").arg(y)));
        QVERIFY(picture.pixelColor(mark - 1, bands[0]) != look::Red);
        QVERIFY(picture.pixelColor(mark + 1, bands[0]) != look::Red);
    }

    // The span is the last second in use, rounded up to a whole minute: 45 gives 60 and 200 gives
    // 240. 1450 would give 1500 but stops at 1455, the end of the scene. Ticks stand where a step
    // begins: with 60 seconds, 10 seconds are 125 columns; with 240, a minute is 187.5, rounded up
    // to 188. The whole scene has 24 of them, from column 31 to column 743.
    void scalesToTheShow_data() {
        QTest::addColumn<int>("lastInUse");
        QTest::addColumn<int>("span");
        QTest::addColumn<QList<int>>("ticks");
        QTest::newRow("a minute, ticked every 10 seconds") << 45 << 60 << QList<int>{125, 250, 375, 500, 625};
        QTest::newRow("four minutes") << 200 << 240 << QList<int>{188, 375, 563};
        QList<int> minutes;
        for (int minute = 1; minute <= 24; ++minute)
            minutes.append(StartX(60 * minute + 1, 1455));
        QTest::newRow("the whole scene") << 1450 << 1455 << minutes;
    }
    void scalesToTheShow() {
        QFETCH(int, lastInUse);
        QFETCH(int, span);
        QFETCH(QList<int>, ticks);
        // Ten busy seconds, the last of them being lastInUse.
        const int busy = lastInUse - 9;
        ShowScene([=](scene::FrameBuffer &buffer) { FillSeconds(buffer, busy, lastInUse, EveryOutput); });
        QCOMPARE(Strip()->accessibleDescription(), QStringLiteral("Seconds 1 to %1").arg(span));

        const QImage picture = Picture();
        const QList<int> bands = BandRows(picture, MiddleOf(busy, lastInUse, span));
        QCOMPARE(bands.size(), 8);
        // The edge column may also hold frames of the idle second before. With a span of 60,
        // second 36 begins at 437.5, so column 437 has the last frame of second 35 as well and
        // must still be blue, while 436 is white.
        QCOMPARE(picture.pixelColor(ColumnOfSlot(busy, 1, span), bands[0]), look::Blue);
        QCOMPARE(picture.pixelColor(ColumnOfSlot(busy, 1, span) - 1, bands[0]), look::White);
        QCOMPARE(picture.pixelColor(ColumnOfSlot(lastInUse, 30, span), bands[7]), look::Blue);
        QCOMPARE(picture.pixelColor(MiddleOf(busy / 2, busy / 2, span), bands[0]), look::White);

        // Along the top, clear of the outline of second 1.
        QList<int> black;
        // Second 1 ends by column 13 at the widest scale used here, so starting at 20 leaves out
        // its outline, which is black like the ticks.
        for (int x = 20; x < picture.width(); ++x)
            if (picture.pixelColor(x, 1) == look::Black)
                black.append(x);
        QCOMPARE(black, ticks);
    }

    void outlineMovesWithTheVisibleSecond() {
        // Four steps lead from second 1 to second 5. The empty scene spans 60 seconds of 12.5
        // columns, so second 5 has columns 50 to 62: the left side may be at 48 or 49, the right
        // side at 62 to 64.
        for (int step = 1; step < 5; ++step)
            uitest::Click(form->NextButton);
        for (const int second : {5, 6}) {
            const QList<int> sides = OutlineSides(Picture());
            QCOMPARE(sides.size(), 2);
            // Just outside the columns that hold the second's frames.
            QVERIFY2(sides[0] < StartX(second, 60) && sides[0] >= StartX(second, 60) - 2,
                     qPrintable(QStringLiteral("left side at %1, second %2").arg(sides[0]).arg(second)));
            QVERIFY2(qAbs(sides[1] - StartX(second + 1, 60)) <= 1,
                     qPrintable(QStringLiteral("right side at %1, second %2").arg(sides[1]).arg(second)));
            uitest::Click(form->NextButton);
        }
    }

    // An empty scene still spans the second shown and the last timing mark,
    // rounded up to whole minutes, and shrinks again when they go back.
    void theSpanReachesTheVisibleSecondAndTheMarks() {
        // The description is the text the strip gives for its span, so it shows the scale without
        // reading pixels.
        const auto spanned = [this] { return Strip()->accessibleDescription(); };
        const auto outlined = [this](int second, int span) {
            const QList<int> sides = OutlineSides(Picture());
            return sides.size() == 2 && sides[0] < StartX(second, span) && sides[0] >= StartX(second, span) - 2 &&
                   qAbs(sides[1] - StartX(second + 1, span)) <= 1;
        };
        // With nothing in the scene, the visible second alone sets the span: 500 needs nine
        // minutes, 540 seconds. Going back to 61 and then to 1 has to shrink it again.
        uitest::GoToSecond(*form, 500);
        QCOMPARE(spanned(), QStringLiteral("Seconds 1 to 540"));
        QVERIFY2(outlined(500, 540), "second 500 is not outlined");
        uitest::GoToSecond(*form, 61);
        QCOMPARE(spanned(), QStringLiteral("Seconds 1 to 120"));
        QVERIFY2(outlined(61, 120), "second 61 is not outlined");
        uitest::GoToSecond(*form, 1);
        QCOMPARE(spanned(), QStringLiteral("Seconds 1 to 60"));

        // Marks in seconds 100 and 1455, and one past the seconds, which
        // counts for nothing.
        const auto marks = [](std::initializer_list<std::int64_t> frames) {
            std::vector<scene::TimingMark> marked;
            for (const std::int64_t frame : frames)
                marked.push_back({std::to_string(frame), frame, std::string()});
            return marked;
        };
        // Second 1 is visible here, so the 120 comes from the mark in second 100. If the mark
        // beyond the last second counted, the span would be longer.
        form->UseTimingMarks(marks({scene::FrameOf(100, 5), scene::LastFrameInASecond + 1}));
        QCOMPARE(spanned(), QStringLiteral("Seconds 1 to 120"));
        // The marks show in the tick rows below the first.
        const auto tickOf = [this](int second) {
            Settle();
            // The column comes from the strip's own scale, not from StartX. For second 1455 of
            // 1455, StartX gives 750, one past the last column, while its first frame lies in
            // column 749.
            return Picture().pixelColor(Strip()->Overview().Scale().ColumnsOfSeconds(second, second).first, 2);
        };
        QCOMPARE(tickOf(100), look::TimingMarkGreen);
        QCOMPARE(tickOf(90), look::White);
        // The last second too, whose first frame lies in the strip's last column.
        form->UseTimingMarks(marks({scene::FrameOf(1455, 1)}));
        QCOMPARE(spanned(), QStringLiteral("Seconds 1 to 1455"));
        QCOMPARE(tickOf(1455), look::TimingMarkGreen);
        form->UseTimingMarks({});
        QCOMPARE(spanned(), QStringLiteral("Seconds 1 to 60"));
    }

    void followsEveryChange_data() {
        QTest::addColumn<QString>("action");
        // Each name needs a branch in followsEveryChange. The last branch there has no condition,
        // so a name without its own branch would silently run as "redo".
        for (const char *action :
             {"click", "drag over a level", "level", "select all", "deselect all", "ruler", "next", "new", "load",
              "undo", "redo", "paste second", "clear second", "insert second", "delete second", "fade"})
            QTest::newRow(action) << QString::fromLatin1(action);
    }
    // Each change of the scene or of the visible second, as the user makes
    // it: the strip on screen equals a fresh picture of the scene as Save
    // would write it.
    void followsEveryChange() {
        QFETCH(QString, action);
        // The mark in second 200 makes the span 240, so an action that moves or removes it also
        // changes the scale.
        ShowScene([](scene::FrameBuffer &buffer) {
            FillSeconds(buffer, 1, 1, {0x01, 90, 0});
            buffer.MarkEndOfScene(200, 30); // the only use of the last minutes
        });
        const QString path = folder->filePath(QStringLiteral("long.bin"));
        scene::FrameBuffer longShow;
        // The last busy second, 1000, rounds up to 17 minutes, which gives the span of 1020
        // expected after loading.
        FillSeconds(longShow, 990, 1000, EveryOutput);
        scene::WriteSceneFile(path.toStdString(), longShow);

        if (action == QLatin1String("click")) {
            uitest::Click(Spot(6, 9));
        } else if (action == QLatin1String("drag over a level")) {
            uitest::Press(Spot(3, 7), QPoint(4, 4));
            uitest::MoveTo(Spot(3, 7), QPoint(12, 12));
            uitest::Release(form->OutPanel[7], QPoint(400, 25));
            QCOMPARE(Spot(3, 7)->Color(), look::Blue); // counts as level 0
        } else if (action == QLatin1String("level")) {
            // The answer is set up first, since the click on a spot in row 4 opens the level
            // dialog.
            AnswerLevel(30);
            uitest::Click(Spot(4, 20));
        } else if (action == QLatin1String("select all")) {
            ChooseFromPopup(Spot(8, 3), form->SelectAllItem);
        } else if (action == QLatin1String("deselect all")) {
            ChooseFromPopup(Spot(3, 3), form->DeselectAllItem);
        } else if (action == QLatin1String("ruler")) {
            uitest::Click(form->FindComponent(QStringLiteral("TimeLabel10")));
            // Back to one minute: after the click on the ruler, the mark in second 200 no longer
            // counts.
            QCOMPARE(Strip()->accessibleDescription(), QStringLiteral("Seconds 1 to 60"));
        } else if (action == QLatin1String("next")) {
            // The click changes the second that Next then leaves, so the strip has to keep showing
            // the edit once that second is out of view.
            uitest::Click(Spot(2, 2));
            uitest::Click(form->NextButton);
        } else if (action == QLatin1String("new")) {
            form->findChild<QAction *>(QStringLiteral("N2"))->trigger();
            QCOMPARE(Strip()->accessibleDescription(), QStringLiteral("Seconds 1 to 60"));
        } else if (action == QLatin1String("load")) {
            Load(path);
            QCOMPARE(Strip()->accessibleDescription(), QStringLiteral("Seconds 1 to 1020"));
        } else if (action == QLatin1String("paste second")) {
            // Changes second 1 before it is copied, so the pasted second differs from the one
            // first put in the scene.
            uitest::Click(Spot(7, 7));
            MenuItem("CopySecond1")->trigger();
            uitest::Click(form->NextButton);
            MenuItem("PasteSecond1")->trigger();
        } else if (action == QLatin1String("clear second")) {
            MenuItem("ClearSecond1")->trigger();
        } else if (action == QLatin1String("insert second")) {
            MenuItem("InsertSecond1")->trigger();
        } else if (action == QLatin1String("delete second")) {
            MenuItem("DeleteSecond1")->trigger();
            // The mark moves from second 200 to 199, which still rounds up to 240: the picture
            // changes but the scale does not.
            QCOMPARE(Strip()->accessibleDescription(), QStringLiteral("Seconds 1 to 240"));
        } else if (action == QLatin1String("fade")) {
            uitest::WhenModal<FadeDialog>([](FadeDialog *dialog) {
                // The fade runs on past the mark in second 200, so the span has to grow to 300.
                dialog->ToSecondBox->setValue(300);
                dialog->accept();
            });
            MenuItem("Fade1")->trigger();
            QCOMPARE(Strip()->accessibleDescription(), QStringLiteral("Seconds 1 to 300"));
        } else if (action == QLatin1String("undo")) {
            uitest::Click(Spot(5, 30));
            uitest::ShortcutKey(form.get(), Qt::Key_Z, Qt::ControlModifier);
        } else {
            uitest::Click(Spot(5, 30));
            uitest::ShortcutKey(form.get(), Qt::Key_Z, Qt::ControlModifier);
            uitest::ShortcutKey(form.get(), Qt::Key_Y, Qt::ControlModifier);
        }
        // Comes last because a failed comparison returns only from the helper, not from this test.
        ExpectStripShowsTheScene();
    }

    // A spot click repaints only the columns of the visible second, a step
    // only the two outlines.
    void redrawsOnlyWhatChanged() {
        ShowScene([](scene::FrameBuffer &buffer) { buffer.MarkEndOfScene(200, 1); });
        ClickStrip(375);
        QCOMPARE(form->CurrentSecond, 121);
        // Lets the repaints from the jump to second 121 finish before the watcher starts to count.
        Settle();
        PaintWatcher watcher(Strip());
        const auto around = [this](int first, int last) {
            // One column more on either side leaves room for the outline. Second 121 has its
            // frames in columns 375 to 378, so the region allowed is 374 to 379.
            const int left = ColumnOfSlot(first, 1, 240) - 1;
            return QRegion(left, 0, ColumnOfSlot(last, 30, 240) + 2 - left, Strip()->height());
        };

        uitest::Click(Spot(6, 9));
        Settle();
        // Without this check, a strip that did not repaint at all would pass the next one.
        QVERIFY(!watcher.painted.isEmpty());
        QCOMPARE(watcher.painted.subtracted(around(121, 121)), QRegion());

        watcher.painted = QRegion();
        uitest::Click(form->NextButton);
        Settle();
        QVERIFY(!watcher.painted.isEmpty());
        // The outline leaves second 121 and arrives at 122, so both may be redrawn, but nothing
        // beyond them.
        QCOMPARE(watcher.painted.subtracted(around(121, 122)), QRegion());
    }

    void clickGoesToTheSecondUnderThePointer_data() {
        QTest::addColumn<int>("lastInUse");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("second");
        // The second is the one in which the column begins. With a span of 60, column 12 begins at
        // 0.96 seconds, in second 1, and column 13 at 1.04, in second 2.
        QTest::newRow("first column") << 200 << 0 << 1;
        QTest::newRow("column 374") << 200 << 374 << 120;
        QTest::newRow("column 375") << 200 << 375 << 121;
        QTest::newRow("last column") << 200 << 749 << 240;
        QTest::newRow("a minute: column 12") << 45 << 12 << 1;
        QTest::newRow("a minute: column 13") << 45 << 13 << 2;
        // Column 749 begins at 749 x 1455 / 750 = 1453.06 seconds, which is in second 1454. At
        // this scale no column begins in second 1455, so a click does not reach it.
        QTest::newRow("whole scene: last column") << 1450 << 749 << 1454;
    }
    void clickGoesToTheSecondUnderThePointer() {
        QFETCH(int, lastInUse);
        QFETCH(int, x);
        QFETCH(int, second);
        // One switch is enough to set the span, as a second counts as used from its first frame
        // that is on.
        ShowScene([=](scene::FrameBuffer &buffer) { buffer.SetSwitch(FrameOf(lastInUse, 1), 1, true); });
        for (int step = 1; step < 7; ++step)
            uitest::Click(form->NextButton);
        // Second 7 is on view after six steps. This edit has to reach the buffer before the
        // strip's click shows another second, or it would be lost.
        uitest::Click(Spot(2, 4)); // not stored yet

        ClickStrip(x);
        QCOMPARE(form->CurrentSecond, second);
        QCOMPARE(form->FrameLabel->text(), QStringLiteral("%1").arg(second, 5, 10, QLatin1Char('0')));
        QVERIFY2(form->Buffer.SwitchOn(FrameOf(7, 4), 2), "second 7 was not stored first");
    }

    // Every position of a drag, also beyond either end of the strip, names a
    // second between 1 and the span.
    void dragEndsOnTheSecondUnderTheRelease() {
        ShowScene([](scene::FrameBuffer &buffer) { buffer.MarkEndOfScene(200, 1); });
        // The span is 240, so column 10 begins at 3.2 seconds: the press alone already goes to
        // second 4, before any movement.
        uitest::Press(Strip(), QPoint(10, Middle()));
        QCOMPARE(form->CurrentSecond, 4);
        const struct {
            int x;
            // Columns 900 and -20 lie outside the strip and are held to the ends, 240 and 1. The
            // moves go both ways, and the window has to follow each one, not just the release.
            int second;
        } moves[] = {{300, 97}, {900, 240}, {-20, 1}, {700, 225}, {600, 193}};
        for (const auto &move : moves) {
            uitest::MoveTo(Strip(), QPoint(move.x, Middle()));
            QCOMPARE(form->CurrentSecond, move.second);
        }
        uitest::Release(Strip(), QPoint(600, Middle()));
        QCOMPARE(form->CurrentSecond, 193);
        QCOMPARE(form->FrameLabel->text(), QStringLiteral("00193"));
    }

    void toolTipNamesTheSecondUnderThePointer() {
        ShowScene([](scene::FrameBuffer &buffer) { buffer.MarkEndOfScene(200, 1); });
        for (const auto &[x, second] : {std::pair{0, 1}, {374, 120}, {375, 121}, {749, 240}}) {
            // Sending the help event directly avoids waiting for the hover delay. The expected
            // seconds match those a click in the same columns goes to.
            QHelpEvent tip(QEvent::ToolTip, QPoint(x, Middle()), Strip()->mapToGlobal(QPoint(x, Middle())));
            QApplication::sendEvent(Strip(), &tip);
            QCOMPARE(QToolTip::text(), QStringLiteral("Second %1").arg(second));
        }
    }
};

QTEST_MAIN(OverviewTest)
#include "OverviewTest.moc"
