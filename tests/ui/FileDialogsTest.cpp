#include "ui/dialogs/FileDialogs.h"
#include "UiTestSupport.h"
#include "ui/dialogs/FileIconsByName.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDirIterator>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QStyle>
#include <QtTest>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// A home of the test's own, made before the application object so that Qt
// takes its settings folder from it. It holds what another Qt program left:
// a place bookmarked in the dialog's sidebar and a folder in its history.
QString &Home() {
    static QString home;
    return home;
}

const QByteArray SharedSettings = "[FileDialog]\n"
                                  "history=file://HOME/visited\n"
                                  "shortcuts=file://HOME/bookmarked\n"
                                  "viewMode=List\n";

QByteArray ReadFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file and folder below root with its content.
QMap<QString, QByteArray> Tree(const QString &root) {
    QMap<QString, QByteArray> tree;
    QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        tree.insert(path, QFileInfo(path).isDir() ? QByteArray("folder") : ReadFile(path));
    }
    return tree;
}

QLineEdit *NameBox(QFileDialog *dialog) { return dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); }

// What a dialog offered when it opened.
struct Offer {
    QList<QUrl> places;
    QStringList history;
    QString folder;
    QString filter;
    QString name;
    QFileDialog::ViewMode view = QFileDialog::Detail;
    QSize size;
};

Offer OfferOf(QFileDialog *dialog) {
    return {dialog->sidebarUrls(),
            dialog->history(),
            dialog->directory().absolutePath(),
            dialog->selectedNameFilter(),
            NameBox(dialog)->text(),
            dialog->viewMode(),
            dialog->size()};
}

// The entries of a folder that anything opened or read since the watch
// began, by the system's own account of it.
class OpenedEntries final {
public:
    explicit OpenedEntries(const QString &folder) : watch_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (watch_ >= 0 && ::inotify_add_watch(watch_, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS) < 0)
            Close();
    }
    ~OpenedEntries() { Close(); }
    Q_DISABLE_COPY(OpenedEntries)

    bool Watching() const { return watch_ >= 0; }

    QStringList Names() {
        alignas(inotify_event) char events[4096];
        ssize_t got;
        while ((got = ::read(watch_, events, sizeof events)) > 0)
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                // A nameless event is the folder's own, opened to list it.
                if (event->len > 0 && !names_.contains(QFile::decodeName(event->name)))
                    names_.append(QFile::decodeName(event->name));
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        return names_;
    }

private:
    void Close() {
        if (watch_ >= 0)
            ::close(watch_);
        watch_ = -1;
    }

    int watch_;
    QStringList names_;
};

// Watches, from a thread of its own, that the event loop keeps running. Once
// it has stood still for a while, release runs on that thread to end what
// holds it, so that the test fails instead of hanging; if even that does
// not bring it back, the run ends.
class EventLoopWatch final {
public:
    explicit EventLoopWatch(std::function<void()> release) : release_(std::move(release)) {
        beat_.setInterval(50);
        QObject::connect(&beat_, &QTimer::timeout, [this] { lastBeat_ = Now(); });
        beat_.start();
        thread_ = std::thread([this] { Watch(); });
    }
    ~EventLoopWatch() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Q_DISABLE_COPY(EventLoopWatch)

    bool StoodStill() const { return stoodStill_; }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto patience = std::chrono::seconds(5);
    static constexpr auto lastChance = std::chrono::seconds(30);

    static Clock::rep Now() { return Clock::now().time_since_epoch().count(); }

    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; })) {
            const auto still = Clock::duration(Now() - lastBeat_);
            if (!stoodStill_ && still > patience) {
                stoodStill_ = true;
                release_();
            }
            if (still > patience + lastChance)
                qFatal("the event loop has stood still for %lld s, and releasing what the test made did not help",
                       qlonglong(std::chrono::duration_cast<std::chrono::seconds>(still).count()));
        }
    }

    std::function<void()> release_;
    QTimer beat_;
    std::atomic<Clock::rep> lastBeat_{Now()};
    std::atomic<bool> stoodStill_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

// A folder holding what a dialog must not open to list it: files whose
// names do not tell their kind, one of them under a lease that another
// program holds (an open waits until the system breaks it, 45 seconds by
// default), a pipe without a writer (an open waits for one), a terminal
// (a read waits for someone to type), links and, where the system lets the
// test make one, a device.
class AwkwardFolder final {
public:
    AwkwardFolder() = default;
    ~AwkwardFolder() {
        holder_.closeWriteChannel();
        if (!holder_.waitForFinished(5000))
            holder_.kill();
        if (terminal_ >= 0)
            ::close(terminal_);
    }
    Q_DISABLE_COPY(AwkwardFolder)

    // Empty when all is made, else what could not be.
    QString Make() {
        if (!folder_.isValid())
            return QStringLiteral("no temporary folder");
        for (const char *name : {"scene.bin", "song.txt", "notes", "leased.bin"}) {
            QFile file(Path(QString::fromLatin1(name)));
            if (!file.open(QIODevice::WriteOnly) || file.write("1.0\t1.0\tIntro\n") < 0)
                return file.fileName();
        }
        if (!QDir(folder_.path()).mkdir(QStringLiteral("folder")))
            return QStringLiteral("folder");
        const QList<std::pair<const char *, const char *>> links{
            {"link to scene.bin", "scene.bin"}, {"link to folder", "folder"}, {"dangling link", "nothing"}};
        for (const auto &[name, target] : links)
            if (!QFile::link(QString::fromLatin1(target), Path(QString::fromLatin1(name))))
                return QString::fromLatin1(name);
        pipe_ = QFile::encodeName(Path(QStringLiteral("pipe")));
        if (::mkfifo(pipe_.constData(), 0600) != 0)
            return QStringLiteral("pipe");
        const QByteArray device = QFile::encodeName(Path(QStringLiteral("device")));
        hasDevice_ = ::mknod(device.constData(), S_IFCHR | 0600, ::makedev(1, 3)) == 0; // as /dev/null
        terminal_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (terminal_ < 0 || ::grantpt(terminal_) != 0 || ::unlockpt(terminal_) != 0 ||
            !QFile::link(QString::fromLocal8Bit(::ptsname(terminal_)), Path(QStringLiteral("terminal"))))
            return QStringLiteral("terminal");
        if (qEnvironmentVariableIsEmpty("LEASE_HOLDER"))
            return QStringLiteral("a lease on leased.bin: LEASE_HOLDER names no program to hold it");
        holder_.start(qEnvironmentVariable("LEASE_HOLDER"), {Path(QStringLiteral("leased.bin"))});
        if (!holder_.waitForReadyRead(10000) || holder_.readLine() != "held\n")
            return QStringLiteral("a lease on leased.bin: ") + QString::fromLocal8Bit(holder_.readAllStandardError());
        holderId_ = holder_.processId();
        return QString();
    }

    QString Folder() const { return folder_.path(); }
    QString Path(const QString &name) const { return folder_.filePath(name); }
    bool HasDevice() const { return hasDevice_; }

    // Ends what an open in the folder could wait for: the lease's holder is
    // ended, and the pipe gets a writer who writes nothing. Safe from any
    // thread.
    void Release() const {
        if (holderId_ > 0)
            ::kill(pid_t(holderId_), SIGKILL);
        const int writer = ::open(pipe_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }

private:
    QTemporaryDir folder_;
    QByteArray pipe_;
    QProcess holder_;
    qint64 holderId_ = 0;
    int terminal_ = -1;
    bool hasDevice_ = false;
};

// The names a dialog's model shows in its folder.
QStringList ShownNames(QFileDialog *dialog, const QString &folder) {
    auto *model = dialog->findChild<QFileSystemModel *>();
    QStringList names;
    const QModelIndex parent = model->index(folder);
    for (int row = 0; row < model->rowCount(parent); ++row)
        names.append(model->fileName(model->index(row, 0, parent)));
    return names;
}

} // namespace

class FileDialogsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> window;
    std::unique_ptr<RememberingFileDialog> saveDialog;
    std::unique_ptr<QTemporaryDir> shows;

    QString Show(const QString &name) const { return shows->filePath(name); }

    std::unique_ptr<AwkwardFolder> awkward;

    // Runs the dialog; answer acts in it once it is shown.
    static bool Run(RememberingFileDialog &files, const std::function<void(QFileDialog *)> &answer, QString &chosen) {
        bool answered = false;
        uitest::WhenModal<QFileDialog>([&](QFileDialog *dialog) {
            answered = true;
            answer(dialog);
        });
        const bool confirmed = files.Run(chosen);
        if (!answered)
            qWarning("the dialog did not open");
        return confirmed;
    }
    bool Run(const std::function<void(QFileDialog *)> &answer, QString &chosen) {
        return Run(*saveDialog, answer, chosen);
    }

    // The window's dialog of that name, as the window makes it.
    std::unique_ptr<RememberingFileDialog> DialogNamed(const QString &name) const {
        if (name == QLatin1String("Import Timing Marks"))
            return std::make_unique<RememberingFileDialog>(window.get(), QStringLiteral("ImportTimingMarksDialog"),
                                                           QFileDialog::AcceptOpen, QString(), LabelFiles());
        if (name == QLatin1String("Load"))
            return std::make_unique<RememberingFileDialog>(window.get(), QStringLiteral("OpenDialog1"),
                                                           QFileDialog::AcceptOpen, QStringLiteral("kvr"));
        return std::make_unique<RememberingFileDialog>(window.get(), QStringLiteral("SaveDialog1"),
                                                       QFileDialog::AcceptSave, QString());
    }

    void MakeAwkwardFolder() {
        awkward = std::make_unique<AwkwardFolder>();
        const QString missing = awkward->Make();
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("could not make ") + missing));
    }

public:
    static void initMain() {
        QByteArray home = QDir::tempPath().toLocal8Bit() + "/file-dialogs-test-XXXXXX";
        Home() = QString::fromLocal8Bit(::mkdtemp(home.data()));
        QDir(Home()).mkpath(QStringLiteral(".config"));
        QDir(Home()).mkpath(QStringLiteral("visited"));
        QDir(Home()).mkpath(QStringLiteral("bookmarked"));
        QFile settings(Home() + QStringLiteral("/.config/QtProject.conf"));
        if (settings.open(QIODevice::WriteOnly))
            settings.write(QByteArray(SharedSettings).replace("HOME", Home().toLocal8Bit()));
        qputenv("HOME", Home().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (Home() + QStringLiteral("/.config")).toLocal8Bit());
    }

private slots:
    void initTestCase() { KeepSettingsReadOnly(); }
    void cleanupTestCase() { QDir(Home()).removeRecursively(); }
    void init() {
        window = std::make_unique<QWidget>();
        window->resize(300, 200);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        saveDialog = std::make_unique<RememberingFileDialog>(window.get(), QStringLiteral("SaveDialog1"),
                                                             QFileDialog::AcceptSave, QString());
        shows = std::make_unique<QTemporaryDir>();
        QVERIFY(shows->isValid());
    }
    void cleanup() {
        awkward.reset();
        saveDialog.reset();
        window.reset();
        shows.reset();
    }

    // The places and folders the user's other Qt programs share show in the
    // dialog, and using it changes nothing in the home folder.
    void sharedPlacesShowAndNothingIsWritten() {
        const QMap<QString, QByteArray> before = Tree(Home());
        Offer offer;
        QString chosen;
        QVERIFY(Run(
            [&](QFileDialog *dialog) {
                offer = OfferOf(dialog);
                uitest::TypeIntoFileDialog(dialog, Show(QStringLiteral("new.bin")));
            },
            chosen));
        QVERIFY(!Run([](QFileDialog *dialog) { dialog->reject(); }, chosen));
        QVERIFY(offer.places.contains(QUrl::fromLocalFile(Home() + QStringLiteral("/bookmarked"))));
        QVERIFY(offer.history.contains(Home() + QStringLiteral("/visited")));
        QCOMPARE(Tree(Home()), before);
    }

    // A place another program bookmarks while the editor runs shows in the
    // next use of a dialog, beside those it had.
    void placesAddedMeanwhileShowToo() {
        QString chosen;
        QVERIFY(!Run([](QFileDialog *dialog) { dialog->reject(); }, chosen));
        const QString settings = Home() + QStringLiteral("/.config/QtProject.conf");
        const QByteArray before = ReadFile(settings);
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(before).replace("/bookmarked", "/bookmarked, file://" + Home().toLocal8Bit() + "/new"));
        file.close();
        Offer offer;
        QVERIFY(!Run(
            [&](QFileDialog *dialog) {
                offer = OfferOf(dialog);
                dialog->reject();
            },
            chosen));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
        file.close();
        QVERIFY(offer.places.contains(QUrl::fromLocalFile(Home() + QStringLiteral("/bookmarked"))));
        QVERIFY(offer.places.contains(QUrl::fromLocalFile(Home() + QStringLiteral("/new"))));
    }

    // Qt would write there when a dialog is destroyed: no file system can
    // hold the folder, so nothing is made on the way to it, even by root.
    void settingsGoNowhere() {
        const QString file = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
        const QString folder = QFileInfo(file).absolutePath();
        QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
        QVERIFY(!QDir().mkpath(folder));
        QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
        settings.setValue(QStringLiteral("probe"), 1);
        settings.sync();
        QCOMPARE(settings.status(), QSettings::AccessError);
        QVERIFY(!QFileInfo::exists(folder));
    }

    // Made anew for each use, the dialog still offers what the last one
    // left: a confirmed use its folder, filter, name, view and size; a
    // cancelled one only its view and size.
    void offersWhatTheLastUseLeft() {
        QVERIFY(QDir(shows->path()).mkdir(QStringLiteral("saved")));
        QString chosen;
        QVERIFY(Run(
            [&](QFileDialog *dialog) {
                dialog->setViewMode(QFileDialog::Detail);
                dialog->resize(700, 500);
                dialog->selectNameFilter(QStringLiteral("All Files (*.*) (*)"));
                uitest::TypeIntoFileDialog(dialog, Show(QStringLiteral("saved/mine")));
            },
            chosen));
        QCOMPARE(chosen, Show(QStringLiteral("saved/mine")));

        Offer offer;
        QVERIFY(!Run(
            [&](QFileDialog *dialog) {
                offer = OfferOf(dialog);
                dialog->setViewMode(QFileDialog::List);
                dialog->resize(650, 450);
                dialog->setDirectory(QDir::rootPath());
                dialog->selectNameFilter(QStringLiteral("Kelvra Script Files (*.bin)"));
                NameBox(dialog)->setText(QStringLiteral("other.bin"));
                dialog->reject();
            },
            chosen));
        QCOMPARE(offer.folder, Show(QStringLiteral("saved")));
        QCOMPARE(offer.filter, QStringLiteral("All Files (*.*)"));
        QCOMPARE(offer.name, QStringLiteral("mine"));
        QCOMPARE(offer.view, QFileDialog::Detail);
        QCOMPARE(offer.size, QSize(700, 500));

        QVERIFY(!Run(
            [&](QFileDialog *dialog) {
                offer = OfferOf(dialog);
                dialog->reject();
            },
            chosen));
        QCOMPARE(offer.folder, Show(QStringLiteral("saved")));
        QCOMPARE(offer.filter, QStringLiteral("All Files (*.*)"));
        QCOMPARE(offer.name, QStringLiteral("mine"));
        QCOMPARE(offer.view, QFileDialog::List);
        QCOMPARE(offer.size, QSize(650, 450));
    }

    // Typing shows the name box's completion list; once the dialog has
    // closed, neither the list nor anything else of it is left, also after
    // its folder changed.
    void nothingOutlivesAUse() {
        for (const char *name : {"scene1.bin", "scene2.bin"}) {
            QFile file(Show(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QString chosen;
        bool listShown = false;
        QVERIFY(Run(
            [&](QFileDialog *dialog) {
                dialog->setDirectory(shows->path());
                QTest::qWait(50);
                QLineEdit *name = NameBox(dialog);
                name->clear();
                QTest::keyClicks(name, QStringLiteral("sce"));
                QCompleter *completer = name->completer();
                listShown = QTest::qWaitFor([&] { return completer && completer->popup()->isVisible(); }, 3000);
                name->setText(Show(QStringLiteral("scene3.bin")));
                QTest::keyClick(name, Qt::Key_Return);
            },
            chosen));
        QVERIFY2(listShown, "typing did not show the completion list; this test no longer shows the fault");
        QFile(chosen).open(QIODevice::WriteOnly); // the save changes the folder
        QTest::qWait(300);
        QVERIFY(window->findChildren<QFileDialog *>().isEmpty());
        for (QWidget *topLevel : QApplication::topLevelWidgets())
            QVERIFY2(topLevel == window.get() || !topLevel->isVisible(), qPrintable(topLevel->objectName()));
        QList<QCompleter *> completers;
        for (QWidget *widget : QApplication::allWidgets())
            completers += widget->findChildren<QCompleter *>();
        QVERIFY(completers.isEmpty());
    }

    // Each entry's icon and kind come from its name and what the file system
    // says it is, in the words of Qt's own dialog, and no entry is opened:
    // also none whose open or read would wait. ENTRY is in the awkward
    // folder; HOME stands for the home folder.
    void iconsAndKindsByName_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStyle::StandardPixmap>("icon");
        QTest::newRow("a file") << "scene.bin"
                                << "bin File" << QStyle::SP_FileIcon;
        QTest::newRow("a file without a suffix") << "notes"
                                                 << "File" << QStyle::SP_FileIcon;
        QTest::newRow("a file under a lease") << "leased.bin"
                                              << "bin File" << QStyle::SP_FileIcon;
        QTest::newRow("a folder") << "folder"
                                  << "Folder" << QStyle::SP_DirIcon;
        QTest::newRow("the home folder") << "HOME"
                                         << "Folder" << QStyle::SP_DirHomeIcon;
        QTest::newRow("the root") << "/"
                                  << "Drive" << QStyle::SP_DriveHDIcon;
        QTest::newRow("a link to a file") << "link to scene.bin"
                                          << "bin File" << QStyle::SP_FileLinkIcon;
        QTest::newRow("a link to a folder") << "link to folder"
                                            << "Folder" << QStyle::SP_DirLinkIcon;
        QTest::newRow("a dangling link") << "dangling link"
                                         << "Shortcut" << QStyle::SP_FileLinkIcon;
        QTest::newRow("a link to a terminal") << "terminal"
                                              << "Shortcut" << QStyle::SP_FileLinkIcon;
        QTest::newRow("a pipe") << "pipe"
                                << "Unknown" << QStyle::SP_FileIcon;
        QTest::newRow("a device") << "device"
                                  << "Unknown" << QStyle::SP_FileIcon;
    }
    void iconsAndKindsByName() {
        QFETCH(QString, entry);
        QFETCH(QString, kind);
        QFETCH(QStyle::StandardPixmap, icon);
        MakeAwkwardFolder();
        if (QTest::currentTestFailed())
            return;
        if (entry == QLatin1String("device") && !awkward->HasDevice())
            QSKIP("the system lets only root make a device node: the folder holds none");
        const QString path = entry == QLatin1String("HOME")       ? QDir::homePath()
                             : entry.startsWith(QLatin1Char('/')) ? entry
                                                                  : awkward->Path(entry);
        OpenedEntries opened(awkward->Folder());
        QVERIFY(opened.Watching());
        const FileIconsByName icons;
        QString shownKind;
        QImage shownIcon;
        bool stoodStill = false;
        {
            EventLoopWatch watch([this] { awkward->Release(); });
            const QFileInfo info(path);
            shownKind = icons.type(info);
            shownIcon = icons.icon(info).pixmap(16).toImage();
            stoodStill = watch.StoodStill();
        }
        QVERIFY2(!stoodStill, "telling the icon or the kind waited");
        QVERIFY2(opened.Names().isEmpty(), qPrintable(QStringLiteral("opened: ") + opened.Names().join(u", ")));
        QCOMPARE(shownKind, kind);
        QCOMPARE(shownIcon, QApplication::style()->standardIcon(icon).pixmap(16).toImage());
    }

    // A folder typed into one of the window's dialogs is listed, and a file
    // whose path is typed is chosen, without opening any entry of the folder,
    // while the window goes on. TYPED is in the awkward folder (the folder
    // itself when empty); LISTED is a name the dialog then shows, with its
    // KIND, or empty where Enter chooses the typed file.
    void dialogsOpenNoEntry_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QString>("kind");
        QTest::newRow("Load, the folder") << "Load"
                                          << ""
                                          << "scene.bin"
                                          << "bin File";
        QTest::newRow("Save As, the folder") << "Save As"
                                             << ""
                                             << "scene.bin"
                                             << "bin File";
        QTest::newRow("Import Timing Marks, the folder") << "Import Timing Marks"
                                                         << ""
                                                         << "song.txt"
                                                         << "txt File";
        QTest::newRow("Load, a file under a lease") << "Load"
                                                    << "leased.bin"
                                                    << ""
                                                    << "";
        // The Load dialog would add its suffix to these names.
        QTest::newRow("Import Timing Marks, a file without a suffix") << "Import Timing Marks"
                                                                      << "notes"
                                                                      << ""
                                                                      << "";
        QTest::newRow("Import Timing Marks, the pipe") << "Import Timing Marks"
                                                       << "pipe"
                                                       << ""
                                                       << "";
        QTest::newRow("Import Timing Marks, the terminal") << "Import Timing Marks"
                                                           << "terminal"
                                                           << ""
                                                           << "";
        QTest::newRow("Import Timing Marks, the device") << "Import Timing Marks"
                                                         << "device"
                                                         << ""
                                                         << "";
    }
    void dialogsOpenNoEntry() {
        QFETCH(QString, dialog);
        QFETCH(QString, typed);
        QFETCH(QString, listed);
        QFETCH(QString, kind);
        MakeAwkwardFolder();
        if (QTest::currentTestFailed())
            return;
        if (typed == QLatin1String("device") && !awkward->HasDevice())
            QSKIP("the system lets only root make a device node: the folder holds none");
        const std::unique_ptr<RememberingFileDialog> files = DialogNamed(dialog);
        OpenedEntries opened(awkward->Folder());
        QVERIFY(opened.Watching());
        bool wasListed = false;
        QStringList shownNames;
        QString shownKind;
        QString chosen;
        bool confirmed = false;
        bool stoodStill = false;
        {
            EventLoopWatch watch([this] { awkward->Release(); });
            confirmed = Run(
                *files,
                [&](QFileDialog *open) {
                    uitest::TypeIntoFileDialog(open, typed.isEmpty() ? awkward->Folder() : awkward->Path(typed));
                    if (listed.isEmpty())
                        return;
                    const auto shown = [&] { return ShownNames(open, awkward->Folder()).contains(listed); };
                    wasListed = QTest::qWaitFor(shown, 10000);
                    shownNames = ShownNames(open, awkward->Folder());
                    auto *model = open->findChild<QFileSystemModel *>();
                    shownKind = model->type(model->index(awkward->Path(listed)));
                    open->reject();
                },
                chosen);
            stoodStill = watch.StoodStill();
        }
        QVERIFY2(!stoodStill, "the window stood still while the dialog listed the folder or looked at the file");
        QVERIFY2(opened.Names().isEmpty(), qPrintable(QStringLiteral("opened: ") + opened.Names().join(u", ")));
        if (listed.isEmpty()) {
            QVERIFY(confirmed);
            QCOMPARE(chosen, awkward->Path(typed));
        } else {
            QVERIFY(!confirmed);
            QVERIFY2(wasListed, qPrintable(QStringLiteral("shown: ") + shownNames.join(QStringLiteral(", "))));
            QCOMPARE(shownKind, kind);
        }
    }
};

QTEST_MAIN(FileDialogsTest)
#include "FileDialogsTest.moc"
