// scenetool as people use it: a separate process, files and pipes,
// standard output and error, and its exit statuses.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <sys/resource.h>

#include <csignal>
#include <functional>

namespace {

constexpr int SceneFileBytes = 131072;
constexpr int FrameBytes = 131070;

struct Run {
    int status = -1;
    QByteArray out;
    QByteArray error;
};

// Sets up the process before it starts: limits, a file as standard input.
using Preparation = std::function<void(QProcess &)>;

Run Scenetool(const QStringList &arguments, const QByteArray &input = {}, const Preparation &prepare = {}) {
    QProcess process;
    if (prepare)
        prepare(process);
    process.start(qEnvironmentVariable("SCENETOOL"), arguments);
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(20000))
        process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

// A scene file with a byte set at each of the given offsets.
QByteArray Scene(std::initializer_list<std::pair<int, char>> bytes, int size = SceneFileBytes) {
    QByteArray scene(size, '\0');
    for (const auto &[offset, value] : bytes)
        scene[offset] = value;
    return scene;
}

int OffsetOf(int frame) { return 3 * (frame - 1); }
int FrameOf(int second, int slot) { return 30 * second + slot - 1; }

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ADDRESS_SANITIZER
#endif

// A ceiling on the tool's memory, so that a tool that reads an endless input
// whole fails at once instead of taking the machine's memory.
void WithinAGibibyte(QProcess &process) {
#ifdef UNDER_ADDRESS_SANITIZER
    // The sanitizer reserves terabytes of address space as it starts, so its
    // own limit on resident memory stands in for one on address space.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":hard_rss_limit_mb=1024");
    process.setProcessEnvironment(environment);
#else
    process.setChildProcessModifier([] {
        const rlimit limit{rlim_t(1) << 30, rlim_t(1) << 30};
        ::setrlimit(RLIMIT_AS, &limit);
    });
#endif
}

// What `ulimit -f 16` sets: files of at most 8 KiB. The signal the kernel
// sends past the limit gets its default action back (ending the process), in
// case the test itself was started with it ignored.
void WithinEightKibibytesOfFile(QProcess &process) {
    process.setChildProcessModifier([] {
        const rlimit limit{8192, 8192};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_DFL);
    });
}

} // namespace

class ScenetoolTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder;

    QString Write(const QString &name, const QByteArray &bytes) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture");
        return file.fileName();
    }
    // A file of that size with nothing stored: no disk space, and every byte reads as zero.
    QString Sparse(const QString &name, qint64 size) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
            qFatal("cannot make the sparse fixture");
        return file.fileName();
    }
    static QByteArray Read(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Output 1 on in frame 30, output 3 at 200 in frame 94 which is also the
    // end of the scene, and output 5 on in frame 5, outside any second.
    const QByteArray fixture = Scene({{OffsetOf(30), 0x01},
                                      {OffsetOf(FrameOf(3, 5)), 0x0C},
                                      {OffsetOf(FrameOf(3, 5)) + 1, char(200)},
                                      {OffsetOf(5), 0x10},
                                      {FrameBytes, 0x12}});

private slots:
    void helpAndVersion() {
        const Run help = Scenetool({"--help"});
        QCOMPARE(help.status, 0);
        for (const char *command : {"info", "export", "import", "diff", "render"}) {
            QVERIFY(help.out.contains(command));
            QCOMPARE(Scenetool({command, "--help"}).status, 0);
        }
        const Run version = Scenetool({"--version"});
        QCOMPARE(version.status, 0);
        QCOMPARE(version.out.trimmed(), QByteArray("scenetool 0.3a"));
    }

    void badCommandLines_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"play"};
        QTest::newRow("missing file") << QStringList{"info"};
        QTest::newRow("unknown format") << QStringList{"export", "x.bin", "--format", "xml"};
        QTest::newRow("import without output") << QStringList{"import", "x.csv"};
    }
    void badCommandLines() {
        QFETCH(QStringList, arguments);
        const Run run = Scenetool(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY(!run.error.isEmpty());
    }

    void infoAsText() {
        const Run run = Scenetool({"info", Write("scene.bin", fixture)});
        QCOMPARE(run.status, 0);
        for (const char *line :
             {"size: 131072 bytes\n", "end of scene: frame 94 (3:05)\n", "last second in use: 3\n",
              "output 1: 1 frame on\n", "output 3: 1 frame with a level, highest 200\n", "output 8: 0 frames on\n",
              "frames outside any second: frame 5 holds something\n", "filler bytes: 12 00 (hold something)\n"})
            QVERIFY2(run.out.contains(line), line);
        QVERIFY(!run.out.contains("warning"));
    }

    void infoAsJson() {
        const Run run = Scenetool({"info", "--json", Write("short.bin", Scene({{OffsetOf(30), 0x0C}}, 90))});
        QCOMPARE(run.status, 0);
        const QJsonObject info = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(info["size"].toInt(), 90);
        QVERIFY(info["size_warning"].isString());
        QCOMPARE(info["end_of_scene"].toArray().at(0).toObject()["frame"].toInt(), 30);
        QCOMPARE(info["end_of_scene"].toArray().at(0).toObject()["second"].toInt(), 1);
        QCOMPARE(info["last_second_in_use"].toInt(), 1);
        QCOMPARE(info["outputs"].toArray().size(), 8);
        QVERIFY(info["outputs"].toArray().at(0).toObject()["highest_level"].isNull());
        QCOMPARE(info["outputs"].toArray().at(2).toObject()["highest_level"].toInt(), 0);
        QVERIFY(info["filler"].isNull());
    }

    // A file of noise marks thousands of frames: the text names the first
    // few entries of a list and counts the rest; --json lists every one.
    void infoShortensLongLists_data() {
        QTest::addColumn<QList<int>>("marked");
        QTest::addColumn<QByteArray>("endOfScene");
        QTest::addColumn<QByteArray>("outside");
        QList<int> everyFrame;
        for (int frame = 1; frame <= FrameBytes / 3; ++frame)
            everyFrame.append(frame);
        QTest::newRow("five marks, all named")
            << QList<int>{30, 31, 32, 33, 34}
            << QByteArray("end of scene: frame 30 (1:01); frame 31 (1:02); frame 32 (1:03); frame 33 (1:04); "
                          "frame 34 (1:05)\n")
            << QByteArray("frames outside any second: all empty\n");
        QTest::newRow("six marks, the last counted")
            << QList<int>{30, 31, 32, 33, 34, 35}
            << QByteArray("end of scene: frame 30 (1:01); frame 31 (1:02); frame 32 (1:03); frame 33 (1:04); "
                          "frame 34 (1:05); and 1 more\n")
            << QByteArray("frames outside any second: all empty\n");
        QTest::newRow("five frames outside any second, all named")
            << QList<int>{1, 2, 3, 4, 5}
            << QByteArray("end of scene: frame 1 (outside any second); frame 2 (outside any second); frame 3 "
                          "(outside any second); frame 4 (outside any second); frame 5 (outside any second)\n")
            << QByteArray("frames outside any second: frames 1, 2, 3, 4, 5 hold something\n");
        QTest::newRow("every frame marked")
            << everyFrame
            << QByteArray("end of scene: frame 1 (outside any second); frame 2 (outside any second); frame 3 "
                          "(outside any second); frame 4 (outside any second); frame 5 (outside any second); and "
                          "43685 more\n")
            << QByteArray("frames outside any second: frames 1, 2, 3, 4, 5, and 35 more hold something\n");
    }
    void infoShortensLongLists() {
        QFETCH(QList<int>, marked);
        QFETCH(QByteArray, endOfScene);
        QFETCH(QByteArray, outside);
        QByteArray scene(SceneFileBytes, '\0');
        for (const int frame : marked)
            scene[OffsetOf(frame)] = 0x0C;
        const QString path = Write("marked.bin", scene);

        const Run text = Scenetool({"info", path});
        QCOMPARE(text.status, 0);
        QVERIFY2(text.out.contains(endOfScene), text.out.constData());
        QVERIFY2(text.out.contains(outside), text.out.constData());
        QVERIFY(text.out.size() < 1000);

        const Run json = Scenetool({"info", "--json", path});
        QCOMPARE(json.status, 0);
        const QJsonObject info = QJsonDocument::fromJson(json.out).object();
        const QJsonArray marks = info["end_of_scene"].toArray();
        QCOMPARE(marks.size(), marked.size());
        QCOMPARE(marks.last().toObject()["frame"].toInt(), marked.last());
        const auto inASecond = [](int frame) { return frame >= FrameOf(1, 1) && frame <= FrameOf(1455, 30); };
        QCOMPARE(info["frames_outside_seconds_in_use"].toArray().size(),
                 marked.size() - std::count_if(marked.begin(), marked.end(), inASecond));
    }

    // Through pipes both ways: export to standard output, import from
    // standard input to standard output.
    void exportThenImportThroughPipes_data() {
        QTest::addColumn<QStringList>("exportOptions");
        QTest::newRow("csv") << QStringList{};
        QTest::newRow("csv, every frame") << QStringList{"--all"};
        QTest::newRow("json") << QStringList{"--format", "json"};
    }
    void exportThenImportThroughPipes() {
        QFETCH(QStringList, exportOptions);
        const Run exported = Scenetool(QStringList{"export", "-"} + exportOptions, fixture);
        QCOMPARE(exported.status, 0);
        const Run imported = Scenetool({"import", "-", "-o", "-"}, exported.out);
        QCOMPARE(imported.status, 0);
        QCOMPARE(imported.out.size(), SceneFileBytes);
        QCOMPARE(imported.out.left(FrameBytes), fixture.left(FrameBytes));
    }

    void importSavesAsTheEditorSaves() {
        const QString text = Write("scene.csv", "second,slot,out6\n2,30,1\n");
        const QString target = folder.filePath("made.bin");
        QCOMPARE(Scenetool({"import", text, "-o", target}).status, 0);
        QCOMPARE(Read(target), Scene({{OffsetOf(FrameOf(2, 30)), 0x20}}));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Hidden | QDir::Files).filter("saving").size(), 0);
    }

    // Bad text is reported on standard error with its place, and nothing is
    // written or changed.
    void importRefusesBadText() {
        const QString text = Write("bad.csv", "frame,out3\n30,64\n31,300\n");
        const QString target = Write("kept.bin", fixture);
        const Run run = Scenetool({"import", text, "-o", target});
        QCOMPARE(run.status, 2);
        QCOMPARE(QString::fromUtf8(run.error), text + ":3:4: error: out3 is 300, expected a level from 0 to 255\n");
        QVERIFY(run.out.isEmpty());
        QCOMPARE(Read(target), fixture);
        QCOMPARE(Scenetool({"import", text, "-o", folder.filePath("new.bin")}).status, 2);
        QVERIFY(!QFile::exists(folder.filePath("new.bin")));
    }

    // A command reads no more than it can use, so an endless input ends as a
    // long one does; a regular file's size still comes from the file system.
    void endlessAndLongInputs_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("standardInput"); // a file, or none
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("expected"); // in standard output, or in standard error on status 2
        const QString endless = "/dev/zero";
        const QString fourGibibytes = Sparse("long.bin", qint64(1) << 32);
        const QString target = folder.filePath("imported.bin");
        const QByteArray longer = "bytes (warning: not 131,072: the bytes past 131,072 are ignored)\n";
        const QByteArray tooLong =
            "the text is longer than 32 MiB (33554432 bytes), far more than a whole scene takes\n";
        const QByteArray text = "second,slot,out6\n2,30,1\n";
        const QString longestText = Write("longest.csv", text + QByteArray((32 << 20) - text.size(), '\n'));
        const QString overLongText = Write("over.csv", text + QByteArray((32 << 20) + 1 - text.size(), '\n'));

        QTest::newRow("info, endless file")
            << QStringList{"info", endless} << QString() << 0 << "size: more than 131072 " + longer;
        QTest::newRow("info, endless standard input")
            << QStringList{"info", "-"} << endless << 0 << "size: more than 131072 " + longer;
        QTest::newRow("info --json, endless file")
            << QStringList{"info", "--json", endless} << QString() << 0 << QByteArray("\"size\": null,");
        QTest::newRow("info, 4 GiB file")
            << QStringList{"info", fourGibibytes} << QString() << 0 << "size: 4294967296 " + longer;
        QTest::newRow("info --json, 4 GiB file")
            << QStringList{"info", "--json", fourGibibytes} << QString() << 0 << QByteArray("\"size\": 4294967296,");
        QTest::newRow("diff, 4 GiB file and endless file")
            << QStringList{"diff", fourGibibytes, endless} << QString() << 1
            << QByteArray("size: 4294967296 -> more than 131072 bytes\n");
        QTest::newRow("export, endless file")
            << QStringList{"export", endless} << QString() << 0
            << QByteArray("frame,second,slot,out1,out2,out3,out4,out5,out6,out7,out8,end,stray_mark_bit\n");
        QTest::newRow("render, endless standard input")
            << QStringList{"render", "-", "-o", "-"} << endless << 0 << QByteArray("<svg");
        QTest::newRow("import, text of 32 MiB")
            << QStringList{"import", longestText, "-o", target} << QString() << 0 << QByteArray();
        QTest::newRow("import, text a byte longer")
            << QStringList{"import", overLongText, "-o", target} << QString() << 2
            << "scenetool: cannot import '" + overLongText.toUtf8() + "': " + tooLong;
        QTest::newRow("import, endless file") << QStringList{"import", endless, "-o", target} << QString() << 2
                                              << "scenetool: cannot import '/dev/zero': " + tooLong;
        QTest::newRow("import, endless standard input") << QStringList{"import", "-", "-o", target} << endless << 2
                                                        << "scenetool: cannot import '<stdin>': " + tooLong;
    }
    void endlessAndLongInputs() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, standardInput);
        QFETCH(int, status);
        QFETCH(QByteArray, expected);
        const QString target = folder.filePath("imported.bin");
        QFile::remove(target);
        const Run run = Scenetool(arguments, {}, [&](QProcess &process) {
            WithinAGibibyte(process);
            if (!standardInput.isEmpty())
                process.setStandardInputFile(standardInput);
        });
        QCOMPARE(run.status, status);
        QVERIFY2((status == 2 ? run.error : run.out).contains(expected), run.error.constData());
        if (status == 2) {
            QVERIFY(run.out.isEmpty());
            QVERIFY(!QFile::exists(target));
        }
        if (arguments.contains(target) && status == 0)
            QCOMPARE(Read(target), Scene({{OffsetOf(FrameOf(2, 30)), 0x20}}));
    }

    // Under a file-size limit smaller than what is written, the tool is not
    // killed: the write fails with the system's error, status 2, and a scene
    // file that was there is left as it was.
    void writesPastAFileSizeLimitFail_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("message");
        const QString scene = Write("limited.bin", fixture);
        const QString text = Write("limited.csv", "second,slot,out6\n2,30,1\n");
        const QString kept = folder.filePath("kept-under-limit.bin");
        const QString csv = folder.filePath("limited-export.csv");
        const QString svg = folder.filePath("limited.svg");
        QTest::newRow("import over an existing scene")
            << QStringList{"import", text, "-o", kept} << kept
            << "scenetool: cannot write '" + kept.toUtf8() + "': I/O error 27\n";
        QTest::newRow("export of every frame") << QStringList{"export", scene, "--all", "-o", csv} << csv
                                               << "scenetool: cannot write '" + csv.toUtf8() + "': File too large\n";
        QTest::newRow("render of every second") << QStringList{"render", scene, "-o", svg, "--to", "1455"} << svg
                                                << "scenetool: cannot write '" + svg.toUtf8() + "': File too large\n";
    }
    void writesPastAFileSizeLimitFail() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, target);
        QFETCH(QByteArray, message);
        const bool scene = arguments.first() == "import";
        if (scene)
            Write(QFileInfo(target).fileName(), fixture);
        const Run run = Scenetool(arguments, {}, WithinEightKibibytesOfFile);
        QCOMPARE(run.status, 2);
        QCOMPARE(run.error, message);
        if (scene) {
            QCOMPARE(Read(target), fixture);
            QCOMPARE(QDir(folder.path()).entryList(QDir::Hidden | QDir::Files).filter("saving").size(), 0);
        }
    }

    // A file name that is not UTF-8 (made by the shell: Qt passes only UTF-8
    // arguments) shows in JSON with the replacement character.
    void infoAsJsonOfANameThatIsNotUtf8() {
        QProcess process;
        // The file is removed again here: Qt could not name it to remove it.
        process.start("sh", {"-c",
                             "name=\"$1/$(printf 'scene\\377.bin')\" && : > \"$name\" || exit 9; "
                             "\"$0\" info --json \"$name\"; status=$?; rm -f \"$name\"; exit $status",
                             QFileInfo(qEnvironmentVariable("SCENETOOL")).absoluteFilePath(), folder.path()});
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const QJsonDocument json = QJsonDocument::fromJson(process.readAllStandardOutput());
        QVERIFY(json.isObject());
        QVERIFY(json.object().value("file").toString().endsWith(QStringLiteral("/scene\uFFFD.bin")));
    }

    // What a command printed must reach its reader: a full disk behind
    // standard output fails the command with status 2, also where the
    // command itself succeeded or found differences.
    void outputThatCannotBeWrittenFails_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("info") << QStringList{"info", "SCENE"};
        QTest::newRow("info --json") << QStringList{"info", "--json", "SCENE"};
        QTest::newRow("diff") << QStringList{"diff", "SCENE", "OTHER"};
        QTest::newRow("export") << QStringList{"export", "SCENE"};
    }
    void outputThatCannotBeWrittenFails() {
        QFETCH(QStringList, arguments);
        arguments.replaceInStrings("SCENE", Write("a.bin", Scene({{OffsetOf(FrameOf(1, 1)), 0x01}})));
        arguments.replaceInStrings("OTHER", Write("b.bin", Scene({})));
        const Run run = Scenetool(arguments, {}, [](QProcess &process) { process.setStandardOutputFile("/dev/full"); });
        QCOMPARE(run.status, 2);
        QCOMPARE(run.error, QByteArray("scenetool: cannot write to standard output\n"));
    }

    void diffStatuses() {
        const QString a = Write("a.bin", fixture);
        const QString same = Write("same.bin", fixture);
        QByteArray changed = fixture;
        changed[OffsetOf(FrameOf(12, 4)) + 2] = 64;
        changed[OffsetOf(FrameOf(12, 5)) + 2] = 64;
        const QString b = Write("b.bin", changed);

        const Run equal = Scenetool({"diff", a, same});
        QCOMPARE(equal.status, 0);
        QVERIFY(equal.out.isEmpty());
        const Run different = Scenetool({"diff", a, "-"}, changed);
        QCOMPARE(different.status, 1);
        QCOMPARE(different.out, QByteArray("second 12, output 4: slots 4-5 level 0 -> 64\n"));
        const Run missing = Scenetool({"diff", a, folder.filePath("none.bin")});
        QCOMPARE(missing.status, 2);
        QVERIFY(missing.error.startsWith("scenetool: cannot read"));
        QCOMPARE(Scenetool({"diff", b, a}).status, 1);
    }

    // The picture is read back as XML: one label per second, a bar per run
    // of frames on, shades with their level, and the red line of the mark.
    void renderDrawsTheScene() {
        QByteArray scene = fixture;
        for (int slot = 1; slot <= 30; ++slot)
            scene[OffsetOf(FrameOf(2, slot))] = 0x02;
        const QString path = Write("picture.bin", scene);
        const Run run = Scenetool({"render", path, "-o", "-", "--from", "1", "--to", "4"});
        QCOMPARE(run.status, 0);

        QXmlStreamReader svg(run.out);
        QStringList seconds;
        QList<QPair<int, int>> bars;   // output, first frame
        QList<QPair<int, int>> shades; // frame, level
        QList<int> marks;
        bool rooted = false;
        while (!svg.atEnd()) {
            if (svg.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes attributes = svg.attributes();
            const auto number = [&](const char *name) { return attributes.value(QLatin1String(name)).toInt(); };
            const QStringView kind = attributes.value(QLatin1String("class"));
            rooted |= svg.name() == QLatin1String("svg");
            if (svg.name() == QLatin1String("text") && kind == QLatin1String("second"))
                seconds.append(svg.readElementText());
            else if (kind == QLatin1String("on"))
                bars.append({number("data-output"), number("data-frame")});
            else if (kind == QLatin1String("level"))
                shades.append({number("data-frame"), number("data-level")});
            else if (kind == QLatin1String("end"))
                marks.append(number("data-frame"));
        }
        QVERIFY2(!svg.hasError(), qPrintable(svg.errorString()));
        QVERIFY(rooted);
        QCOMPARE(seconds, (QStringList{"1", "2", "3", "4"}));
        QCOMPARE(bars, (QList<QPair<int, int>>{{1, 30}, {2, FrameOf(2, 1)}}));
        QCOMPARE(shades, (QList<QPair<int, int>>{{FrameOf(3, 5), 200}}));
        QCOMPARE(marks, QList<int>{FrameOf(3, 5)});

        QCOMPARE(Scenetool({"render", path, "-o", "-", "--to", "1456"}).status, 2);
        QCOMPARE(Scenetool({"render", path, "-o", "-", "--from", "5", "--to", "4"}).status, 2);
    }
};

QTEST_GUILESS_MAIN(ScenetoolTest)
#include "ScenetoolTest.moc"
