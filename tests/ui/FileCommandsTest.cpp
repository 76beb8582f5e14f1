/*
 * Drives the main window's file, help and exit commands through their menu actions and checks what
 * reaches the scene buffer, the status bar and the disk. A command that opens a modal dialog does
 * not return until the dialog closes, so a test first arms an answer with AnswerFileDialog,
 * AnswerMessageBox or WhenModal and then triggers the action. The armed handler acts inside the
 * dialog and copies out what it showed, and the checks on the window and files follow. init()
 * gives each test function or data row a new window and temporary folder. Effective user rights
 * are lowered for the whole run, because the permission cases depend on them.
 */
#include "AboutUnit.h"
#include "MainUnit.h"
#include "UiTestSupport.h"
#include "scene/SceneFile.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/support/ApplicationTitle.h"
#include "ui/support/WindowLook.h"
#include "ui/view/SpotPanel.h"
#include "ui/widgets/ClickableLabel.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <random>

using scene::FrameOf;

namespace {

// A file that cannot be opened reads as empty, so a missing file and an empty one look alike here;
// the callers compare with content that is not empty.
QByteArray ReadFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    // QVERIFY returns from this helper only: the failure is recorded, but the calling test carries
    // on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The same seed gives the same bytes on each run, so a failure can be repeated. Each byte is the
// low eight bits of one generator value.
QByteArray RandomBytes(int size, unsigned seed) {
    std::mt19937 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// Copies the buffer, so a result kept from before a command does not change when the command
// writes to the buffer.
QByteArray BufferBytes(const scene::FrameBuffer &buffer) {
    return QByteArray(reinterpret_cast<const char *>(buffer.Bytes().data()), int(scene::BufferBytes));
}

// What a file dialog offered when it opened.
struct Offer {
    QString name;
    QString folder;
    QString filter;
};

// Types into the file dialog's name box and presses Enter, as a user would.
void AnswerFileDialog(const QString &typed, Offer *offer = nullptr) {
    // typed is captured by value, but offer is a bare pointer: the caller's Offer must live until
    // the dialog has been answered.
    uitest::WhenModal<QFileDialog>([typed, offer](QFileDialog *dialog) {
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // Read before anything is typed, since typing replaces the name on offer.
        if (offer)
            *offer = {name->text(), dialog->directory().absolutePath(), dialog->selectedNameFilter()};
        // A null string stands for cancelling. The test is isNull(), not isEmpty(), so an empty
        // string that is not null is still typed.
        if (typed.isNull()) {
            uitest::Key(dialog, Qt::Key_Escape);
            return;
        }
        uitest::TypeIntoFileDialog(dialog, typed);
    });
}

// What a message box showed, copied out while it was open so that a test can check it after the
// command has returned.
struct Message {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Presses OK once the box is copied. The message must outlive the command that opens the box,
// because the handler writes through the pointer.
void AnswerMessageBox(Message *message) {
    uitest::WhenModal<QMessageBox>([message](QMessageBox *box) {
        *message = {box->text(), box->windowTitle(), box->icon(), box->standardButtons()};
        uitest::Click(box->button(QMessageBox::Ok));
    });
}

} // namespace

// Receives the web addresses the About box asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Must stay a slot taking one QUrl: QDesktopServices calls the handler by its name through the
    // meta-object.
    void Open(const QUrl &url) { opened.append(url); }
};

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for its namesake, which then runs once for each row, with init() and cleanup() around each
// run.
class FileCommandsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<QTemporaryDir> folder;
    // The effective user at the start; 0 tells cleanupTestCase() that there are privileges to take
    // back.
    uid_t savedEffectiveUser = 0;

    // For relative names only: QTemporaryDir refuses an absolute one and gives back an empty
    // string.
    QString Path(const QString &name) const { return folder->filePath(name); }
    SpotPanel *Spot(int row, int slot) const { return uitest::SpotOf(*form, row, slot); }
    // Looks the action up by object name, not by menu text. An unknown name gives null, so the
    // command names in the data tables must match the object names exactly.
    QAction *MenuItem(const char *name) const { return form->findChild<QAction *>(QString::fromLatin1(name)); }
    // The window's state that a failed command must leave alone.
    struct State {
        QByteArray buffer;
        int second;
        QString fileName;
        QString status;
        QString display;
        // Compares member by member, so a field added to State takes part without further code.
        bool operator==(const State &) const = default;
    };
    State Snapshot() const {
        return {BufferBytes(form->Buffer), form->CurrentSecond, form->CurrentFileName, form->StatusBar1Panel->text(),
                form->FrameLabel->text()};
    }

private slots:
    void initTestCase() {
        // Runs before the first init(), hence before a window of this test can make a dialog.
        // FileDialogsTest shows the effect: Qt's shared dialog settings can no longer be written.
        KeepSettingsReadOnly();
        // Permission bits do not stop a privileged user; run as an ordinary one.
        savedEffectiveUser = ::geteuid();
        // The group goes first, because changing it needs the privilege that seteuid() gives up.
        // Only the effective ids change, so the real user is still 0 and the way back stays open.
        if (savedEffectiveUser == 0)
            QVERIFY(::setegid(65534) == 0 && ::seteuid(65534) == 0);
    }
    void cleanupTestCase() {
        // The reverse order of the lowering: user 0 must be back before the group may be changed.
        if (savedEffectiveUser == 0)
            QVERIFY(::seteuid(0) == 0 && ::setegid(0) == 0);
    }
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        form = std::make_unique<TMainForm>();
        form->show();
        // The tests send clicks and keys to the window, so it has to be on the screen first.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup() {
        // The window goes before the folder that holds the files it worked with.
        form.reset();
        folder.reset();
    }

    void menus() {
        QStringList titles;
        for (QAction *action : form->menuBar()->actions())
            titles << action->text();
        QCOMPARE(titles, (QStringList{"&File", "&Edit", "&Timing", "&Help"}));
        QStringList items;
        // Separators have no text of their own to compare, so they enter the list as "-" and their
        // positions are checked too.
        for (QAction *action : form->menuBar()->actions().first()->menu()->actions())
            items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(items, (QStringList{"&Load...", "&Save", "Save &As...", "-", "&New", "-", "&Exit"}));
        QCOMPARE(form->menuBar()->actions().last()->menu()->actions().first()->text(), QStringLiteral("&About"));
        QCOMPARE(form->PopupMenu1->actions().size(), 2);
        QCOMPARE(form->SelectAllItem->text(), QStringLiteral("Select All"));
        QCOMPARE(form->DeselectAllItem->text(), QStringLiteral("Deselect All"));
    }

    void dialogsStartOnTheirDefaults_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("acceptMode");
        QTest::addColumn<QString>("defaultSuffix");
        QTest::newRow("open") << "Load1" << int(QFileDialog::AcceptOpen) << "kvr";
        // No suffix for saving: the typed name is used as it stands. The "kvr" of the open dialog
        // is added to a name typed without an extension.
        QTest::newRow("save") << "SaveAs1" << int(QFileDialog::AcceptSave) << "";
    }
    void dialogsStartOnTheirDefaults() {
        QFETCH(QString, command);
        QFETCH(int, acceptMode);
        QFETCH(QString, defaultSuffix);
        int shown = 0;
        // The first use is cancelled, so the second must offer the same defaults again.
        for (int use = 0; use < 2; ++use) {
            uitest::WhenModal<QFileDialog>([&](QFileDialog *dialog) {
                ++shown;
                QCOMPARE(dialog->nameFilters(), (QStringList{"Kelvra Script Files (*.bin)", "All Files (*.*) (*)"}));
                // The dialog shows a filter without its last pair of brackets, so this text is
                // shorter than the entry in nameFilters().
                QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("Kelvra Script Files"));
                QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text(),
                         QStringLiteral("001.BIN"));
                QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
                // Saving over an existing file brings up no question, so a test that saves onto
                // one needs no further answer.
                QVERIFY(dialog->testOption(QFileDialog::DontConfirmOverwrite));
                // AnyFile lets the name of a file that does not exist through, also when loading.
                // That is how a missing file gets as far as the application's own error message.
                QCOMPARE(dialog->fileMode(), QFileDialog::AnyFile);
                QCOMPARE(int(dialog->acceptMode()), acceptMode);
                QCOMPARE(dialog->defaultSuffix(), defaultSuffix);
                uitest::Key(dialog, Qt::Key_Escape);
            });
            MenuItem(qPrintable(command))->trigger();
            // Made for each use: nothing of it stays behind to show again.
            QVERIFY(form->findChildren<QFileDialog *>().isEmpty());
        }
        // Proves that the handler ran both times; had no dialog opened, the checks inside it would
        // have been skipped without a failure.
        QCOMPARE(shown, 2);
    }

    void saveWithoutANameAsksOnceThenWritesSilently() {
        // The click changes the panel shown for second 1; the save has to carry it into the buffer
        // before it writes.
        uitest::Click(Spot(1, 1));
        form->Buffer.Frame(1).Out3Level = 9; // a frame no second shows is saved too
        AnswerFileDialog(Path("show.bin"));
        MenuItem("Save1")->trigger();
        QCOMPARE(form->CurrentFileName, Path("show.bin"));
        QCOMPARE(form->StatusBar1Panel->text(), Path("show.bin"));
        QByteArray file = ReadFile(Path("show.bin"));
        QCOMPARE(file.size(), int(scene::SceneFileBytes));
        // A frame takes three bytes and frames count from 1, so frame 30 starts at byte 3 * 29 =
        // 87. Its first byte holds the switched outputs, and row 1 is bit 0x01.
        QCOMPARE(file.at(3 * (30 - 1)), char(0x01));
        // Byte 1 is the second byte of frame 1, its Out3Level.
        QCOMPARE(file.at(1), char(9));

        uitest::Click(Spot(2, 1));
        // Set up only after the first save, which does open a dialog. The second save knows its
        // file and must ask nothing.
        uitest::UnexpectedDialogs unexpected;
        MenuItem("Save1")->trigger();
        QVERIFY(!unexpected.Seen());
        // Row 2 adds bit 0x02 to the 0x01 already there, which makes 0x03.
        QCOMPARE(ReadFile(Path("show.bin")).at(3 * (30 - 1)), char(0x03));
    }

    void saveAsWritesExactlyTheTypedName() {
        AnswerFileDialog(Path("scene"));
        MenuItem("SaveAs1")->trigger();
        // Lists the whole folder, hidden files included, so an added suffix or a leftover helper
        // file would show up here.
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"scene"});
        QCOMPARE(form->StatusBar1Panel->text(), Path("scene"));
    }

    void saveAsStoresTheVisibleSecondEvenWhenCancelled() {
        uitest::Click(Spot(8, 30));
        AnswerFileDialog(QString());
        MenuItem("SaveAs1")->trigger();
        // The visible second goes into the buffer before the dialog opens, so cancelling does not
        // take it back; only the file name and the status bar stay empty.
        QVERIFY(form->Buffer.SwitchOn(FrameOf(1, 30), 8));
        QVERIFY(form->CurrentFileName.isEmpty());
        QVERIFY(form->StatusBar1Panel->text().isEmpty());
    }

    void loadReturnsToTheFirstSecondAndDropsVisibleEdits() {
        QByteArray image(int(scene::SceneFileBytes), 0);
        // Sets the level byte, the second of three, in the frame that slot 2 of second 1 shows.
        // The panel in row 3 must then read "200", so the byte is taken as unsigned.
        image[3 * (FrameOf(1, 2) - 1) + 1] = char(200);
        WriteFile(Path("in.bin"), image);
        // The two fields move together, and PopulateFrames() then brings the panels into line with
        // them.
        form->CurrentSecond = form->SelectionAnchor = 7;
        form->PopulateFrames();
        uitest::Click(Spot(1, 1)); // an edit of second 7 that the load discards

        AnswerFileDialog(Path("in.bin"));
        MenuItem("Load1")->trigger();
        QCOMPARE(form->CurrentSecond, 1);
        QCOMPARE(form->FrameLabel->text(), QStringLiteral("00001"));
        QCOMPARE(Spot(3, 2)->Caption(), QStringLiteral("200"));
        QCOMPARE(form->StatusBar1Panel->text(), Path("in.bin"));
        QCOMPARE(form->CurrentFileName, Path("in.bin"));
        // Compares only as much of the file as the buffer holds. The edit of second 7 would show
        // up as a difference.
        QCOMPARE(BufferBytes(form->Buffer), image.left(int(scene::BufferBytes)));
    }

    void openDialogAddsTheDefaultExtension() {
        // 90 bytes are 30 whole frames of three bytes. A file shorter than a full scene loads:
        // frame 30 gets 0x10, and frame 31, which would start at byte 90, is zero.
        WriteFile(Path("scene.kvr"), QByteArray(90, char(0x10)));
        AnswerFileDialog(Path("scene"));
        MenuItem("Load1")->trigger();
        QCOMPARE(form->CurrentFileName, Path("scene.kvr"));
        QCOMPARE(form->Buffer.Frame(30).OutputBits, 0x10);
        QCOMPARE(form->Buffer.Frame(31).OutputBits, 0);
    }

    // Load and Save As each keep their own name and folder. After a load, Save As still offers its
    // default, and after a save elsewhere, Load still offers the file it loaded.
    void eachDialogRemembersOnlyItsOwnChoice() {
        WriteFile(Path("in.bin"), QByteArray(10, 0));
        AnswerFileDialog(Path("in.bin"));
        MenuItem("Load1")->trigger();

        Offer offer;
        AnswerFileDialog(QString(), &offer);
        MenuItem("SaveAs1")->trigger();
        QCOMPARE(offer.name, QStringLiteral("001.BIN"));

        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("saved")));
        AnswerFileDialog(Path("saved/mine.bin"));
        MenuItem("SaveAs1")->trigger();

        AnswerFileDialog(QString(), &offer);
        MenuItem("SaveAs1")->trigger();
        QCOMPARE(offer.name, QStringLiteral("mine.bin"));
        QCOMPARE(offer.folder, Path("saved"));

        AnswerFileDialog(QString(), &offer);
        MenuItem("Load1")->trigger();
        QCOMPARE(offer.name, QStringLiteral("in.bin"));
        QCOMPARE(offer.folder, folder->path());
    }

    void cancelledDialogKeepsWhatItHad() {
        AnswerFileDialog(Path("first.bin"));
        MenuItem("SaveAs1")->trigger();
        // Changes the filter, the folder and the name before rejecting, so each of the three would
        // be noticed if a cancelled use were remembered.
        uitest::WhenModal<QFileDialog>([this](QFileDialog *dialog) {
            dialog->selectNameFilter(QStringLiteral("All Files (*.*) (*)"));
            dialog->setDirectory(QDir::rootPath());
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("other.bin"));
            dialog->reject();
        });
        MenuItem("SaveAs1")->trigger();
        Offer offer;
        AnswerFileDialog(QString(), &offer);
        MenuItem("SaveAs1")->trigger();
        QCOMPARE(offer.name, QStringLiteral("first.bin"));
        QCOMPARE(offer.folder, folder->path());
        QCOMPARE(offer.filter, QStringLiteral("Kelvra Script Files"));
    }

    void confirmedFilterIsOfferedAgain() {
        uitest::WhenModal<QFileDialog>([this](QFileDialog *dialog) {
            dialog->selectNameFilter(QStringLiteral("All Files (*.*) (*)"));
            uitest::TypeIntoFileDialog(dialog, Path("any"));
        });
        MenuItem("SaveAs1")->trigger();
        Offer offer;
        AnswerFileDialog(QString(), &offer);
        MenuItem("SaveAs1")->trigger();
        // Chosen as "All Files (*.*) (*)" but reported without the last brackets, the pattern that
        // does the matching.
        QCOMPARE(offer.filter, QStringLiteral("All Files (*.*)"));
    }

    void newClearsEverythingAndForgetsTheFile() {
        form->Buffer = scene::FrameBuffer();
        // With each byte at 0xFF, a byte that the command misses cannot pass for a cleared one.
        for (auto &byte : form->Buffer.Bytes())
            byte = 0xFF;
        form->CurrentSecond = form->SelectionAnchor = 9;
        form->PopulateFrames();
        // Gives the window a current file, so that there is a name to forget.
        AnswerFileDialog(Path("before.bin"));
        MenuItem("SaveAs1")->trigger();

        MenuItem("N2")->trigger();
        QCOMPARE(BufferBytes(form->Buffer), QByteArray(int(scene::BufferBytes), 0));
        QCOMPARE(form->CurrentSecond, 1);
        QCOMPARE(form->FrameLabel->text(), QStringLiteral("00001"));
        QVERIFY(form->CurrentFileName.isEmpty());
        QVERIFY(form->StatusBar1Panel->text().isEmpty());
        QCOMPARE(Spot(3, 1)->Color(), look::White);
        auto *label = qobject_cast<QLabel *>(form->FindComponent(QStringLiteral("TimeLabel1")));
        QCOMPARE(label->palette().color(QPalette::WindowText), look::Black);

        Offer offer;
        // With the name forgotten, Save has to ask. It offers "before.bin", which was confirmed
        // through Save As, so the two commands share what the save dialog remembers.
        AnswerFileDialog(QString(), &offer);
        MenuItem("Save1")->trigger();
        QCOMPARE(offer.name, QStringLiteral("before.bin")); // the save dialog did open
    }

    void failures_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // The folder exists and only the file is missing; the next row, where the folder is
        // missing too, has to give a different message.
        QTest::newRow("load a missing file") << "Load1"
                                             << "missing.bin"
                                             << "File not found.";
        QTest::newRow("load from a missing folder") << "Load1"
                                                    << "nowhere/x.bin"
                                                    << "Invalid filename.";
        QTest::newRow("load an unreadable file") << "Load1"
                                                 << "secret.bin"
                                                 << "File access denied.";
        QTest::newRow("save as into a missing folder") << "SaveAs1"
                                                       << "nowhere/x.bin"
                                                       << "Invalid filename.";
        QTest::newRow("save as over a read-only file") << "SaveAs1"
                                                       << "locked.bin"
                                                       << "File access denied.";
        // On Linux each write to /dev/full fails with ENOSPC, which is error 28, so no disk has to
        // be filled.
        QTest::newRow("save as onto a full disk") << "SaveAs1"
                                                  << "/dev/full"
                                                  << "I/O error 28.";
        // Error 27 is EFBIG, which a write gets once it passes the size limit set in failures().
        QTest::newRow("save as beyond the file-size limit") << "SaveAs1"
                                                            << "big.bin"
                                                            << "I/O error 27.";
        QTest::newRow("save over a file made read-only") << "Save1"
                                                         << "locked.bin"
                                                         << "File access denied.";
        // An ordinary open of a pipe for reading waits until someone opens it for writing. The
        // command has to refuse the pipe without waiting, or the test would hang.
        QTest::newRow("load a pipe") << "Load1"
                                     << "pipe.bin"
                                     << "File access denied.";
        QTest::newRow("save as onto a pipe") << "SaveAs1"
                                             << "pipe.bin"
                                             << "File access denied.";
    }
    void failures() {
        QFETCH(QString, command);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        // "/dev/full" is absolute and must not go through Path(), which takes relative names only.
        const QString path = typed.startsWith(QLatin1Char('/')) ? typed : Path(typed);
        // Content that is neither empty nor uniform, so that even a partial overwrite of
        // locked.bin shows when it is read back at the end.
        const QByteArray old = RandomBytes(int(scene::SceneFileBytes), 5);
        WriteFile(Path("locked.bin"), old);
        // Permission bits bind only an ordinary user, so these rows rely on the rights given up in
        // initTestCase().
        QFile::setPermissions(Path("locked.bin"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        WriteFile(Path("secret.bin"), old);
        QFile::setPermissions(Path("secret.bin"), QFile::WriteOwner);
        const bool pipe = typed == QLatin1String("pipe.bin");
        // The mode lets the owner read and write under a usual umask, so a refusal comes from the
        // file being a pipe, not from its permissions.
        if (pipe)
            QCOMPARE(::mkfifo(qPrintable(path), 0666), 0);

        // A scene that is not empty, shown at second 3, with a current file
        // that the status bar does not name yet: a failure names none.
        form->Buffer.MarkEndOfScene(2, 2);
        form->CurrentSecond = form->SelectionAnchor = 3;
        form->PopulateFrames();
        // Save takes its target from here, as it opens no dialog. The other commands start from an
        // unrelated name, so a failure that replaced it would be seen.
        form->CurrentFileName = command == QLatin1String("Save1") ? path : QStringLiteral("/earlier/scene.bin");
        // An edit that is not yet in the buffer; it has to survive the failure on the screen.
        uitest::Click(Spot(6, 6));

        rlimit savedLimit{};
        const bool limitSize = typed == QLatin1String("big.bin");
        if (limitSize) {
            ::getrlimit(RLIMIT_FSIZE, &savedLimit);
            // Only the soft limit drops. The hard limit stays as it was, so a process without
            // privileges may raise the soft one again afterwards. The scene has to be longer than
            // 4096 bytes to run into it.
            const rlimit small{4096, savedLimit.rlim_max};
            // By default this signal ends the process; when it is ignored, the write fails with
            // EFBIG and the command can report it.
            std::signal(SIGXFSZ, SIG_IGN);
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        // Save already has its file, so a file dialog answer armed for it would be left waiting.
        if (command != QLatin1String("Save1"))
            AnswerFileDialog(path);
        Message message;
        AnswerMessageBox(&message);
        // Taken after the edit and just before the command, so that any difference later is the
        // command's doing.
        const State before = Snapshot();
        MenuItem(qPrintable(command))->trigger();
        // Restored before the first check: a failing check returns at once and would leave the
        // limit in force for the tests that follow.
        if (limitSize)
            ::setrlimit(RLIMIT_FSIZE, &savedLimit);

        QCOMPARE(message.text, expected);
        QCOMPARE(message.title, ApplicationTitle());
        QCOMPARE(message.icon, QMessageBox::Critical);
        QCOMPARE(message.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        State after = Snapshot();
        // For a save the buffer may differ by the second just stored. That is checked by itself,
        // then the old buffer is put back into the copy so that one comparison covers the rest. A
        // failed load gets no such allowance.
        if (command != QLatin1String("Load1")) {
            // Saving stored the visible second before it failed.
            QVERIFY(form->Buffer.SwitchOn(FrameOf(3, 6), 6));
            after.buffer = before.buffer;
        }
        QVERIFY(after == before);
        QCOMPARE(Spot(6, 6)->Color(), look::Blue);
        QCOMPARE(ReadFile(Path("locked.bin")), old);
        // QDir::System is what makes the pipe appear in the list, and QDir::Hidden would reveal a
        // leftover temporary file. No row may leave a new file behind, not even a partly written
        // big.bin.
        QStringList left = QDir(folder->path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        left.sort();
        QStringList expectedLeft{"locked.bin", "secret.bin"};
        if (pipe)
            expectedLeft.append(QStringLiteral("pipe.bin"));
        expectedLeft.sort();
        QCOMPARE(left, expectedLeft);
    }

    void applicationTitleComesFromTheProgramName_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("title");
        // The folder and the extension go, the first letter stays as it is and the rest turns to
        // lower case: "SceneEditor" gives "Sceneeditor", "KELVRA.EXE" gives "Kelvra".
        QTest::newRow("plain") << "/usr/bin/SceneEditor"
                               << "Sceneeditor";
        QTest::newRow("lower case kept") << "/opt/editor/sceneeditor"
                                         << "sceneeditor";
        QTest::newRow("extension dropped") << "C:/Tools/KELVRA.EXE"
                                           << "Kelvra";
        QTest::newRow("no folder") << "Edit"
                                   << "Edit";
    }
    void applicationTitleComesFromTheProgramName() {
        QFETCH(QString, program);
        QFETCH(QString, title);
        QCOMPARE(ApplicationTitleFor(program), title);
    }

    void aboutBox() {
        // Only tells whether the handler ran. The box is gone once the command returns, so the
        // pointer is compared with null and not followed; the texts are copied out for the same
        // reason.
        TAboutForm *shown = nullptr;
        QString version;
        QString label;
        bool closeFocused = false;
        bool centred = false;
        uitest::WhenModal<TAboutForm>([&](TAboutForm *about) {
            shown = about;
            version = about->VersionLabel->text();
            label = about->Label5->text();
            // focusWidget() answers for the active window only, so the box is made active before
            // the focus is read.
            QApplication::setActiveWindow(about);
            closeFocused = QApplication::focusWidget() == about->Button1;
            // Centres are whole pixels, so rounding can put them one apart in each direction: 1 +
            // 1 = 2 still counts as centred.
            centred = (about->geometry().center() - form->geometry().center()).manhattanLength() <= 2;
            QCOMPARE(about->windowTitle(), QStringLiteral("About"));
            QCOMPARE(about->size(), QSize(316, 342));
            QVERIFY(!(about->windowFlags() & Qt::WindowCloseButtonHint));
            QVERIFY(!(about->windowFlags() & Qt::WindowMinMaxButtonsHint));
            QVERIFY(about->windowFlags() & Qt::WindowStaysOnTopHint);
            QCOMPARE(about->palette().color(QPalette::Window), look::White);
            QCOMPARE(about->Button1->geometry(), QRect(132, 312, 75, 25));
            QCOMPARE(about->Button1->text(), QStringLiteral("&Close"));
            QCOMPARE(about->Image1->size(), QSize(200, 89));
            QCOMPARE(about->Image2->size(), QSize(100, 104));
            uitest::Click(about->Button1);
        });
        MenuItem("About1")->trigger();
        QVERIFY(shown);
        QCOMPARE(label, QStringLiteral("Version:"));
        QCOMPARE(version, QStringLiteral("0.3a"));
        QVERIFY(closeFocused);
        QVERIFY(centred);
        QVERIFY(form->findChildren<TAboutForm *>().isEmpty());
    }

    void aboutBoxKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("closes");
        // Enter and Space reach the focused Close button, and C is its mnemonic, with or without
        // Alt and Shift. Escape must leave the box open.
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
        QTest::newRow("C") << int(Qt::Key_C) << int(Qt::NoModifier) << true;
        QTest::newRow("Alt+C") << int(Qt::Key_C) << int(Qt::AltModifier) << true;
        QTest::newRow("Shift+C") << int(Qt::Key_C) << int(Qt::ShiftModifier) << true;
        QTest::newRow("Alt+Shift+C") << int(Qt::Key_C) << int(Qt::AltModifier | Qt::ShiftModifier) << true;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
        QTest::newRow("another letter") << int(Qt::Key_X) << int(Qt::NoModifier) << false;
    }
    void aboutBoxKeys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, closes);
        bool closed = false;
        uitest::WhenModal<TAboutForm>([&](TAboutForm *about) {
            QApplication::setActiveWindow(about);
            uitest::Key(about, key, Qt::KeyboardModifiers(modifiers));
            // A mnemonic animates the press, so its click comes a moment later.
            QTest::qWait(300);
            // Notes whether the key closed the box, then closes it if not; otherwise the modal box
            // would keep the menu command from returning.
            closed = !about->isVisible();
            if (!closed)
                about->accept();
        });
        MenuItem("About1")->trigger();
        QCOMPARE(closed, closes);
    }

    void aboutLinkOpensTheWebAddress() {
        UrlCatcher catcher;
        // Sends https addresses to the catcher instead of a browser, so the test can read what was
        // asked for.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
        uitest::WhenModal<TAboutForm>([](TAboutForm *about) {
            QCOMPARE(about->Label8->text(), QStringLiteral("www.example.com"));
            QCOMPARE(about->Label8->cursor().shape(), Qt::PointingHandCursor);
            QVERIFY(about->Label8->font().underline());
            uitest::Click(about->Label8);
            about->accept();
        });
        MenuItem("About1")->trigger();
        // Comes before the check, which may return early: the catcher is a local object and must
        // not stay registered after it is gone.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.example.com/"))});
    }

    void exitEndsTheEventLoopAfterTheHandler() {
        bool handlerReturned = false;
        // The zero timer fires only once exec() is running; asking the application to exit before
        // that would have no effect on the loop started later.
        QTimer::singleShot(0, form.get(), [&] {
            MenuItem("Exit1")->trigger();
            // Reached only if the menu action returns, so the command must ask the loop to end and
            // not end the process on the spot.
            handlerReturned = true;
        });
        QTimer::singleShot(5000, [] { QApplication::exit(99); }); // fails instead of hanging
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(handlerReturned);
    }

    void closingTheWindowEndsTheEventLoop() {
        QTimer::singleShot(0, form.get(), [&] { form->close(); });
        // Code 99 cannot be mistaken for the 0 of a normal end, so a window that closes without
        // ending the loop fails the check below.
        QTimer::singleShot(5000, [] { QApplication::exit(99); });
        QCOMPARE(QApplication::exec(), 0);
    }
};

// Makes the application object and runs the slots. The moc file is included after it because the
// Q_OBJECT classes are defined in this source file and not in a header.
QTEST_MAIN(FileCommandsTest)
#include "FileCommandsTest.moc"
