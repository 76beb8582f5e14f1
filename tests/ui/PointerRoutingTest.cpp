#include "ui/view/PointerRouting.h"
#include "UiTestSupport.h"

#include <QMouseEvent>
#include <QStyleHints>
#include <QtTest>

#include <memory>

namespace {

// Left clicks, each at an x (y is inside both controls) and a time in ms.
using ClickList = QList<QPair<int, int>>;

// A control that counts clicks as the grid's spots do: a release inside
// after a press is a click, and the second press of a double click is none.
class ClickCounter final : public QWidget {
public:
    using QWidget::QWidget;
    int clicks = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton)
            pressed_ = true;
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton)
            pressed_ = false;
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() != Qt::LeftButton)
            return;
        if (pressed_ && rect().contains(event->position().toPoint()))
            ++clicks;
        pressed_ = false;
    }

private:
    bool pressed_ = false;
};

// A window whose QWindow can be replaced, as Qt replaces it when a window
// changes its kind of surface (a GL widget added to it, for one).
class ReplaceableWindow final : public QWidget {
public:
    void ReplaceNativeWindow() {
        destroy();
        create();
    }
};

} // namespace

// Two controls side by side, one pixel apart, in a window whose pointer is
// routed; each press and release is given with its own time stamp.
class PointerRoutingTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ReplaceableWindow> window;
    ClickCounter *left = nullptr;
    ClickCounter *right = nullptr;
    QList<QPoint> menuRequests;

    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held, quint64 elapsed) {
        QWindow *handle = window->windowHandle();
        qt_handleMouseEvent(handle, at, handle->mapToGlobal(at), held, button, type, Qt::NoModifier,
                            QTest::lastMouseTimestamp + elapsed);
    }
    void Clicks(const ClickList &clicks) {
        for (const auto &[x, time] : clicks) {
            Send(QEvent::MouseButtonPress, QPoint(x, 10), Qt::LeftButton, Qt::LeftButton, time);
            Send(QEvent::MouseButtonRelease, QPoint(x, 10), Qt::LeftButton, Qt::NoButton, time);
        }
        QTest::lastMouseTimestamp += 10000;
        QCoreApplication::processEvents();
    }

private slots:
    void init() {
        window = std::make_unique<ReplaceableWindow>();
        window->resize(200, 40);
        left = new ClickCounter(window.get());
        left->setGeometry(0, 0, 100, 40);
        right = new ClickCounter(window.get());
        right->setGeometry(101, 0, 99, 40);
        menuRequests.clear();
        new PointerRouting(window.get(), [this](QPoint at) { menuRequests.append(at); });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() { window.reset(); }

    // x 98 is in the left control, 102 in the right one, 4 pixels apart:
    // within the double-click distance.
    void doubleClicks_data() {
        QTest::addColumn<ClickList>("clicks");
        QTest::addColumn<int>("leftClicks");
        QTest::addColumn<int>("rightClicks");
        const int slow = QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50;
        QTest::newRow("one control, quick: a double click") << ClickList{{98, 0}, {98, 20}} << 1 << 0;
        QTest::newRow("one control, slow: two clicks") << ClickList{{98, 0}, {98, slow}} << 2 << 0;
        QTest::newRow("one control, far apart: two clicks") << ClickList{{10, 0}, {90, 20}} << 2 << 0;
        QTest::newRow("neighbours, quick: a click each") << ClickList{{98, 0}, {102, 20}} << 1 << 1;
        QTest::newRow("click, then a double click on the neighbour")
            << ClickList{{98, 0}, {102, 20}, {102, 40}} << 1 << 1;
        QTest::newRow("double click, then a click on the neighbour")
            << ClickList{{98, 0}, {98, 20}, {102, 40}} << 1 << 1;
        QTest::newRow("three quick on one control: a double click and a click")
            << ClickList{{98, 0}, {98, 20}, {98, 40}} << 2 << 0;
        QTest::newRow("four quick on one control: two double clicks")
            << ClickList{{98, 0}, {98, 20}, {98, 40}, {98, 60}} << 2 << 0;
    }
    void doubleClicks() {
        QFETCH(ClickList, clicks);
        QFETCH(int, leftClicks);
        QFETCH(int, rightClicks);
        Clicks(clicks);
        QCOMPARE(left->clicks, leftClicks);
        QCOMPARE(right->clicks, rightClicks);
    }

    // A quick right click after a left one on the same control is no double
    // click: the buttons differ.
    void otherButtonStartsNoDoubleClick() {
        Send(QEvent::MouseButtonPress, QPoint(50, 10), Qt::RightButton, Qt::RightButton, 0);
        Send(QEvent::MouseButtonRelease, QPoint(50, 10), Qt::RightButton, Qt::NoButton, 0);
        Clicks({{50, 20}});
        QCOMPARE(left->clicks, 1);
    }

    void menuFollowsTheRightButtonsRelease() {
        Send(QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton, Qt::RightButton, 0);
        Send(QEvent::MouseButtonRelease, QPoint(150, 12), Qt::RightButton, Qt::NoButton, 10);
        QCOMPARE(menuRequests, QList<QPoint>{window->mapToGlobal(QPoint(150, 12))});
    }

    void rightReleaseWhileLeftIsHeldOpensNothing() {
        Send(QEvent::MouseButtonPress, QPoint(50, 10), Qt::LeftButton, Qt::LeftButton, 0);
        Send(QEvent::MouseButtonPress, QPoint(50, 10), Qt::RightButton, Qt::LeftButton | Qt::RightButton, 10);
        Send(QEvent::MouseButtonRelease, QPoint(50, 10), Qt::RightButton, Qt::LeftButton, 20);
        QVERIFY(menuRequests.isEmpty());
        Send(QEvent::MouseButtonRelease, QPoint(50, 10), Qt::LeftButton, Qt::NoButton, 30);
        QCOMPARE(left->clicks, 1);
    }

    void routingFollowsAReplacedWindow() {
        const QPointer<QWindow> before = window->windowHandle();
        window->ReplaceNativeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY2(!before, "Qt kept the old QWindow; this test no longer replaces it");
        Clicks({{98, 0}, {102, 20}});
        QCOMPARE(left->clicks, 1);
        QCOMPARE(right->clicks, 1);
    }
};

QTEST_MAIN(PointerRoutingTest)
#include "PointerRoutingTest.moc"
