#include "FileDialogs.h"
#include "UiTestSupport.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDirIterator>
#include <QLineEdit>
#include <QSettings>
#include <QtTest>

#include <cstdlib>
#include <memory>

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

} // namespace

class FileDialogsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> window;
    std::unique_ptr<RememberingFileDialog> saveDialog;
    std::unique_ptr<QTemporaryDir> shows;

    QString Show(const QString &name) const { return shows->filePath(name); }

    // Runs the dialog; answer acts in it once it is shown.
    bool Run(const std::function<void(QFileDialog *)> &answer, QString &chosen) {
        bool answered = false;
        uitest::WhenModal<QFileDialog>([&](QFileDialog *dialog) {
            answered = true;
            answer(dialog);
        });
        const bool confirmed = saveDialog->Run(chosen);
        if (!answered)
            qWarning("the dialog did not open");
        return confirmed;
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
};

QTEST_MAIN(FileDialogsTest)
#include "FileDialogsTest.moc"
