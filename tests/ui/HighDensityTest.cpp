#include "MainUnit.h"
#include "UiTestSupport.h"
#include "ui/support/WindowLook.h"
#include "ui/view/OverviewStrip.h"
#include "ui/view/SpotPanel.h"

#include <QtTest>

#include <memory>
#include <set>

// The window on a screen of twice the usual density (run with
// QT_SCALE_FACTOR=2): twice the size in device pixels, every caption still
// fitting, and the grid and the overview drawn on whole device pixels.
class HighDensityTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMainForm> form;

private slots:
    void init() {
        form = std::make_unique<TMainForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() { form.reset(); }

    void windowIsTwiceTheSizeInDevicePixels() {
        QCOMPARE(form->devicePixelRatio(), 2.0);
        QCOMPARE(form->size(), QSize(889, 423));
        const QImage picture = form->grab().toImage();
        QCOMPARE(picture.size(), QSize(2 * 889, 2 * 423));
    }

    void everyCaptionFits() { QCOMPARE(uitest::CaptionsThatDoNotFit(form.get()), QStringList()); }

    // Across a row of spots every device pixel is one of the grid's own
    // colours, none a blend of two; every stretch of one colour covers whole
    // logical pixels, and a blue spot's face is 2 x 22 device pixels wide.
    void gridStaysSharp() {
        SpotPanel *first = uitest::SpotOf(*form, 1, 1);
        uitest::Click(uitest::SpotOf(*form, 1, 2)); // a blue spot between white ones
        const QImage row = form->OutPanel[0]->grab().toImage();
        const QPalette palette = first->palette();
        const std::set<QRgb> gridColours{look::White.rgb(), look::Blue.rgb(), palette.color(QPalette::Light).rgb(),
                                         palette.color(QPalette::Dark).rgb(), form->OutPanel[0]->Color().rgb()};
        const int y = 2 * (first->y() + first->height() / 2);
        int run = 0;
        int blueRun = 0;
        const int end = 2 * 3 * 25;
        for (int x = 0; x < end; ++x) {
            const QRgb colour = row.pixel(x, y);
            QVERIFY2(gridColours.count(colour), qPrintable(QStringLiteral("blended pixel at x %1").arg(x)));
            ++run;
            if (x + 1 < end && row.pixel(x + 1, y) == colour)
                continue;
            QVERIFY2(run % 2 == 0,
                     qPrintable(QStringLiteral("a stretch of %1 device pixels ends at x %2").arg(run).arg(x)));
            if (colour == look::Blue.rgb())
                blueRun = run;
            run = 0;
        }
        QCOMPARE(blueRun, 44);
    }

    // In the overview every device pixel is one of its own colours, and every
    // stretch of one colour, across and down, covers whole logical pixels:
    // single frames, a level, the mark, ticks and the outline among them.
    // A column is two device pixels wide; a click on its right one is still
    // a click on that column, not on the next second's.
    void overviewClicksTakeTheColumnUnderTheDevicePixel() {
        form->Buffer.Frame(scene::FrameOf(59, 1)).OutputBits = 0x01; // a show of 60 seconds
        form->PopulateFrames();
        // Second 2 starts at column 13 (12.5 rounded up): column 12 is second 1's.
        QWindow *window = form->windowHandle();
        const QPointF inWindow = QPointF(form->OverviewPanel->mapTo(form.get(), QPoint(0, 0))) + QPointF(12.5, 30);
        for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QTest::lastMouseTimestamp += 500;
            qt_handleMouseEvent(window, inWindow, window->mapToGlobal(inWindow),
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton, type,
                                Qt::NoModifier, QTest::lastMouseTimestamp);
        }
        QCoreApplication::processEvents();
        QCOMPARE(form->CurrentSecond, 1);
        const QPointF nextColumn = inWindow + QPointF(0.5, 0);
        for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QTest::lastMouseTimestamp += 500;
            qt_handleMouseEvent(window, nextColumn, window->mapToGlobal(nextColumn),
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton, type,
                                Qt::NoModifier, QTest::lastMouseTimestamp);
        }
        QCoreApplication::processEvents();
        QCOMPARE(form->CurrentSecond, 2);
    }

    void overviewStaysSharp() {
        for (int second = 1; second <= 20; ++second)
            for (int slot = 3; slot <= 30; slot += 3) {
                form->Buffer.SetSwitch(scene::FrameOf(second, slot), 1, true);
                form->Buffer.SetLevel(scene::FrameOf(second + 5, slot), 4, 127);
            }
        form->Buffer.MarkEndOfScene(30, 12);
        form->CurrentSecond = form->SelectionAnchor = 5;
        form->PopulateFrames();
        const QImage picture = form->OverviewPanel->grab().toImage();
        QCOMPARE(picture.size(), 2 * form->OverviewPanel->size());
        const std::set<QRgb> colours{look::White.rgb(), look::Blue.rgb(),  look::Yellow.rgb(),
                                     look::Red.rgb(),   look::Black.rgb(), look::SkyBlue.rgb()};
        const auto evenStretches = [&](int length, auto pixelAt, const char *along) {
            int run = 0;
            for (int i = 0; i < length; ++i) {
                QVERIFY2(colours.count(pixelAt(i)), qPrintable(QStringLiteral("blended pixel at %1").arg(i)));
                ++run;
                if (i + 1 < length && pixelAt(i + 1) == pixelAt(i))
                    continue;
                QVERIFY2(run % 2 == 0,
                         qPrintable(QStringLiteral("%1: a stretch of %2 ends at %3").arg(along).arg(run).arg(i)));
                run = 0;
            }
        };
        for (int y = 0; y < picture.height(); ++y)
            evenStretches(
                picture.width(), [&](int x) { return picture.pixel(x, y); }, "across");
        for (int x = 0; x < picture.width(); ++x)
            evenStretches(
                picture.height(), [&](int y) { return picture.pixel(x, y); }, "down");
    }
};

QTEST_MAIN(HighDensityTest)
#include "HighDensityTest.moc"
