// The song beside the scene, driven as a user drives it: opened (and
// cancelled, and refused) through the Timing menu, shown as the Music row
// under the outputs and as the overview's loudness band, its beats and
// onsets made timing marks, its loudness made levels, and the marks
// exported. Songs are small WAV files the tests write.
#include "MainUnit.h"
#include "UiTestSupport.h"
#include "WavFiles.h"
#include "scene/TimingMarks.h"
#include "ui/dialogs/DetectOnsetsDialog.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/LevelsFromSongDialog.h"
#include "ui/support/ApplicationTitle.h"
#include "ui/support/SongReading.h"
#include "ui/support/WindowLook.h"
#include "ui/view/MusicRow.h"
#include "ui/view/OverviewStrip.h"
#include "ui/view/RulerPanel.h"
#include "ui/view/SpotGrid.h"
#include "ui/widgets/NumberBox.h"
#include "ui/widgets/ScrollBox.h"

#include <QAccessible>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <thread>

using scene::FrameOf;

namespace {

using test_songs::Rate;
using test_songs::Wav;

// A 440 Hz sine of amplitude 0.5 (loudness 108) for two seconds, then one
// second of silence.
QByteArray Tone() {
    // The seconds shown in the window count from 0 as t does: second 1 is t from 1 to 2, wholly
    // inside the tone, and second 2 begins with the silence. The tests below rest on this split,
    // so moving the limit of 2 changes their expected values.
    return Wav(3, [](double t) { return t < 2 ? 0.5 * std::sin(2 * M_PI * 440 * t) : 0.0; });
}

// A click every half second (120 beats a minute) for eight seconds.
QByteArray Clicks() {
    // The clicks start at t = 0, 0.5, 1 and so on up to 7.5, which makes 16 in eight seconds.
    return Wav(8, [](double t) {
        const double since = std::fmod(t, 0.5);
        // Each click lasts 10 ms and fades in a straight line: 5 ms after its start the factor is
        // 1 - 0.5, so the peak has dropped from 0.9 to 0.45. The rest of the half second is exact
        // silence, which leaves each onset sharp.
        return since < 0.01 ? 0.9 * std::sin(2 * M_PI * 1000 * since) * (1 - since / 0.01) : 0.0;
    });
}

// As long as Tone, but with no beat and no onset to find, for the cases where detection must come
// back empty.
QByteArray Silence() {
    return Wav(3, [](double) { return 0.0; });
}

// The messages shown while an action runs, each answered with its button.
struct Answered {
    QStringList texts;
};

} // namespace

// Each test gets a fresh window and a fresh folder from init, so no song, mark or undo step passes
// from one test to the next. Actions that open a modal dialog block until it closes; their answers
// are therefore set up with WhenModal or AnswerMessages before the action starts.
class MusicTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<QTemporaryDir> folder;

    // Finds an item by its object name, not its caption. An unknown name gives null, and the
    // callers use the result unchecked, so renaming an action in the window means renaming it
    // here.
    QAction *MenuItem(const char *name) const { return form->findChild<QAction *>(QString::fromLatin1(name)); }
    // Gives the full path, or an empty string when the file cannot be opened or takes fewer bytes
    // than given. The file is closed as the function returns, so a reader started afterwards finds
    // the whole content.
    QString Write(const QString &name, const QByteArray &bytes) {
        QFile file(folder->filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return file.fileName();
    }
    // Looked up anew each time, because the row exists only while a song is open: null here is how
    // the tests see that there is none.
    MusicRow *Row() const { return form->findChild<MusicRow *>(QStringLiteral("MusicPanel")); }
    // Answers every message box that opens while it lives: with the button
    // named in answers, in turn, then with Enter; the texts are kept.
    void AnswerMessages(QStringList *texts, QList<QMessageBox::StandardButton> answers = {}) {
        // The timer belongs to the window and runs until cleanup destroys it, so one call covers
        // all later messages of the test. The list behind texts has to live as long as messages
        // can still appear.
        auto *poll = new QTimer(form.get());
        poll->setInterval(5);
        // The lambda is mutable because it takes the answers one by one from its own copy; the
        // caller's list stays whole.
        connect(poll, &QTimer::timeout, poll, [texts, answers]() mutable {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->property("answered").toBool())
                return;
            // Marked before it is answered, so that a later tick that still finds the same box
            // neither records its text twice nor spends the next answer on it.
            box->setProperty("answered", true);
            texts->append(box->text());
            // Enter presses the box's default button, which is how a test checks what that default
            // is. A listed answer must be a button the box really has, since button() gives null
            // for one it lacks.
            if (answers.isEmpty())
                QTest::keyClick(box, Qt::Key_Return);
            else
                box->button(answers.takeFirst())->click();
        });
        poll->start();
    }
    // A reader that reports it is 42% through, then waits for the cancel;
    // it gives up by itself after ten seconds, so that a read nobody
    // cancels fails the test rather than hanging it.
    std::shared_ptr<std::atomic<bool>> ReadUntilCancelled() {
        // Shared between the test and the reader's lambda, so the flag stays valid whichever of
        // them lets go last, and atomic because the read runs on a worker thread.
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        form->SongReader->ReadSong = [cancelled](const std::string &,
                                                 const music::SongProgress &progress) -> music::Song {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < until) {
                // The progress callback returns false once the read is cancelled. The flag is set
                // before the exception leaves, so a test that sees it true knows the reader
                // noticed the cancel and did not merely run out of time.
                if (!progress(0.42)) {
                    cancelled->store(true);
                    throw music::SongReadCancelled();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            // Reached only when no cancel came in time: the flag stays false, and the test's check
            // of it fails.
            throw music::SongError("never cancelled");
        };
        return cancelled;
    }
    // Takes only visible widgets that have a name, each placed relative to its parent. Comparing
    // two such maps shows a widget that moved, changed size, appeared or vanished.
    QMap<QString, QRect> Geometries() const {
        QMap<QString, QRect> geometries;
        for (QWidget *widget : form->findChildren<QWidget *>())
            if (!widget->objectName().isEmpty() && widget->isVisible())
                geometries.insert(widget->objectName(), widget->geometry());
        return geometries;
    }
    // The marks' times as they were written, not their frames, joined with spaces, such as "1.0
    // 2.0 99999": enough to tell whether a detection replaced them.
    QString Marks() const {
        QStringList times;
        for (const scene::TimingMark &mark : form->TimingMarks.Marks())
            times << QString::fromStdString(mark.time);
        return times.join(QLatin1Char(' '));
    }

private slots:
    void initTestCase() { KeepSettingsReadOnly(); }
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        form = std::make_unique<TMainForm>();
        form->show();
        // Grabbing pictures, keyboard focus and shortcuts need a window that is on screen and
        // active, so no test starts before both are asked for.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QApplication::setActiveWindow(form.get());
    }
    // Runs after a failed test as well, so accessibility, which one test switches on, does not
    // stay on for the next. The window goes before the folder, while the files it may have opened
    // are still there.
    void cleanup() {
        QAccessible::setActive(false);
        form.reset();
        folder.reset();
    }

    void theTimingMenuOffersTheSongWithoutClashes() {
        auto *timing = form->findChild<QMenu *>(QStringLiteral("Timing1"));
        QStringList order;
        for (QAction *item : timing->actions())
            if (!item->isSeparator())
                order << item->objectName();
        // Compares the whole list, so an item added, removed or moved in the menu must be changed
        // here too.
        QCOMPARE(order,
                 (QStringList{"OpenSong1", "CloseSong1", "ImportTimingMarks1", "NextTimingMark1", "PreviousTimingMark1",
                              "PulseAtTimingMarks1", "ShiftTimingMarks1", "ClearTimingMarks1", "DetectBeats1",
                              "DetectOnsets1", "LevelsFromSong1", "ExportTimingMarks1"}));
        QCOMPARE(MenuItem("OpenSong1")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
        QCOMPARE(MenuItem("DetectBeats1")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));

        // Each letter of the menu leads to one item, and each key of the
        // window to one command.
        QSet<QChar> letters;
        for (QAction *item : timing->actions()) {
            const QString text = item->text();
            if (item->isSeparator())
                continue;
            // The letter after the ampersand is the one that works in the open menu: "Clo&se"
            // would give s. Lower case makes S and s count as the same letter.
            const qsizetype at = text.indexOf(QLatin1Char('&'));
            QVERIFY2(at >= 0, qPrintable(text));
            const QChar letter = text.at(at + 1).toLower();
            QVERIFY2(!letters.contains(letter), qPrintable(text));
            letters.insert(letter);
        }
        QSet<QString> keys;
        for (QAction *action : form->findChildren<QAction *>())
            for (const QKeySequence &key : action->shortcuts()) {
                // Qt runs neither action when two active ones share a shortcut, so one clash would
                // silence both commands. All actions of the window are compared, not just this
                // menu's.
                QVERIFY2(!keys.contains(key.toString()), qPrintable(key.toString()));
                keys.insert(key.toString());
            }

        // Without a song, or without marks, its items wait.
        QVERIFY(MenuItem("OpenSong1")->isEnabled());
        for (const char *item :
             {"CloseSong1", "DetectBeats1", "DetectOnsets1", "LevelsFromSong1", "ExportTimingMarks1"})
            QVERIFY2(!MenuItem(item)->isEnabled(), item);
        form->OpenSongFile(Write(QStringLiteral("tone.wav"), Tone()));
        for (const char *item : {"CloseSong1", "DetectBeats1", "DetectOnsets1", "LevelsFromSong1"})
            QVERIFY2(MenuItem(item)->isEnabled(), item);
        // Exporting depends on marks, not on a song: opening one leaves the item disabled, and
        // marks set without any detection enable it.
        QVERIFY(!MenuItem("ExportTimingMarks1")->isEnabled());
        form->UseTimingMarks({{"1.0", 31, ""}});
        QVERIFY(MenuItem("ExportTimingMarks1")->isEnabled());
        MenuItem("CloseSong1")->trigger();
        QVERIFY(!form->Music.Current());
        QVERIFY(!MenuItem("CloseSong1")->isEnabled());
    }

    // Ctrl+Shift+O, the path typed into the dialog, which the next use
    // offers again in the folder it left.
    void openSongThroughItsDialog() {
        const QString path = Write(QStringLiteral("tone.wav"), Tone());
        QString title;
        QStringList filters;
        // The handler must be in place before the shortcut is pressed, since the dialog keeps
        // control until it is closed.
        uitest::WhenModal<QFileDialog>([&](QFileDialog *dialog) {
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            uitest::TypeIntoFileDialog(dialog, path);
        });
        uitest::ShortcutKey(form.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(form->Music.Current());
        QCOMPARE(title, QStringLiteral("Open Song"));
        QCOMPARE(filters, (QStringList{"Songs (*.wav *.flac *.ogg *.oga *.opus *.mp3)", "All files (*)"}));
        QCOMPARE(QString::fromStdString(form->Music.Current()->Path()), path);

        QString folderOffered;
        // The second time the dialog is only looked at and then rejected, which must leave the
        // song of the first time open.
        uitest::WhenModal<QFileDialog>([&](QFileDialog *dialog) {
            folderOffered = dialog->directory().absolutePath();
            dialog->reject();
        });
        uitest::ShortcutKey(form.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(!folderOffered.isEmpty());
        QCOMPARE(folderOffered, QDir(folder->path()).absolutePath());
        QVERIFY(form->Music.Current());
    }

    void theMusicRowStandsUnderTheOutputsAndLeavesNoTrace() {
        const QSize sizeBefore = form->size();
        // The picture and the places are taken before any song is opened, so that the end of the
        // test can ask for the very same window back.
        const QImage before = form->grab().toImage();
        const QMap<QString, QRect> geometriesBefore = Geometries();

        form->OpenSongFile(Write(QStringLiteral("tone.wav"), Tone()));
        QVERIFY(Row());
        QCOMPARE(Row()->geometry(), QRect(0, 257, 750, 26));
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("MusicLabel"))->geometry(), QRect(71, 263, 50, 13));
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("MusicLabel"))->text(), QStringLiteral("Music"));
        QCOMPARE(Row()->Cell(1)->geometry(), QRect(1, 1, 24, 24));
        // Cells are 24 pixels wide and stand 25 apart, starting at 1: slot 30 begins at 1 + 29 x
        // 25 = 726 and ends at the row's width of 750.
        QCOMPARE(Row()->Cell(30)->geometry(), QRect(726, 1, 24, 24));
        for (const char *moved : {"SecondLabel", "FrameLabel", "PrevButton", "NextButton", "OverviewPanel"})
            QCOMPARE(form->findChild<QWidget *>(QString::fromLatin1(moved))->geometry(),
                     geometriesBefore.value(QString::fromLatin1(moved)).translated(0, 29));
        // The window grows by the same 29 pixels by which the widgets below the outputs moved
        // down, so nothing needs scrolling.
        QCOMPARE(form->size(), sizeBefore + QSize(0, 29));
        // Not even until the window has laid itself out again.
        QVERIFY(!form->ScrollBox1->verticalScrollBar()->isVisible());
        QVERIFY(uitest::CaptionsThatDoNotFit(form.get()).isEmpty());

        form->CloseSong1Click();
        QVERIFY(!Row());
        QVERIFY(!form->findChild<QLabel *>(QStringLiteral("MusicLabel")));
        QCOMPARE(form->size(), sizeBefore);
        QVERIFY(!form->ScrollBox1->verticalScrollBar()->isVisible());
        QCOMPARE(Geometries(), geometriesBefore);
        // Compared pixel by pixel, which also catches remains that no widget's place would show.
        QCOMPARE(form->grab().toImage(), before);
    }

    // A window the user made larger keeps its size; the scroll box takes the row.
    void aLargerWindowKeepsItsSize() {
        // The 80 extra pixels are more than the 29 the row needs. Opening must not add to a size
        // the user chose, and closing must not take from it.
        form->resize(form->size() + QSize(40, 80));
        const QSize larger = form->size();
        form->OpenSongFile(Write(QStringLiteral("tone.wav"), Tone()));
        QCOMPARE(form->size(), larger);
        form->CloseSong1Click();
        QCOMPARE(form->size(), larger);
    }

    // Loudness 108 for the tone's second 1, silence past its end: the bar
    // rises round(loudness x 24 / 127) pixels from the cell's bottom.
    void theBarsFollowTheSecondShown_data() {
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("loudness");
        QTest::addColumn<int>("bar");
        // 108 x 24 / 127 is 20.4, so the bar is 20 pixels high. Slot 30 of second 1 ends just
        // where the tone does, and must still be at full loudness.
        QTest::newRow("the tone") << 1 << 7 << 108 << 20;
        QTest::newRow("the tone's last whole frame") << 1 << 30 << 108 << 20;
        QTest::newRow("silence after it") << 2 << 15 << 0 << 0;
        QTest::newRow("past the song's end") << 9 << 1 << 0 << 0;
    }
    void theBarsFollowTheSecondShown() {
        QFETCH(int, second);
        QFETCH(int, slot);
        QFETCH(int, loudness);
        QFETCH(int, bar);
        form->OpenSongFile(Write(QStringLiteral("tone.wav"), Tone()));
        uitest::GoToSecond(*form, 5); // the row follows each step there and back
        uitest::GoToSecond(*form, second);
        MusicCell *cell = Row()->Cell(slot);
        QCOMPARE(int(cell->Loudness()), loudness);
        // The slot is padded to two digits and the loudness is not, so slot 7 reads "Music, slot
        // 07: 108".
        QCOMPARE(cell->AccessibleName(),
                 QStringLiteral("Music, slot %1: %2").arg(slot, 2, 10, QChar('0')).arg(loudness));
        const QImage image = cell->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        int grey = 0;
        for (int y = 0; y < 24; ++y) {
            // Samples the middle column of the 24 pixel cell. The picture is in device pixels, so
            // on a screen with ratio 2 the point (12, 4) is read at (24, 8).
            const QColor colour = image.pixelColor(int(12 * ratio), int(y * ratio));
            QVERIFY2(colour == look::White || colour == look::MusicGrey, qPrintable(colour.name()));
            grey += colour == look::MusicGrey;
            // With a bar of 20, rows 4 to 23 must be grey, and the count after the loop makes sure
            // that no row above them is. With a bar of 0 this never applies, and the count alone
            // demands an empty cell.
            if (y >= 24 - bar)
                QCOMPARE(colour, look::MusicGrey);
        }
        QCOMPARE(grey, bar);
    }

    // A ninth band above Output 1's, each column the loudest frame of its
    // seconds as the grey 255 - round(255 x loudness / 127).
    void theOverviewGainsALoudnessBand() {
        // The bands share the strip's height less 6 pixels, in whole pixels. Were the strip 78
        // high, nine bands would get 8 rows each and the second would be read at 5 + 8 + 1 = 14.
        // The first band is read at row 6 by the same sum.
        const auto bandTop = [this](int bands) {
            const int bandRows = form->OverviewPanel->height() - 6;
            return 5 + bandRows / bands + 1; // the first row of the second band
        };
        // Grabs the strip anew at each call, so the same second and row can be compared before,
        // during and after the song.
        const auto pixel = [this](int second, int y) {
            const QImage strip = form->OverviewPanel->grab().toImage();
            const int column = form->OverviewPanel->Overview().Scale().ColumnsOfSeconds(second, second).first + 2;
            return strip.pixelColor(int(column * strip.devicePixelRatio()), int(y * strip.devicePixelRatio()));
        };
        // Without a song the topmost band is Output 1's. This colour must turn up one band lower
        // while the song is open, and back here once it is closed.
        const QColor output1 = pixel(1, 6);
        const QRect strip = form->OverviewPanel->geometry();
        uitest::GoToSecond(*form, 4);
        form->OpenSongFile(Write(QStringLiteral("tone.wav"), Tone()));
        // 255 x 108 / 127 is 216.9, rounded to 217, and 255 - 217 leaves 38.
        QCOMPARE(pixel(1, 6), QColor(38, 38, 38));
        QCOMPARE(pixel(3, 6), look::White); // silence
        QCOMPARE(pixel(1, bandTop(9)), output1);
        QCOMPARE(form->OverviewPanel->geometry(), strip.translated(0, 29));
        form->CloseSong1Click();
        QCOMPARE(pixel(1, 6), output1);
    }

    void aReaderFindsTheRowAsAReadOnlyTable() {
        // Switched on before the song is opened, so the row is built with accessibility already
        // active.
        QAccessible::setActive(true);
        form->OpenSongFile(Write(QStringLiteral("clicks.wav"), Clicks()));
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(Row());
        QCOMPARE(row->role(), QAccessible::Table);
        QVERIFY(row->state().readOnly);
        QCOMPARE(row->text(QAccessible::Name), QStringLiteral("Music, second 1"));
        const QString tempo =
            QStringLiteral("Song: clicks.wav, about %1 beats a minute").arg(form->Music.Current()->BeatsPerMinute());
        QCOMPARE(row->text(QAccessible::Description), tempo);
        QCOMPARE(Row()->toolTip(), tempo);
        QVERIFY(qAbs(form->Music.Current()->BeatsPerMinute() - 120) <= 2);
        QAccessibleTableInterface *table = row->tableInterface();
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->columnCount(), 30);
        // The table counts columns from 0, so column 6 is slot 7.
        QAccessibleInterface *cell = table->cellAt(0, 6);
        QVERIFY(cell->text(QAccessible::Name).startsWith(QStringLiteral("Music, slot 07: ")));
        QVERIFY(cell->state().readOnly);
        QVERIFY(cell->actionInterface() == nullptr || cell->actionInterface()->actionNames().isEmpty());
        uitest::GoToSecond(*form, 7);
        QCOMPARE(row->text(QAccessible::Name), QStringLiteral("Music, second 7"));

        // A song without beats says no tempo; the spots' table keeps its own.
        form->OpenSongFile(Write(QStringLiteral("silent.wav"), Silence()));
        // Asks the interface obtained for the first song. A song opened over another must
        // therefore keep the same row widget; a rebuilt one would leave this pointer to a
        // destroyed object.
        QCOMPARE(row->text(QAccessible::Description), QStringLiteral("Song: silent.wav"));
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(form->findChild<SpotGrid *>());
        QCOMPARE(grid->tableInterface()->rowCount(), 8);
    }

    // The grid's Down key stops at Output 8.
    void theGridsKeysDoNotEnterTheRow() {
        form->OpenSongFile(Write(QStringLiteral("tone.wav"), Tone()));
        auto *grid = form->findChild<SpotGrid *>();
        grid->CurrentSpot()->setFocus();
        // Output 8 is the grid's last line, directly above the Music row, so Down from here is the
        // key most likely to leave the grid.
        grid->MakeCurrent(8, 4);
        uitest::Key(form.get(), Qt::Key_Down);
        QCOMPARE(grid->CurrentSpot()->Row(), 8);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid->CurrentSpot()));
    }

    void aFailedReadKeepsTheSongBefore_data() {
        QTest::addColumn<bool>("songBefore");
        QTest::addColumn<QString>("file");
        QTest::newRow("no song, a text") << false << "notes.txt";
        QTest::newRow("a song, a text") << true << "notes.txt";
        QTest::newRow("a song, no file") << true << "missing.wav";
    }
    void aFailedReadKeepsTheSongBefore() {
        QFETCH(bool, songBefore);
        QFETCH(QString, file);
        if (songBefore)
            form->OpenSongFile(Write(QStringLiteral("tone.wav"), Tone()));
        // The text file exists but is no song, while missing.wav is never written: one case fails
        // on the content, the other on opening.
        const QString path =
            file == QLatin1String("notes.txt") ? Write(file, "1.0\t1.0\tIntro\n") : folder->filePath(file);
        QString text;
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        uitest::WhenModal<QMessageBox>([&](QMessageBox *box) {
            text = box->text();
            title = box->windowTitle();
            icon = box->icon();
            box->accept();
        });
        form->OpenSongFile(path);
        // Only the start and the full stop are fixed; the reason between them depends on what went
        // wrong in the read.
        QVERIFY2(text.startsWith(QStringLiteral("Cannot read %1: ").arg(file)), qPrintable(text));
        QVERIFY(text.endsWith(QLatin1Char('.')));
        QCOMPARE(title, ApplicationTitle());
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(form->Music.Current() != nullptr, songBefore);
        QCOMPARE(Row() != nullptr, songBefore);
        // The row must still name the old song, not the file that failed. A steady tone has no
        // beats, so no tempo follows the name.
        if (songBefore)
            QCOMPARE(Row()->toolTip(), QStringLiteral("Song: tone.wav"));
    }

    // The progress dialog shows the reader's percentage while the window
    // goes on painting; Cancel keeps the song before.
    void cancelKeepsTheSongBefore_data() {
        QTest::addColumn<bool>("songBefore");
        QTest::newRow("no song before") << false;
        QTest::newRow("a song before") << true;
    }
    void cancelKeepsTheSongBefore() {
        QFETCH(bool, songBefore);
        if (songBefore)
            form->OpenSongFile(Write(QStringLiteral("tone.wav"), Tone()));
        const auto cancelled = ReadUntilCancelled();
        // No delay, so the progress dialog shows at once and the handler below finds it.
        form->SongReader->ProgressDelay = 0;
        int paints = 0;
        QString title;
        QString label;
        int percent = 0;
        struct PaintCounter : QObject {
            int *count;
            explicit PaintCounter(int *paints) : count(paints) {}
            bool eventFilter(QObject *, QEvent *event) override {
                *count += event->type() == QEvent::Paint;
                // False lets the event go on to the panel: the paints are counted, not swallowed.
                return false;
            }
        } counter(&paints);
        form->OverviewPanel->installEventFilter(&counter);
        uitest::WhenModal<QProgressDialog>([&](QProgressDialog *dialog) {
            title = dialog->windowTitle();
            label = dialog->labelText();
            // A timeout here leaves only this handler, not the test. The dialog then stays open
            // until the reader gives up after ten seconds, and the checks after the read report
            // the failure.
            QTRY_COMPARE_WITH_TIMEOUT(dialog->value(), 42, 5000);
            percent = dialog->value();
            // Asks for a repaint in the middle of the read. It can only arrive if the window's
            // event loop still runs, which is what the wait below proves.
            form->OverviewPanel->update();
            QTRY_VERIFY_WITH_TIMEOUT(paints > 0, 5000);
            uitest::Click(dialog->findChild<QPushButton *>());
        });
        // The file does not exist and need not: the reader put in place above ignores its path.
        form->OpenSongFile(folder->filePath(QStringLiteral("long.wav")));
        form->OverviewPanel->removeEventFilter(&counter);
        QVERIFY(cancelled->load());
        QCOMPARE(title, QStringLiteral("Open Song"));
        QCOMPARE(label, QStringLiteral("Reading long.wav..."));
        QCOMPARE(percent, 42);
        QVERIFY(paints > 0);
        QCOMPARE(form->Music.Current() != nullptr, songBefore);
        QCOMPARE(Row() != nullptr, songBefore);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Closing the window cancels the read and waits for the worker, before
    // the progress dialog shows and while it does.
    void closingTheWindowCancelsTheRead_data() {
        QTest::addColumn<int>("progressDelay");
        // So long a delay keeps the progress dialog away until the window is closed after 50 ms,
        // so the close meets a read with nothing shown on top.
        QTest::newRow("while the window waits") << 60'000;
        QTest::newRow("with the progress shown") << 0;
    }
    void closingTheWindowCancelsTheRead() {
        QFETCH(int, progressDelay);
        const auto cancelled = ReadUntilCancelled();
        form->SongReader->ProgressDelay = progressDelay;
        if (progressDelay == 0)
            uitest::WhenModal<QProgressDialog>([this](QProgressDialog *) { form->close(); });
        else
            QTimer::singleShot(50, form.get(), [this] { form->close(); });
        form->OpenSongFile(folder->filePath(QStringLiteral("long.wav")));
        // Checked without waiting: when OpenSongFile returns, the worker must already have seen
        // the cancel, or it could outlive the window it reports to.
        QVERIFY(cancelled->load());
        QVERIFY(!form->Music.Current());
        QVERIFY(!form->isVisible());
        // Destroyed here, not in cleanup, so that a crash or hang in doing so counts against this
        // test. Cleanup then finds nothing left to destroy.
        form.reset();
    }

    // A song longer than a scene is cut at its last frame, and the user told.
    void aLongSongIsCutAndSaysSo() {
        // A second past the last frame, at a low rate that keeps the file small.
        const double seconds = scene::FrameCount / 30.0 + 1;
        // 43,690 frames at 30 a second are 1456.3 seconds, so the song lasts about 1457.3. At 2000
        // samples a second that is some 2.9 million samples.
        const QString path =
            Write(QStringLiteral("long.wav"),
                  Wav(
                      seconds, [](double t) { return t < 1 ? 0.5 * std::sin(2 * M_PI * 100 * t) : 0.0; }, 2000));
        QString text;
        uitest::WhenModal<QMessageBox>([&](QMessageBox *box) {
            text = box->text();
            box->accept();
        });
        // Keeps the progress dialog from showing during this longer read, so that the message
        // about the cut is the only dialog.
        form->SongReader->ProgressDelay = 60'000;
        form->OpenSongFile(path);
        QVERIFY(form->Music.Current());
        QVERIFY(form->Music.Current()->WasCut());
        QCOMPARE(text, QStringLiteral("long.wav is longer than a scene: only its first 43,690 frames are used."));
    }

    // Detect Beats: none found leaves the marks; found ones ask before they
    // replace marks in use (No by default), then say what they found.
    void detectBeatsAsksAndTells_data() {
        QTest::addColumn<QString>("song");
        QTest::addColumn<bool>("marksBefore");
        QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<int>("messages");
        using Answers = QList<QMessageBox::StandardButton>;
        // The last column counts messages: a search without result tells so once, a refused
        // question is the only message of its run, and a replacement agreed to gives two, the
        // question and then the result.
        QTest::newRow("no beats, no marks") << "silent.wav" << false << Answers{} << false << 1;
        QTest::newRow("no beats, marks kept") << "silent.wav" << true << Answers{} << false << 1;
        QTest::newRow("beats, no marks") << "clicks.wav" << false << Answers{} << true << 1;
        QTest::newRow("beats, Enter answers No") << "clicks.wav" << true << Answers{} << false << 1;
        QTest::newRow("beats, Yes") << "clicks.wav" << true << Answers{QMessageBox::Yes} << true << 2;
    }
    void detectBeatsAsksAndTells() {
        QFETCH(QString, song);
        QFETCH(bool, marksBefore);
        QFETCH(QList<QMessageBox::StandardButton>, answers);
        QFETCH(bool, replaced);
        QFETCH(int, messages);
        form->OpenSongFile(Write(song, song == QLatin1String("silent.wav") ? Silence() : Clicks()));
        // The third mark lies far beyond the last frame of a scene, 43,690, and still counts among
        // the 3 that the question names.
        if (marksBefore)
            form->UseTimingMarks({{"1.0", 31, "a"}, {"2.0", 61, "b"}, {"99999", 3000001, ""}});
        const QString before = Marks();
        QStringList texts;
        AnswerMessages(&texts, answers);
        uitest::ShortcutKey(form.get(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(texts.size(), messages);
        // Several more ticks of the poll, so that a message too many is caught as well as one too
        // few.
        QTest::qWait(30);
        QCOMPARE(texts.size(), messages);

        const music::Song *opened = form->Music.Current();
        const qsizetype beats = qsizetype(opened->Beats().size());
        const QString found =
            QStringLiteral("Found %1 beats, about %2 beats a minute.").arg(beats).arg(opened->BeatsPerMinute());
        QStringList expected;
        if (beats == 0)
            expected << QStringLiteral("No beats found.");
        else if (marksBefore)
            expected << QStringLiteral("Replace the 3 timing marks in use?");
        if (replaced)
            expected << found;
        QCOMPARE(texts, expected);
        if (replaced) {
            // Of the 16 clicks, two may be missed, for instance at the edges of the song.
            QVERIFY(beats >= 14);
            QCOMPARE(form->TimingMarks.Marks().size(), std::size_t(beats));
            QCOMPARE(form->TimingMarks.Marks().front().label, std::string("Beat 1"));
            QVERIFY(form->TimingMarks.Frames().size() > 0);
        } else {
            QCOMPARE(Marks(), before);
        }
        // The caption names no step to undo: taking marks from the song is not part of the undo
        // history.
        QCOMPARE(MenuItem("Undo1")->text(), QStringLiteral("&Undo")); // no step
    }

    void detectOnsetsTakesItsSettings() {
        form->OpenSongFile(Write(QStringLiteral("clicks.wav"), Clicks()));
        QString order;
        QString defaults;
        uitest::WhenModal<DetectOnsetsDialog>([&](DetectOnsetsDialog *dialog) {
            defaults = QStringLiteral("%1 %2").arg(dialog->SensitivityBox->value()).arg(dialog->GapBox->value());
            QWidget *field = dialog->focusWidget();
            // Notes the field that has the focus, then presses Tab, four times over, so the text
            // holds the order in which the keyboard reaches the fields, with a space after the
            // last.
            for (int press = 0; press < 4; ++press, field = dialog->focusWidget()) {
                order += field->objectName() + QLatin1Char(' ');
                QTest::keyClick(field, Qt::Key_Tab);
            }
            QTest::keyClick(dialog->SensitivityBox, Qt::Key_Return);
        });
        QStringList texts;
        // Does not disturb the settings dialog, since the poll answers message boxes alone. It
        // goes on for the second detection below, whose text becomes the second in the list.
        AnswerMessages(&texts);
        MenuItem("DetectOnsets1")->trigger();
        QTRY_COMPARE(texts.size(), 1);
        QCOMPARE(defaults, QStringLiteral("50 3"));
        QCOMPARE(order, QStringLiteral("SensitivityBox GapBox OkButton CancelButton "));
        // The same sensitivity and gap that the dialog offered, so the count also shows that its
        // values reach the detection.
        const std::size_t onsets = form->Music.Current()->Onsets(50, 3).size();
        QCOMPARE(texts, QStringList{QStringLiteral("Found %1 onsets.").arg(onsets)});
        QCOMPARE(form->TimingMarks.Marks().size(), onsets);

        // None in silence: the marks stay.
        form->OpenSongFile(Write(QStringLiteral("silent.wav"), Silence()));
        uitest::WhenModal<DetectOnsetsDialog>([](DetectOnsetsDialog *dialog) { dialog->accept(); });
        MenuItem("DetectOnsets1")->trigger();
        QTRY_COMPARE(texts.size(), 2);
        QCOMPARE(texts.last(), QStringLiteral("No onsets found."));
        QCOMPARE(form->TimingMarks.Marks().size(), onsets);
    }

    // Output 4 from 10 to 100 over seconds 1 and 2: one step, the visible
    // second stored first, the selection kept.
    void levelsFromSongIsOneStep() {
        form->OpenSongFile(Write(QStringLiteral("tone.wav"), Tone()));
        uitest::GoToSecond(*form, 2);
        uitest::Click(uitest::SpotOf(*form, 6, 9)); // not stored yet
        const QByteArray before = uitest::BytesOf(uitest::StoredScene(*form));
        QString offered;
        bool refused = false;
        uitest::WhenModal<LevelsFromSongDialog>([&](LevelsFromSongDialog *dialog) {
            QApplication::setActiveWindow(dialog);
            offered = QStringLiteral("%1 %2-%3 %4-%5")
                          .arg(dialog->OutputBox->currentText())
                          .arg(dialog->FromSecondBox->value())
                          .arg(dialog->ToSecondBox->value())
                          .arg(dialog->LowestBox->value())
                          .arg(dialog->HighestBox->value());
            // The dialog offers Output 3 first; one press of Down makes it Output 4.
            QTest::keyClick(dialog->OutputBox, Qt::Key_Down);
            // From 3 to 2 is the wrong way round. Enter must leave the dialog open, show the hint
            // and put the focus on the first field, without touching the scene.
            dialog->FromSecondBox->setValue(3);
            dialog->ToSecondBox->setValue(2);
            QTest::keyClick(dialog->ToSecondBox, Qt::Key_Return);
            refused =
                dialog->isVisible() && dialog->OrderHint->isVisible() && dialog->FromSecondBox->lineEdit()->hasFocus();
            // Only the first second is corrected; the last stays at 2, so the range becomes 1 to
            // 2.
            dialog->FromSecondBox->setValue(1);
            dialog->LowestBox->setValue(10);
            dialog->HighestBox->setValue(100);
            QTest::keyClick(dialog->HighestBox, Qt::Key_Return);
        });
        MenuItem("LevelsFromSong1")->trigger();
        QTRY_COMPARE(MenuItem("Undo1")->text(), QStringLiteral("&Undo Levels from Song"));
        QCOMPARE(offered, QStringLiteral("3 1-%1 0-127").arg(form->Music.Current()->LastSecond()));
        QVERIFY(refused);
        const scene::FrameBuffer &scene = form->Buffer;
        QVERIFY(scene.SwitchOn(FrameOf(2, 9), 6)); // stored first
        // 10 + round(108 x 90 / 127) for the tone, 10 for silence.
        for (int slot : {1, 15, 30})
            QCOMPARE(int(scene.Frame(FrameOf(1, slot)).Out4Level), 87);
        QCOMPARE(int(scene.Frame(FrameOf(2, 20)).Out4Level), 10);
        // Second 3 lies outside the range and Output 3 was not chosen, so both keep their 0.
        QCOMPARE(int(scene.Frame(FrameOf(3, 1)).Out4Level), 0);
        QCOMPARE(int(scene.Frame(FrameOf(1, 1)).Out3Level), 0);
        QCOMPARE(form->CurrentSecond, 2);
        QCOMPARE(form->Selection(), (scene::SecondSpan{2, 2}));
        QCOMPARE(uitest::SpotOf(*form, 4, 20)->Tag(), 10); // shown

        // A single undo must take back the levels of both seconds, to the very bytes of the scene
        // before.
        form->Undo1Click();
        QByteArray undone = uitest::BytesOf(uitest::StoredScene(*form));
        QCOMPARE(undone, before);
    }

    void exportWritesTheMarksAsALabelFile() {
        // The frames follow from the times at 30 a second, counted from 1: 2.5 x 30 + 1 = 76 and
        // -0.5 x 30 + 1 = -14. A mark before the start is written like the others.
        const std::vector<scene::TimingMark> marks{{"1.000000", 31, "Intro"}, {"2.5", 76, ""}, {"-0.5", -14, "Early"}};
        form->UseTimingMarks(marks);
        const QString path = folder->filePath(QStringLiteral("marks.txt"));
        QString title;
        QString offered;
        uitest::WhenModal<QFileDialog>([&](QFileDialog *dialog) {
            title = dialog->windowTitle();
            offered = dialog->selectedFiles().value(0);
            uitest::TypeIntoFileDialog(dialog, path);
        });
        QStringList messages;
        AnswerMessages(&messages);
        MenuItem("ExportTimingMarks1")->trigger();
        QCOMPARE(title, QStringLiteral("Export Timing Marks"));
        QVERIFY(offered.endsWith(QStringLiteral("/marks.txt")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file keeps the order in which the marks were given, with Early last; only reading it
        // back sorts them by frame.
        QCOMPARE(file.readAll().toStdString(), scene::LabelFileText(marks));
        // Read back as an import reads it: the same marks, in the order of their frames.
        QStringList read;
        for (const scene::TimingMark &mark : scene::ReadTimingMarksFile(path.toStdString(), "marks.txt"))
            read << QStringLiteral("%1 %2").arg(mark.frame).arg(QString::fromStdString(mark.label));
        // The entry for frame 76 ends in a space because its label is empty.
        QCOMPARE(read, (QStringList{"-14 Early", "31 Intro", "76 "}));
        QTest::qWait(20);
        QVERIFY(messages.isEmpty());
    }

    // Told as Save tells its failures.
    void exportFailuresAreToldAsSaveTellsThem_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("into a missing folder") << "nowhere/marks.txt"
                                               << "Invalid filename.";
        // On Linux each write to this device fails with error 28, no space left, so the case needs
        // no disk that is really full.
        QTest::newRow("onto a full disk") << "/dev/full"
                                          << "I/O error 28.";
    }
    void exportFailuresAreToldAsSaveTellsThem() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        form->UseTimingMarks({{"1.0", 31, "Intro"}});
        uitest::WhenModal<QFileDialog>([&](QFileDialog *dialog) {
            // A typed path that starts with a slash is used as it is; others are placed in the
            // test's folder.
            uitest::TypeIntoFileDialog(dialog, typed.startsWith(QLatin1Char('/')) ? typed : folder->filePath(typed));
        });
        QStringList messages;
        AnswerMessages(&messages);
        MenuItem("ExportTimingMarks1")->trigger();
        QTRY_COMPARE(messages, QStringList{expected});
        // A failed export must not create the missing folder on the way.
        QVERIFY(!QFile::exists(folder->filePath(QStringLiteral("nowhere"))));
    }
};

QTEST_MAIN(MusicTest)
#include "MusicTest.moc"
