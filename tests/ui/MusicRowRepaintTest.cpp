// The Music row's cells are opaque widgets, which an update of the row
// leaves out: after Go to Second, Next, Previous, or another song opened,
// each cell whose loudness changed must be painted again itself, or the
// screen keeps the old bars until something else repaints the window.
#include "MainUnit.h"
#include "UiTestSupport.h"
#include "WavFiles.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/view/MusicRow.h"
#include "ui/view/OverviewStrip.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using test_songs::Wav;

// Counts the paint events a widget receives.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

void LetTheWindowPaint() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace

class MusicRowRepaintTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<QTemporaryDir> folder;

    QString Write(const QString &name, const QByteArray &bytes) {
        QFile file(folder->filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return file.fileName();
    }
    MusicRow *Row() const { return form->findChild<MusicRow *>(QStringLiteral("MusicPanel")); }

private slots:
    void initTestCase() { KeepSettingsReadOnly(); }
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        form = std::make_unique<TMainForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QApplication::setActiveWindow(form.get());
    }
    void cleanup() {
        form.reset();
        folder.reset();
    }

    // Tone: a sine of amplitude 0.5 (loudness 108) for two seconds, then
    // silence; Quiet: the same length of silence.
    void aCellWhoseLoudnessChangesIsPaintedAgain_data() {
        QTest::addColumn<int>("firstSecond");
        QTest::addColumn<int>("thenSecond");
        QTest::addColumn<bool>("thenAnotherSong");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("Go to Second from the tone to the silence after it") << 1 << 2 << false << 15 << 108 << 0;
        QTest::newRow("Go to Second from the silence back to the tone") << 2 << 1 << false << 15 << 0 << 108;
        QTest::newRow("another song opened over the tone") << 1 << 1 << true << 15 << 108 << 0;
    }
    void aCellWhoseLoudnessChangesIsPaintedAgain() {
        QFETCH(int, firstSecond);
        QFETCH(int, thenSecond);
        QFETCH(bool, thenAnotherSong);
        QFETCH(int, slot);
        QFETCH(int, before);
        QFETCH(int, after);
        const QString tone = Write(QStringLiteral("tone.wav"),
                                   Wav(3, [](double t) { return t < 2 ? 0.5 * std::sin(2 * M_PI * 440 * t) : 0.0; }));
        const QString quiet = Write(QStringLiteral("quiet.wav"), Wav(3, [](double) { return 0.0; }));
        form->OpenSongFile(tone);
        QVERIFY(Row());
        if (firstSecond != 1)
            uitest::GoToSecond(*form, firstSecond);
        LetTheWindowPaint();
        MusicCell *cell = Row()->Cell(slot);
        QCOMPARE(int(cell->Loudness()), before);

        // The overview beside it, which changes too, shows that the window
        // does paint what changed in this test's event loop.
        PaintCounter counter, overview;
        cell->installEventFilter(&counter);
        form->OverviewPanel->installEventFilter(&overview);
        if (thenAnotherSong)
            form->OpenSongFile(quiet);
        if (thenSecond != form->CurrentSecond)
            uitest::GoToSecond(*form, thenSecond);
        LetTheWindowPaint();
        cell->removeEventFilter(&counter);
        form->OverviewPanel->removeEventFilter(&overview);
        QVERIFY(overview.paints > 0);

        QCOMPARE(int(cell->Loudness()), after);
        QVERIFY2(counter.paints > 0,
                 "the cell's bar changed, but the cell was not painted again: the screen shows the old bar");
    }
};

QTEST_MAIN(MusicRowRepaintTest)
#include "MusicRowRepaintTest.moc"
