// scenetool as people use it: a separate process, files and pipes,
// standard output and error, and its exit statuses.
#include "music/Song.h"
#include "scene/SecondsText.h"
#include "scene/TimingMarks.h"

#include "../scene/PatternedScene.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#ifndef _WIN32
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#endif

#include <array>
#include <cmath>
#include <functional>
#include <numbers>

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
    // A run that hangs is ended, and reported as no exit status at all.
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
    }
    QByteArray messages = process.readAllStandardError();
#ifdef _WIN32
    // Messages are text, whose lines end in CR LF on Windows; what the tool
    // writes to its output are bytes, the same on every system.
    messages.replace("\r\n", "\n");
#endif
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            messages};
}

// A scene file with a byte set at each of the given offsets.
QByteArray Scene(std::initializer_list<std::pair<int, char>> bytes, int size = SceneFileBytes) {
    QByteArray scene(size, '\0');
    for (const auto &[offset, value] : bytes)
        scene[offset] = value;
    return scene;
}

int OffsetOf(int frame) { return 3 * (frame - 1); }
constexpr int FrameOf(int second, int slot) { return 30 * second + slot - 1; }

// One frame's three bytes: switches and end-of-scene bits, level of output 3, level of output 4.
struct Frame {
    int frame;
    std::array<unsigned char, 3> bytes;
};

// The scene the edit commands work on: something in seconds 1 to 3 and in
// the last one, the end-of-scene mark on a frame with an output on, a single
// stray mark bit, and frames outside any second before the first and after
// the last.
const Frame Out1At1_01{FrameOf(1, 1), {0x01, 0, 0}};
const Frame Out3At1_02{FrameOf(1, 2), {0, 50, 0}};
const Frame Out4At1_30{FrameOf(1, 30), {0, 0, 7}};
const Frame MarkAt2_05{FrameOf(2, 5), {0x2C, 0, 0}};      // and output 6
const Frame StrayBitAt3_10{FrameOf(3, 10), {0x84, 0, 9}}; // and outputs 8 and 4
const Frame Out2At1455_30{FrameOf(1455, 30), {0x02, 0, 0}};
const Frame BeforeSecond1{5, {0x10, 1, 2}};
const Frame AfterSecond1455{43685, {0x40, 3, 4}};
const QList<Frame> EditedFrames{Out1At1_01,     Out3At1_02,    Out4At1_30,    MarkAt2_05,
                                StrayBitAt3_10, Out2At1455_30, BeforeSecond1, AfterSecond1455};

// A label file out of time order: two marks on one frame (the second
// written with a decimal comma), one before second 1, one without a label,
// one near the end, and a line of frequencies, which holds no mark.
const QByteArray Labels = "2.500000\t3.000000\tVerse 1\n"
                          "1.0\n"
                          "\\\t440.0\t880.0\n"
                          "0.5\t\tCount-in\n"
                          "2,5\t2,5\tEcho\n"
                          "1455.9 1455.9 Last one\n";

// Marks on frames 31 (twice), 46, 61, 64 (the end of the scene in the edit
// input), 91, 100 and 121, 43678 (second 1455 slot 29), and 16, before
// second 1.
const QByteArray PulseLabels = "1.0\t1.0\tOne\n1.0\t1.0\tOne again\n1.5\n2.0\n2.1\n3.0\n3.3\n4.0\n1455.9\n0.5\n";

// A scene file holding just these frames, its filler bytes zero as every save writes them.
QByteArray SceneOf(const QList<Frame> &frames) {
    QByteArray scene(SceneFileBytes, '\0');
    for (const auto &[frame, bytes] : frames)
        for (int i = 0; i < 3; ++i)
            scene[OffsetOf(frame) + i] = char(bytes[std::size_t(i)]);
    return scene;
}

// Where two scene files first differ, for a failure message.
QByteArray FirstDifference(const QByteArray &got, const QByteArray &expected) {
    if (got.size() != expected.size())
        return "size " + QByteArray::number(got.size()) + ", expected " + QByteArray::number(expected.size());
    for (int offset = 0; offset < got.size(); ++offset)
        if (got[offset] != expected[offset]) {
            const int frame = offset / 3 + 1;
            const QByteArray place =
                frame >= FrameOf(1, 1) && frame <= FrameOf(1455, 30)
                    ? " (second " + QByteArray::number(frame / 30) + " slot " + QByteArray::number(frame % 30 + 1) + ")"
                    : QByteArray(" (outside any second)");
            return "frame " + QByteArray::number(frame) + place + ", byte " + QByteArray::number(offset % 3) +
                   ": got " + QByteArray::number(quint8(got[offset])) + ", expected " +
                   QByteArray::number(quint8(expected[offset]));
        }
    return {};
}

// A scene's file: its frames, then zero filler bytes.
QByteArray FileOf(const scene::FrameBuffer &scene) {
    QByteArray file(SceneFileBytes, '\0');
    std::copy(scene.Bytes().begin(), scene.Bytes().end(), file.begin());
    return file;
}

// The outputs of seconds of a scene as a spreadsheet saves them with
// semicolons: a byte-order mark, the header's names quoted and capitalised,
// the lines ended by CRLF, each second's slots from last to first.
QByteArray SemicolonSheet(const scene::FrameBuffer &scene, const QList<int> &seconds) {
    QByteArray text = "\xEF\xBB\xBF\"Second\";\"Slot\"";
    for (int output = 1; output <= scene::OutputCount; ++output)
        text += ";\"Out" + QByteArray::number(output) + '"';
    text += "\r\n";
    for (const int second : seconds)
        for (int slot = 30; slot >= 1; --slot) {
            const scene::FrameRecord &frame = scene.Frame(scene::FrameOf(second, slot));
            text += QByteArray::number(second) + ';' + QByteArray::number(slot);
            for (int output = 1; output <= scene::OutputCount; ++output)
                text += ';' + QByteArray::number(output == 3   ? frame.Out3Level
                                                 : output == 4 ? frame.Out4Level
                                                               : (frame.OutputBits & scene::SwitchMask(output)) != 0);
            text += "\r\n";
        }
    return text;
}

// Output on (a switch) or at level (outputs 3 and 4) from frame first to last.
struct Pulse {
    int output;
    int first;
    int last;
    int level = 0;
};

// The edit input as saved after these pulses: what they do not reach, the
// end-of-scene bits among it, stays as it was.
QByteArray PulsedScene(const QList<Pulse> &pulses) {
    QByteArray scene = SceneOf(EditedFrames);
    for (const auto &[output, first, last, level] : pulses)
        for (int frame = first; frame <= last; ++frame)
            if (output == 3 || output == 4)
                scene[OffsetOf(frame) + output - 2] = char(level);
            else
                scene[OffsetOf(frame)] = char(scene[OffsetOf(frame)] | (1 << (output - 1)));
    return scene;
}

// Songs, written as a recorder writes WAV: mono 16-bit samples at 48 kHz,
// where a frame of 1/30 s is 1,600 samples. Frame f holds the samples i with
// round(i / 1600) + 1 = f, so frame 1 holds half a frame's samples.
constexpr int SongRate = 48000;
constexpr int SamplesPerFrame = SongRate / 30;

// A 16-bit WAV file's header before samples of the given count of bytes.
QByteArray WavHeader(qint64 sampleBytes, int rate = SongRate) {
    QByteArray header;
    const auto number = [&](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            header.append(char((value >> (8 * i)) & 0xFF));
    };
    header += "RIFF";
    number(quint32(36 + sampleBytes), 4);
    header += "WAVEfmt ";
    number(16, 4);
    number(1, 2); // PCM
    number(1, 2); // mono
    number(quint32(rate), 4);
    number(quint32(2 * rate), 4);
    number(2, 2);
    number(16, 2);
    header += "data";
    number(quint32(sampleBytes), 4);
    return header;
}

QByteArray Wav(const QList<double> &samples, int rate = SongRate) {
    QByteArray wav = WavHeader(2 * samples.size(), rate);
    for (const double sample : samples) {
        const auto value = quint16(qint16(std::lround(sample * 32767)));
        wav.append(char(value & 0xFF));
        wav.append(char(value >> 8));
    }
    return wav;
}

// A run of frames of one loudness, as a song is built from them.
struct LoudnessRun {
    int first;
    int last;
    int loudness;
};

// A sine of 600 Hz, 20 whole periods a frame and 10 in frame 1's half, so
// that every frame holds whole periods: one of amplitude 0.5 has an RMS of
// -9.03 dB, loudness round(127 x 50.97 / 60) = 108; 0.25 gives 95; 0.0005
// lies below -60 dB, 0. Silence before from; the song ends with the last
// sample of frame last.
QByteArray SineSong(int from, int last, double amplitude) {
    const auto firstSample = [](int frame) { return frame == 1 ? 0 : SamplesPerFrame * (2 * frame - 3) / 2; };
    QList<double> samples(firstSample(last + 1), 0.0);
    for (int i = firstSample(from); i < samples.size(); ++i)
        samples[i] = amplitude * std::sin(2 * std::numbers::pi * 600 * (i - firstSample(from)) / SongRate);
    return Wav(samples);
}

// Clicks of 5 ms, a decaying 2 kHz tone, every half second from the first
// second on: 120 beats a minute, for seconds of song. At the rate of a CD's
// half the analysis takes a tenth of the time it takes at 48 kHz.
constexpr int ClickRate = 22050;

QList<double> ClickTimes(double seconds) {
    QList<double> times;
    for (double time = 1.0; time < seconds - 0.5; time += 0.5)
        times << time;
    return times;
}

QByteArray ClickTrack(double seconds) {
    QList<double> samples(qsizetype(seconds * ClickRate), 0.0);
    for (const double time : ClickTimes(seconds)) {
        const qsizetype start = qsizetype(time * ClickRate);
        for (int i = 0; i < ClickRate / 200; ++i)
            samples[start + i] =
                0.8 * std::exp(-1000.0 * i / ClickRate) * std::sin(2 * std::numbers::pi * 2000 * i / ClickRate);
    }
    return Wav(samples, ClickRate);
}

// The times of a label file's lines, and whether each label is prefix + " "
// + its place among them.
QList<double> LabelTimes(const QByteArray &text, const QByteArray &prefix) {
    QList<double> times;
    for (const QByteArray &line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 3 || fields[0] != fields[1] ||
            fields[2] != prefix + ' ' + QByteArray::number(times.size() + 1))
            return {-1};
        times << fields[0].toDouble();
    }
    return times;
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ADDRESS_SANITIZER
#endif

// Resource limits and other users, set in the tool's process before it
// starts: POSIX systems have them, Windows has no counterpart.
#ifndef _WIN32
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

// What `ulimit -v` sets for a text: an address space of four times its size,
// the program and its libraries included. The sanitizer's own memory comes
// on top of any program's, so there a gibibyte stands in.
void WithinFourTimes(QProcess &process, qint64 size) {
#ifdef UNDER_ADDRESS_SANITIZER
    Q_UNUSED(size);
    WithinAGibibyte(process);
#else
    process.setChildProcessModifier([size] {
        const rlimit limit{rlim_t(4 * size), rlim_t(4 * size)};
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

// Permission bits do not stop root, so a test of them runs the tool as an
// unprivileged user; anyone else is stopped by them already.
void AsUnprivilegedUser(QProcess &process) {
    process.setChildProcessModifier([] {
        constexpr uid_t nobody = 65534;
        if (::getuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(126);
    });
}
#endif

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

    // The edited scene's filler bytes hold something, which no save keeps.
    static QByteArray EditInput() {
        QByteArray scene = SceneOf(EditedFrames);
        scene[FrameBytes] = 0x12;
        scene[FrameBytes + 1] = 0x34;
        return scene;
    }

    enum Route { SeparateFiles, InPlace, Pipes };

private slots:
    void helpAndVersion() {
        const Run help = Scenetool({"--help"});
        QCOMPARE(help.status, 0);
        for (const char *command : {"info", "export", "import", "diff", "render", "copy", "clear", "insert", "delete",
                                    "fade", "marks", "pulse", "beats", "onsets", "loudness", "levels"}) {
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
        QTest::newRow("copy without output") << QStringList{"copy", "x.bin", "--seconds", "1", "--to", "2"};
        QTest::newRow("fade with --output naming the file, which is -o")
            << QStringList{"fade", "x.bin", "--from", "1:1", "--to", "1:2", "--levels", "0,9", "--output", "y.bin"};
        QTest::newRow("onsets without a song") << QStringList{"onsets", "--sensitivity", "70"};
        QTest::newRow("levels without the song") << QStringList{"levels", "x.bin", "--output", "3", "-o", "y.bin"};
        QTest::newRow("levels with --output naming the file, which is -o")
            << QStringList{"levels", "x.bin", "song.wav", "--output", "y.bin"};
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

    // Every frame of the seconds asked for, empty ones too, and no other, so
    // that the CSV pastes in the editor as those seconds as it stands.
    void exportOfSeconds_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("csv, seconds 1 to 3") << QStringList{"--seconds", "1-3"} << 1 << 3;
        QTest::newRow("csv, an empty second") << QStringList{"--seconds", "2"} << 2 << 2;
        QTest::newRow("csv, the last two seconds") << QStringList{"--seconds", "1454-1455"} << 1454 << 1455;
        QTest::newRow("json, seconds 3 and 4") << QStringList{"--format", "json", "--seconds", "3-4"} << 3 << 4;
    }
    void exportOfSeconds() {
        QFETCH(QStringList, options);
        QFETCH(int, first);
        QFETCH(int, last);
        const Run run = Scenetool(QStringList{"export", Write("seconds.bin", fixture)} + options);
        QCOMPARE(run.status, 0);
        const bool json = options.contains("json");
        QList<int> frames;
        if (json) {
            for (const QJsonValue record : QJsonDocument::fromJson(run.out).object()["frames"].toArray())
                frames.append(record.toObject()["frame"].toInt());
        } else {
            for (const QByteArray &line : run.out.split('\n').mid(1, run.out.count('\n') - 1))
                frames.append(line.split(',').first().toInt());
        }
        QList<int> expected;
        for (int frame = FrameOf(first, 1); frame <= FrameOf(last, 30); ++frame)
            expected.append(frame);
        QCOMPARE(frames, expected);
        if (json)
            return;

        const auto block = scene::SecondsFromText(run.out.toStdString());
        QVERIFY(block);
        QCOMPARE(block->Span(), last - first + 1);
        QCOMPARE(int(block->seconds.size()), last - first + 1);
        for (const scene::SecondsBlock::Second &second : block->seconds)
            for (int slot = 1; slot <= 30; ++slot) {
                const scene::FrameRecord &got = second.frames[std::size_t(slot - 1)];
                const int offset = OffsetOf(FrameOf(first + second.offset, slot));
                // Only the outputs travel: a mark stays on the frame it is on.
                QCOMPARE(got.OutputBits, quint8(fixture[offset] & ~0x0C));
                QCOMPARE(got.Out3Level, quint8(fixture[offset + 1]));
                QCOMPARE(got.Out4Level, quint8(fixture[offset + 2]));
            }
    }

    void exportRefusesBadSeconds_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("second 0") << QStringList{"--seconds", "0-3"}
                                  << QByteArray("scenetool: --seconds 0-3 is outside 1 to 1455\n");
        QTest::newRow("backwards") << QStringList{"--seconds", "5-4"}
                                   << QByteArray("scenetool: --seconds 5-4 runs backwards, expected the earlier "
                                                 "second first, as in 4-5\n");
        QTest::newRow("with --all") << QStringList{"--seconds", "1-2", "--all"}
                                    << QByteArray("--all excludes --seconds\n");
    }
    void exportRefusesBadSeconds() {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, message);
        const Run run = Scenetool(QStringList{"export", Write("seconds.bin", fixture)} + options);
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY2(run.error.startsWith(message), run.error.constData());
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

    // What Paste takes makes a scene of those seconds, each at its own
    // second: the editor's Copy of several seconds (tabs, a second column),
    // and seconds as a spreadsheet saves them with semicolons. Only the
    // outputs travel, as they do in a paste; every other byte is zero.
    void importTakesTheSecondsAPasteTakes_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<int>>("seconds");
        const scene::FrameBuffer source = scene::fixtures::Patterned();
        const auto copied = [&](int first, int last) {
            return QByteArray::fromStdString(scene::SecondsAsText(source, first, last));
        };
        QTest::newRow("Copy of seconds 3 to 5") << copied(3, 5) << QList<int>{3, 4, 5};
        QTest::newRow("Copy of the last two seconds, lines ended by CRLF")
            << copied(1454, 1455).replace("\n", "\r\n") << QList<int>{1454, 1455};
        QTest::newRow("Copy of every second") << copied(1, 1455) << QList<int>();
        QTest::newRow("semicolons, seconds 9 and 7") << SemicolonSheet(source, {9, 7}) << QList<int>{7, 9};
    }
    void importTakesTheSecondsAPasteTakes() {
        QFETCH(QByteArray, text);
        QFETCH(QList<int>, seconds);
        if (seconds.isEmpty())
            for (int second = 1; second <= scene::LastSecond; ++second)
                seconds.append(second);
        const scene::FrameBuffer source = scene::fixtures::Patterned();
        scene::FrameBuffer expected;
        for (const int second : seconds)
            for (int slot = 1; slot <= 30; ++slot) {
                const int frame = scene::FrameOf(second, slot);
                expected.Frame(frame) = scene::fixtures::OutputsOver({}, source.Frame(frame));
            }
        const QString target = Write("pasted.bin", fixture);
        const Run run = Scenetool({"import", Write("pasted.txt", text), "-o", target});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.error.isEmpty(), run.error.constData());
        const QByteArray imported = Read(target);
        QVERIFY2(imported == FileOf(expected), FirstDifference(imported, FileOf(expected)).constData());
    }

    // The text export --seconds writes, read as Paste reads the clipboard
    // and pasted at the same seconds of another scene, gives those seconds'
    // outputs byte for byte and leaves that scene's end-of-scene bits and
    // every other second as they were; Copy of them then writes what Copy
    // of the exported seconds writes.
    void exportOfSecondsPastesExactly_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("the first second") << 1 << 1;
        QTest::newRow("seconds 7 to 9") << 7 << 9;
        QTest::newRow("the last two seconds") << 1454 << 1455;
        QTest::newRow("every second") << 1 << 1455;
    }
    void exportOfSecondsPastesExactly() {
        QFETCH(int, first);
        QFETCH(int, last);
        const scene::FrameBuffer source = scene::fixtures::Patterned();
        const Run run = Scenetool({"export", Write("patterned.bin", FileOf(source)), "--seconds",
                                   QString::number(first) + '-' + QString::number(last)});
        QCOMPARE(run.status, 0);
        const auto block = scene::SecondsFromText(run.out.toStdString());
        QVERIFY(block);
        QCOMPARE(block->Span(), last - first + 1);

        const scene::FrameBuffer before = scene::fixtures::Patterned(101);
        scene::FrameBuffer pasted = before;
        scene::PasteBlock(pasted, first, *block);
        scene::FrameBuffer expected = before;
        for (int frame = scene::FrameOf(first, 1); frame <= scene::FrameOf(last, 30); ++frame)
            expected.Frame(frame) = scene::fixtures::OutputsOver(before.Frame(frame), source.Frame(frame));
        QVERIFY2(pasted == expected, FirstDifference(FileOf(pasted), FileOf(expected)).constData());
        QCOMPARE(scene::SecondsAsText(pasted, first, last), scene::SecondsAsText(source, first, last));
    }

#ifndef _WIN32 // endless devices and a ceiling on memory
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
        const QString longestLabels = Write("longest.txt", "1.0\n" + QByteArray((32 << 20) - 4, '\n'));
        QTest::newRow("marks, label file of 32 MiB")
            << QStringList{"marks", longestLabels} << QString() << 0
            << QByteArray("1 timing mark, 0 outside the seconds of a scene, 1 frame marked\n");
        QTest::newRow("marks, endless standard input")
            << QStringList{"marks", "-"} << endless << 2
            << QByteArray("scenetool: <stdin> is larger than 32 MiB, too large for a label file\n");
        QTest::newRow("pulse, endless label file")
            << QStringList{"pulse", Write("pulsed.bin", fixture), "--marks", endless, "--outputs", "1", "-o", target}
            << QString() << 2 << QByteArray("scenetool: /dev/zero is larger than 32 MiB, too large for a label file\n");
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
            QCOMPARE(Read(target), Scene({{ OffsetOf(FrameOf(2, 30)), 0x20 }}));
    }
#endif

#ifndef _WIN32 // a ceiling on memory
    // JSON shaped so that parsing it into a tree would take many times its
    // size: import reads it record by record within four times its size,
    // and says what it said of it before. Each text is as long as import
    // takes, but for the sanitizer, whose checks make a parse of millions of
    // values take minutes and which bounds the memory by its own measure.
    void wideJsonImportsWithinFourTimesItsSize_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("message"); // after "FILE:"; none where the text is taken
        // The head, then as many units as fit, then the tail.
        const auto filled = [](const QByteArray &head, const std::function<QByteArray(int)> &unit,
                               const QByteArray &tail) {
#ifdef UNDER_ADDRESS_SANITIZER
            constexpr qsizetype longestText = 2 << 20;
#else
            constexpr qsizetype longestText = 32 << 20;
#endif
            QByteArray text = head;
            text.reserve(longestText);
            for (int i = 0;; ++i) {
                const QByteArray next = unit(i);
                if (text.size() + next.size() + tail.size() > longestText)
                    break;
                text += next;
            }
            return text + tail;
        };
        QTest::newRow("one record with millions of keys")
            << filled(
                   "{\"frames\": [{\"frame\": 30, ", [](int i) { return "\"k" + QByteArray::number(i) + "\": 0, "; },
                   "\"end\": 0}]}")
            << QByteArray("1:13: error: record 1: unknown key 'k0', expected frame, second, slot, out1 to out8, end or "
                          "stray_mark_bit");
        QTest::newRow("a value listing millions of numbers")
            << filled(
                   "{\"frames\": [{\"frame\": [", [](int) { return QByteArray("0, "); }, "0]}]}")
            << QByteArray("1:13: error: record 1: frame is '[0,0,0,0,0,0,0,0,0,0,0,0...', expected a whole number");
        QTest::newRow("millions of records")
            << filled(
                   "{\"frames\": [", [](int) { return QByteArray("{}, "); }, "{}]}")
            << QByteArray("1:13: error: no frame given, expected a frame number or a second and a slot");
        // Of a key given twice the last counts, so this text is taken.
        QTest::newRow("millions of numbers in a list of frames given again")
            << filled(
                   "{\"frames\": [", [](int) { return QByteArray("0, "); },
                   "0], \"frames\": [{\"second\": 2, \"slot\": 30, \"out6\": 1}]}")
            << QByteArray();
        // A single number or string, which the parser would keep whole (twice)
        // and quote whole, is refused before any parse: the message counts it
        // and quotes its start.
        const auto oneLongToken = [&](const char *name, const QByteArray &head, char filler, const QByteArray &tail,
                                      const QString &what, const QByteArray &start) {
            const QByteArray text = filled(
                head, [filler](int) { return QByteArray(4096, filler); }, tail);
            QTest::newRow(name) << text
                                << "1:23: error: " + what.arg(text.size() - head.size() - tail.size()).toUtf8() +
                                       ": '" + start + "...'";
        };
        oneLongToken("a number of millions of digits", "{\"frames\": [{\"frame\": ", '1', "}]}",
                     "a number of %1 characters, longer than any value of a scene", QByteArray(24, '1'));
        oneLongToken("a string of millions of bytes", "{\"frames\": [{\"frame\": \"", 'a', "\"}]}",
                     "a string of %1 bytes, longer than any key or value of a scene", '"' + QByteArray(23, 'a'));
    }
    void wideJsonImportsWithinFourTimesItsSize() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, message);
        const QString path = Write("wide.json", text);
        const QString target = folder.filePath("wide.bin");
        QFile::remove(target);
        const Run run = Scenetool({"import", path, "-o", target}, {},
                                  [&](QProcess &process) { WithinFourTimes(process, text.size()); });
        QVERIFY(run.out.isEmpty());
        if (message.isEmpty()) {
            QCOMPARE(run.error, QByteArray());
            QCOMPARE(run.status, 0);
            QCOMPARE(Read(target), Scene({{ OffsetOf(FrameOf(2, 30)), 0x20 }}));
        } else {
            QCOMPARE(run.error, path.toUtf8() + ":" + message + "\n");
            QCOMPARE(run.status, 2);
            QVERIFY(!QFile::exists(target));
        }
    }
#endif

#ifndef _WIN32 // file-size limits
    // Under a file-size limit smaller than what is written, the tool is not
    // killed: the write fails with the system's error, status 2, and the file
    // that was there, a scene or a text or picture of one, is left as it was.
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
            << "scenetool: cannot write " + kept.toUtf8() + ": file too large\n";
        QTest::newRow("copy onto the scene it read")
            << QStringList{"copy", kept, "--seconds", "3", "--to", "4", "-o", kept} << kept
            << "scenetool: cannot write " + kept.toUtf8() + ": file too large\n";
        QTest::newRow("pulse onto the scene it read")
            << QStringList{"pulse", kept, "--marks", Write("limited.txt", "1.0\n"), "--outputs", "1", "-o", kept}
            << kept << "scenetool: cannot write " + kept.toUtf8() + ": file too large\n";
        QTest::newRow("export of every frame") << QStringList{"export", scene, "--all", "-o", csv} << csv
                                               << "scenetool: cannot write " + csv.toUtf8() + ": file too large\n";
        QTest::newRow("render of every second") << QStringList{"render", scene, "-o", svg, "--to", "1455"} << svg
                                                << "scenetool: cannot write " + svg.toUtf8() + ": file too large\n";
    }
    void writesPastAFileSizeLimitFail() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, target);
        QFETCH(QByteArray, message);
        // A good file to keep: a scene, or what the same command writes without the limit.
        if (target.endsWith(".bin"))
            Write(QFileInfo(target).fileName(), fixture);
        else
            QCOMPARE(Scenetool(arguments).status, 0);
        const QByteArray before = Read(target);
        const Run run = Scenetool(arguments, {}, WithinEightKibibytesOfFile);
        QCOMPARE(run.status, 2);
        QCOMPARE(run.error, message);
        QVERIFY2(Read(target) == before, "the old file was changed");
        QCOMPARE(QDir(folder.path()).entryList(QDir::Hidden | QDir::Files).filter("saving").size(), 0);
    }
#endif

    // A file that cannot be read or written is named with the reason in a
    // few words, on one line, and the command ends with status 2 having
    // written nothing. FOLDER stands for the test's folder.
    void fileFailuresNameThePathAndTheReason_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("unprivileged");
        QTest::addColumn<QString>("message");
        const auto row = [](const char *name, const QStringList &arguments, bool unprivileged, const QString &message) {
            QTest::newRow(name) << arguments << unprivileged << message;
        };
#ifdef _WIN32
        const QString folderReason = "permission denied"; // the system refuses a folder as access denied
#else
        const QString folderReason = "is a folder";
#endif
        row("read, missing file", {"info", "FOLDER/none.bin"}, false, "cannot read FOLDER/none.bin: no such file");
        row("read, missing folder", {"export", "FOLDER/none/x.bin"}, false,
            "cannot read FOLDER/none/x.bin: no such folder");
        row("read, a file taken for a folder", {"import", "FOLDER/show.csv/x.csv", "-o", "FOLDER/new.bin"}, false,
            "cannot read FOLDER/show.csv/x.csv: no such folder");
        row("read, a folder given as the file", {"diff", "FOLDER/scene.bin", "FOLDER/sub"}, false,
            "cannot read FOLDER/sub: " + folderReason);
#ifndef _WIN32 // permission bits
        row("read, permission denied", {"render", "FOLDER/private.bin", "-o", "FOLDER/new.svg"}, true,
            "cannot read FOLDER/private.bin: permission denied");
#endif
        row("read a label file, missing", {"marks", "FOLDER/none.txt"}, false,
            "cannot read FOLDER/none.txt: no such file");
#ifndef _WIN32 // permission bits
        row("read a label file, permission denied",
            {"pulse", "FOLDER/scene.bin", "--marks", "FOLDER/private.bin", "--outputs", "1", "-o", "FOLDER/new.bin"},
            true, "cannot read FOLDER/private.bin: permission denied");
#endif
        row("write, missing folder", {"import", "FOLDER/show.csv", "-o", "FOLDER/none/x.bin"}, false,
            "cannot write FOLDER/none/x.bin: no such folder");
        row("write a text, missing folder", {"export", "FOLDER/scene.bin", "-o", "FOLDER/none/x.csv"}, false,
            "cannot write FOLDER/none/x.csv: no such folder");
        row("write, a folder given as the file",
            {"copy", "FOLDER/scene.bin", "--seconds", "1", "--to", "2", "-o", "FOLDER/sub"}, false,
            "cannot write FOLDER/sub: " + folderReason);
        row("write a picture, a folder given as the file", {"render", "FOLDER/scene.bin", "-o", "FOLDER/sub"}, false,
            "cannot write FOLDER/sub: " + folderReason);
        row("write a pulse, missing folder",
            {"pulse", "FOLDER/scene.bin", "--marks", "FOLDER/labels.txt", "--outputs", "1", "-o", "FOLDER/none/x.bin"},
            false, "cannot write FOLDER/none/x.bin: no such folder");
#ifndef _WIN32 // permission bits
        row("write, permission denied in the folder", {"import", "FOLDER/show.csv", "-o", "FOLDER/locked/new.bin"},
            true, "cannot write FOLDER/locked/new.bin: permission denied");
#endif
        row("write, permission denied on the file",
            {"clear", "FOLDER/scene.bin", "--seconds", "1", "-o", "FOLDER/readonly.bin"}, true,
            "cannot write FOLDER/readonly.bin: permission denied");
    }
    void fileFailuresNameThePathAndTheReason() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, unprivileged);
        QFETCH(QString, message);
#ifdef _WIN32
        Q_UNUSED(unprivileged);
        const Preparation preparation;
#else
        if (unprivileged && Scenetool({"--version"}, {}, AsUnprivilegedUser).status != 0)
            QSKIP("the tool cannot be run as an unprivileged user here");
        const Preparation preparation = unprivileged ? AsUnprivilegedUser : Preparation();
#endif
        // Reachable for the unprivileged user, who may write nowhere but in sub.
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                                 QFile::ExeOther);
        Write("scene.bin", fixture);
        Write("show.csv", "second,slot,out6\n2,30,1\n");
        Write("labels.txt", Labels);
        QDir(folder.path()).mkpath("sub");
        QDir(folder.path()).mkpath("locked");
        QFile::setPermissions(folder.filePath("locked"),
                              QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
        for (const char *name : {"private.bin", "readonly.bin"}) {
            QFile::remove(folder.filePath(name));
            Write(name, fixture);
        }
        QFile::setPermissions(folder.filePath("private.bin"), {});
        QFile::setPermissions(folder.filePath("readonly.bin"), QFile::ReadOwner | QFile::ReadOther);
        const QStringList before = QDir(folder.path()).entryList(QDir::Hidden | QDir::AllEntries);
        arguments.replaceInStrings("FOLDER", folder.path());

        const Run run = Scenetool(arguments, {}, preparation);
        QCOMPARE(QString::fromUtf8(run.error), "scenetool: " + message.replace("FOLDER", folder.path()) + "\n");
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Hidden | QDir::AllEntries), before);
        QVERIFY(QDir(folder.filePath("sub")).isEmpty());
        QVERIFY(QDir(folder.filePath("locked")).isEmpty());
        QCOMPARE(Read(folder.filePath("scene.bin")), fixture);
        QCOMPARE(Read(folder.filePath("readonly.bin")), fixture);
    }

#ifndef _WIN32 // leases
    // File servers hold leases on the files they serve. A command that reads
    // such a file tells the holder to let go, waits for it briefly as the
    // editor does, and else fails naming the file, instead of waiting for the
    // system to break the lease (45 seconds by default; the run is ended
    // after 20). LEASED stands for the leased file, FOLDER for the test's folder.
    void inputsUnderALeaseWaitBriefly_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("holderLetsGo");
        QTest::addColumn<int>("status");
        QTest::newRow("info") << QStringList{"info", "LEASED.bin"} << false << 2;
        QTest::newRow("export") << QStringList{"export", "LEASED.bin", "-o", "FOLDER/leased.csv"} << false << 2;
        QTest::newRow("import") << QStringList{"import", "LEASED.csv", "-o", "FOLDER/leased.bin"} << false << 2;
        QTest::newRow("diff, the second file") << QStringList{"diff", "FOLDER/scene.bin", "LEASED.bin"} << false << 2;
        QTest::newRow("render") << QStringList{"render", "LEASED.bin", "-o", "FOLDER/leased.svg"} << false << 2;
        QTest::newRow("copy onto the file it reads")
            << QStringList{"copy", "LEASED.bin", "--seconds", "1", "--to", "2", "-o", "LEASED.bin"} << false << 2;
        QTest::newRow("info, the holder lets go") << QStringList{"info", "LEASED.bin"} << true << 0;
    }
    void inputsUnderALeaseWaitBriefly() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, holderLetsGo);
        QFETCH(int, status);
        const bool text = arguments.contains("LEASED.csv");
        const QByteArray contents = text ? QByteArray("second,slot,out6\n2,30,1\n") : fixture;
        const QString leased = Write(text ? "leased-input.csv" : "leased-input.bin", contents);
        Write("scene.bin", fixture);
        for (const char *name : {"leased.csv", "leased.bin", "leased.svg"})
            QFile::remove(folder.filePath(name));
        arguments.replaceInStrings(QRegularExpression("^LEASED\\.(bin|csv)$"), leased);
        arguments.replaceInStrings("FOLDER", folder.path());

        QProcess holder;
        holder.start(qEnvironmentVariable("LEASE_HOLDER"),
                     holderLetsGo ? QStringList{leased, "--lets-go"} : QStringList{leased});
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine(), QByteArray("held\n"));
        const Run run = Scenetool(arguments);
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(10000));

        QCOMPARE(run.status, status);
        if (status == 2) {
            QCOMPARE(QString::fromUtf8(run.error), "scenetool: cannot read " + leased + ": held by another program\n");
            QVERIFY(run.out.isEmpty());
        }
        QCOMPARE(Read(leased), contents);
        for (const char *name : {"leased.csv", "leased.bin", "leased.svg"})
            QVERIFY(!QFile::exists(folder.filePath(name)));
    }
#endif

#ifndef _WIN32
    // A file that answers every read with "try again", as the kernel's log in
    // /proc does while it has nothing new (never read here: that would drain
    // the machine's log), is refused instead of waited for for ever. strace
    // makes every read of one scene file answer so.
    void aFileThatNeverGivesItsBytesIsRefused() {
        const QString strace = QStandardPaths::findExecutable("strace");
        if (strace.isEmpty())
            QSKIP("strace is not installed");
        const QString scene = Write("never.bin", fixture);
        QProcess process;
        // LeakSanitizer, where the tool is built with it, stops the tool's
        // threads through ptrace at the end, which strace holds already.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString sanitizer = environment.value("ASAN_OPTIONS");
        environment.insert("ASAN_OPTIONS", sanitizer.isEmpty() ? "detect_leaks=0" : sanitizer + ":detect_leaks=0");
        process.setProcessEnvironment(environment);
        process.start(strace, {"-qq", "-o", "/dev/null", "-P", scene, "-e", "inject=read:error=EAGAIN",
                               qEnvironmentVariable("SCENETOOL"), "info", scene});
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished();
            QFAIL("scenetool kept waiting for a file that never gives its bytes");
        }
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
                 "scenetool: cannot read " + scene + ": input/output error\n");
        QCOMPARE(process.exitCode(), 2);
    }
#endif

#ifndef _WIN32 // file names are UTF-16 there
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
#endif

#ifndef _WIN32 // a device that is always full
    // What a command printed must reach its reader: a full disk behind
    // standard output fails the command with status 2, also where the
    // command itself succeeded or found differences.
    void outputThatCannotBeWrittenFails_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("info") << QStringList{"info", "SCENE"};
        QTest::newRow("info --json") << QStringList{"info", "--json", "SCENE"};
        QTest::newRow("diff") << QStringList{"diff", "SCENE", "OTHER"};
        QTest::newRow("export") << QStringList{"export", "SCENE"};
        QTest::newRow("marks") << QStringList{"marks", "LABELS"};
        QTest::newRow("marks --json") << QStringList{"marks", "--json", "LABELS"};
    }
    void outputThatCannotBeWrittenFails() {
        QFETCH(QStringList, arguments);
        arguments.replaceInStrings("SCENE", Write("a.bin", Scene({{ OffsetOf(FrameOf(1, 1)), 0x01 }})));
        arguments.replaceInStrings("OTHER", Write("b.bin", Scene({})));
        arguments.replaceInStrings("LABELS", Write("labels.txt", Labels));
        const Run run = Scenetool(arguments, {}, [](QProcess &process) { process.setStandardOutputFile("/dev/full"); });
        QCOMPARE(run.status, 2);
        QCOMPARE(run.error, QByteArray("scenetool: cannot write to standard output\n"));
    }
#endif

    // Each edit three ways: from one file to another, onto the file it read,
    // and from standard input to standard output. The expected scenes list
    // every frame that holds anything; the filler bytes come out zero.
    void editsChangeTheScene_data() {
        QTest::addColumn<QStringList>("arguments"); // the command, then its options; the files are added
        QTest::addColumn<int>("route");
        QTest::addColumn<QByteArray>("expected");
        const auto add = [](const char *name, const QStringList &arguments, const QList<Frame> &frames) {
            const QByteArray scene = SceneOf(frames);
            QTest::addRow("%s, from file to file", name) << arguments << int(SeparateFiles) << scene;
            QTest::addRow("%s, onto the file read", name) << arguments << int(InPlace) << scene;
            QTest::addRow("%s, through pipes", name) << arguments << int(Pipes) << scene;
        };
        const Frame markOnlyAt2_05{FrameOf(2, 5), {0x0C, 0, 0}};
        const Frame strayBitOnlyAt3_10{FrameOf(3, 10), {0x04, 0, 0}};
        // What no edit of the first seconds moves or changes.
        const QList<Frame> lastAndOutside{Out2At1455_30, BeforeSecond1, AfterSecond1455};
        // The seconds written onto keep their marks and take none: 3:10 loses
        // its outputs but keeps its stray bit, 4:05 and 6:05 get output 6
        // without the mark of 2:05.
        add("copy two seconds twice onto later ones", {"copy", "--seconds", "1-2", "--to", "3", "--times", "2"},
            QList<Frame>{Out1At1_01,
                         Out3At1_02,
                         Out4At1_30,
                         MarkAt2_05,
                         strayBitOnlyAt3_10,
                         {FrameOf(3, 1), {0x01, 0, 0}},
                         {FrameOf(3, 2), {0, 50, 0}},
                         {FrameOf(3, 30), {0, 0, 7}},
                         {FrameOf(4, 5), {0x20, 0, 0}},
                         {FrameOf(5, 1), {0x01, 0, 0}},
                         {FrameOf(5, 2), {0, 50, 0}},
                         {FrameOf(5, 30), {0, 0, 7}},
                         {FrameOf(6, 5), {0x20, 0, 0}}} +
                lastAndOutside);
        // Second 3 gets second 2 as it was, not second 1 just copied onto it;
        // 2:05 loses output 6 but keeps its mark.
        add("copy onto an overlapping range", {"copy", "--seconds", "1-2", "--to", "2"},
            QList<Frame>{Out1At1_01,
                         Out3At1_02,
                         Out4At1_30,
                         {FrameOf(2, 1), {0x01, 0, 0}},
                         {FrameOf(2, 2), {0, 50, 0}},
                         {FrameOf(2, 30), {0, 0, 7}},
                         markOnlyAt2_05,
                         {FrameOf(3, 5), {0x20, 0, 0}},
                         strayBitOnlyAt3_10} +
                lastAndOutside);
        add("copy the last second onto the first, once by default", {"copy", "--seconds", "1455", "--to", "1"},
            QList<Frame>{{FrameOf(1, 30), {0x02, 0, 0}}, MarkAt2_05, StrayBitAt3_10} + lastAndOutside);
        add("clear two seconds, marks kept", {"clear", "--seconds", "2-3"},
            QList<Frame>{Out1At1_01, Out3At1_02, Out4At1_30, markOnlyAt2_05, strayBitOnlyAt3_10} + lastAndOutside);
        add("clear one second", {"clear", "--seconds", "1"}, QList<Frame>{MarkAt2_05, StrayBitAt3_10} + lastAndOutside);
        // Whole frames move, marks and stray bits with them; the last
        // seconds drop off the end, and empty ones fill it.
        add("insert two seconds", {"insert", "--at", "2", "--count", "2"},
            {Out1At1_01,
             Out3At1_02,
             Out4At1_30,
             {FrameOf(4, 5), {0x2C, 0, 0}},
             {FrameOf(5, 10), {0x84, 0, 9}},
             BeforeSecond1,
             AfterSecond1455});
        add("insert one second by default, at the last", {"insert", "--at", "1455"},
            {Out1At1_01, Out3At1_02, Out4At1_30, MarkAt2_05, StrayBitAt3_10, BeforeSecond1, AfterSecond1455});
        add("delete one second by default", {"delete", "--at", "1"},
            {{FrameOf(1, 5), {0x2C, 0, 0}},
             {FrameOf(2, 10), {0x84, 0, 9}},
             {FrameOf(1454, 30), {0x02, 0, 0}},
             BeforeSecond1,
             AfterSecond1455});
        add("delete two seconds", {"delete", "--at", "2", "--count", "2"},
            {Out1At1_01, Out3At1_02, Out4At1_30, {FrameOf(1453, 30), {0x02, 0, 0}}, BeforeSecond1, AfterSecond1455});
        add("fade up across two seconds",
            {"fade", "--output", "3", "--from", "1:29", "--to", "2:2", "--levels", "10,40"},
            QList<Frame>{Out1At1_01,
                         Out3At1_02,
                         {FrameOf(1, 29), {0, 10, 0}},
                         {FrameOf(1, 30), {0, 20, 7}},
                         {FrameOf(2, 1), {0, 30, 0}},
                         {FrameOf(2, 2), {0, 40, 0}},
                         MarkAt2_05,
                         StrayBitAt3_10} +
                lastAndOutside);
        // 31.75, 63.5 and 95.25 on the line: halves round up.
        add("fade down, its ends given backwards",
            {"fade", "--output", "4", "--from", "3:12", "--to", "3:8", "--levels", "0,127"},
            QList<Frame>{Out1At1_01,
                         Out3At1_02,
                         Out4At1_30,
                         MarkAt2_05,
                         {FrameOf(3, 8), {0, 0, 127}},
                         {FrameOf(3, 9), {0, 0, 95}},
                         {FrameOf(3, 10), {0x84, 0, 64}},
                         {FrameOf(3, 11), {0, 0, 32}}} +
                lastAndOutside);
    }
    void editsChangeTheScene() {
        QFETCH(QStringList, arguments);
        QFETCH(int, route);
        QFETCH(QByteArray, expected);
        const QByteArray input = EditInput();
        const QString source = Write("edit.bin", input);
        const QString target = route == InPlace ? source : folder.filePath("edited.bin");
        QFile::remove(folder.filePath("edited.bin"));
        arguments.insert(1, route == Pipes ? "-" : source);
        arguments << "-o" << (route == Pipes ? "-" : target);

        const Run run = Scenetool(arguments, route == Pipes ? input : QByteArray());
        QCOMPARE(run.error, QByteArray());
        QCOMPARE(run.status, 0);
        const QByteArray result = route == Pipes ? run.out : Read(target);
        QVERIFY2(result == expected, FirstDifference(result, expected).constData());
        if (route == SeparateFiles) {
            QVERIFY(run.out.isEmpty());
            QCOMPARE(Read(source), input);
        }
        QCOMPARE(QDir(folder.path()).entryList(QDir::Hidden | QDir::Files).filter("saving").size(), 0);
    }

    // An edit reads its scene as info does: a short file's missing frames
    // are empty, bytes past 131,072 are ignored, and an endless input ends
    // there too. What it writes is always a whole scene file.
    void editsReadShortAndLongInputs_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("standardInput"); // a file, or none
        QTest::addColumn<QByteArray>("expected");
        const QByteArray input = EditInput();
        // Frames 1 to 33: frame 5 and the first two frames of second 1.
        const QString shortFile = Write("short.bin", input.left(100));
        const QString longFile = Write("long.bin", input + QByteArray(1000, char(0xFF)));
        QTest::newRow("short file") << QStringList{"clear", shortFile, "--seconds", "2"} << QString()
                                    << SceneOf({BeforeSecond1, Out1At1_01, Out3At1_02});
        QTest::newRow("long file") << QStringList{"insert", longFile, "--at", "1455"} << QString()
                                   << SceneOf({Out1At1_01, Out3At1_02, Out4At1_30, MarkAt2_05, StrayBitAt3_10,
                                               BeforeSecond1, AfterSecond1455});
#ifndef _WIN32 // an endless device
        QTest::newRow("endless file") << QStringList{"insert", "/dev/zero", "--at", "1"} << QString() << SceneOf({});
        QTest::newRow("endless standard input")
            << QStringList{"delete", "-", "--at", "1"} << QString("/dev/zero") << SceneOf({});
#endif
    }
    void editsReadShortAndLongInputs() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, standardInput);
        QFETCH(QByteArray, expected);
        const QString target = folder.filePath("edited.bin");
        QFile::remove(target);
        const Run run = Scenetool(arguments + QStringList{"-o", target}, {}, [&](QProcess &process) {
#ifndef _WIN32
            WithinAGibibyte(process);
#endif
            if (!standardInput.isEmpty())
                process.setStandardInputFile(standardInput);
        });
        QCOMPARE(run.error, QByteArray());
        QCOMPARE(run.status, 0);
        const QByteArray result = Read(target);
        QVERIFY2(result == expected, FirstDifference(result, expected).constData());
    }

    // A bad argument is refused before any file is read, so the message is
    // the same whether the scene exists or not; nothing is written, neither
    // a new file nor over an old one nor to standard output.
    void editsRefuseBadArguments_data() {
        QTest::addColumn<QStringList>("arguments"); // the command, then its options; the files are added
        QTest::addColumn<QByteArray>("message");
        const auto row = [](const char *name, const QStringList &arguments, const char *message) {
            QTest::newRow(name) << arguments << "scenetool: " + QByteArray(message) + "\n";
        };
        const QStringList copy{"copy", "--to", "10"};
        row("copy from second 0", copy + QStringList{"--seconds", "0-3"}, "--seconds 0-3 is outside 1 to 1455");
        row("copy past the last second", copy + QStringList{"--seconds", "1450-1456"},
            "--seconds 1450-1456 is outside 1 to 1455");
        row("copy of a range backwards", copy + QStringList{"--seconds", "7-3"},
            "--seconds 7-3 runs backwards, expected the earlier second first, as in 3-7");
        row("copy of a range without its end", copy + QStringList{"--seconds", "3-"},
            "--seconds 3- is not a second or a range of seconds, expected S or S-E such as 4-7");
        row("copy of a range in words", copy + QStringList{"--seconds", "one-two"},
            "--seconds one-two is not a second or a range of seconds, expected S or S-E such as 4-7");
        row("copy of a range of three", copy + QStringList{"--seconds", "1-2-3"},
            "--seconds 1-2-3 is not a second or a range of seconds, expected S or S-E such as 4-7");
        row("copy of a negative second", copy + QStringList{"--seconds", "-3"}, "--seconds -3 is outside 1 to 1455");
        row("copy without seconds", copy + QStringList{"--seconds", ""},
            "--seconds  is not a second or a range of seconds, expected S or S-E such as 4-7");
        row("copy onto second 0", {"copy", "--seconds", "1", "--to", "0"}, "--to 0 is outside 1 to 1455");
        row("copy onto second 1456", {"copy", "--seconds", "1", "--to", "1456"}, "--to 1456 is outside 1 to 1455");
        row("copy onto no number", {"copy", "--seconds", "1", "--to", "2x"},
            "--to 2x is not a second, expected a number from 1 to 1455");
        row("copy running past the last second", {"copy", "--seconds", "1-3", "--to", "1451", "--times", "2"},
            "--to 1451 with 3 seconds copied 2 times runs past 1455, expected --to at most 1450");
        row("copy of one second onto the last twice", {"copy", "--seconds", "9", "--to", "1455", "--times", "2"},
            "--to 1455 with 1 second copied 2 times runs past 1455, expected --to at most 1454");
        row("copy too often to fit anywhere", {"copy", "--seconds", "1-3", "--to", "1", "--times", "99999999999"},
            "--to 1 with 3 seconds copied 99999999999 times runs past 1455, expected at most 1455 seconds in all");
        row("copy no times", {"copy", "--seconds", "1", "--to", "2", "--times", "0"},
            "--times 0 is below 1, expected a whole number of 1 or more");
        row("copy a negative number of times", {"copy", "--seconds", "1", "--to", "2", "--times", "-2"},
            "--times -2 is below 1, expected a whole number of 1 or more");
        row("copy a fraction of times", {"copy", "--seconds", "1", "--to", "2", "--times", "1.5"},
            "--times 1.5 is not a number, expected a whole number of 1 or more");
        row("clear second 1456", {"clear", "--seconds", "1456"}, "--seconds 1456 is outside 1 to 1455");
        row("clear second 0", {"clear", "--seconds", "0"}, "--seconds 0 is outside 1 to 1455");
        row("clear a range backwards", {"clear", "--seconds", "1455-1"},
            "--seconds 1455-1 runs backwards, expected the earlier second first, as in 1-1455");
        row("insert at second 0", {"insert", "--at", "0"}, "--at 0 is outside 1 to 1455");
        row("insert at second 1456", {"insert", "--at", "1456"}, "--at 1456 is outside 1 to 1455");
        row("insert at no number", {"insert", "--at", "first"},
            "--at first is not a second, expected a number from 1 to 1455");
        row("insert no seconds", {"insert", "--at", "5", "--count", "0"},
            "--count 0 is below 1, expected a whole number of 1 or more");
        row("insert running past the last second", {"insert", "--at", "1450", "--count", "7"},
            "--count 7 from second 1450 runs past 1455, expected at most 6");
        row("insert a count in words", {"insert", "--at", "5", "--count", "two"},
            "--count two is not a number, expected a whole number of 1 or more");
        row("delete at second 1456", {"delete", "--at", "1456"}, "--at 1456 is outside 1 to 1455");
        row("delete running past the last second", {"delete", "--at", "2", "--count", "1455"},
            "--count 1455 from second 2 runs past 1455, expected at most 1454");
        row("delete a negative count", {"delete", "--at", "2", "--count", "-1"},
            "--count -1 is below 1, expected a whole number of 1 or more");
        const QStringList fade{"fade", "--output", "3", "--from", "1:1", "--to", "2:30", "--levels", "0,127"};
        const auto changed = [&](const QString &option, const QString &value) {
            QStringList arguments = fade;
            arguments[arguments.indexOf(option) + 1] = value;
            return arguments;
        };
        row("fade of output 5, a switch", changed("--output", "5"),
            "--output 5 is not an output with a level, expected 3 or 4");
        row("fade of output 0", changed("--output", "0"), "--output 0 is not an output with a level, expected 3 or 4");
        row("fade of an output named as a file", changed("--output", "show.bin"),
            "--output show.bin is not an output with a level, expected 3 or 4");
        row("fade from slot 0", changed("--from", "1:0"), "--from 1:0 has a slot outside 1 to 30");
        row("fade to slot 31", changed("--to", "2:31"), "--to 2:31 has a slot outside 1 to 30");
        row("fade from second 0", changed("--from", "0:1"), "--from 0:1 has a second outside 1 to 1455");
        row("fade to second 1456", changed("--to", "1456:1"), "--to 1456:1 has a second outside 1 to 1455");
        row("fade from a second without its slot", changed("--from", "3"),
            "--from 3 is not a second and a slot, expected S:K such as 12:5");
        row("fade to a range", changed("--to", "3-5"),
            "--to 3-5 is not a second and a slot, expected S:K such as 12:5");
        row("fade to level 128", changed("--levels", "0,128"), "--levels 0,128 has a level outside 0 to 127");
        row("fade from level -1", changed("--levels", "-1,5"), "--levels -1,5 has a level outside 0 to 127");
        row("fade with one level", changed("--levels", "64"),
            "--levels 64 is not two levels, expected A,B such as 0,127");
        row("fade with three levels", changed("--levels", "1,2,3"),
            "--levels 1,2,3 is not two levels, expected A,B such as 0,127");
    }
    void editsRefuseBadArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        const QString scene = Write("kept.bin", fixture);
        const QString missing = folder.filePath("missing.bin");
        const QString created = folder.filePath("new.bin");
        QFile::remove(created);
        const auto with = [&](const QString &input, const QString &output) {
            QStringList complete = arguments;
            complete.insert(1, input);
            return complete << "-o" << output;
        };
        for (const QStringList &complete :
             {with(scene, created), with(missing, created), with(scene, scene), with("-", "-"), with(scene, "-")}) {
            const Run run = Scenetool(complete, fixture);
            QCOMPARE(run.error, message);
            QCOMPARE(run.status, 2);
            QVERIFY(run.out.isEmpty());
            QVERIFY(!QFile::exists(created));
            QCOMPARE(Read(scene), fixture);
        }
    }

    // Each mark in time order, marks on one frame in the file's order, from
    // a file and from standard input, as text and as JSON; --shift moves
    // marks into the seconds and out of them.
    void marksListsTheMarksInTimeOrder_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("as written") << QStringList{}
                                    << QByteArray("     0.5  frame    16  outside              Count-in\n"
                                                  "     1.0  frame    31  second    1 slot  2\n"
                                                  "2.500000  frame    76  second    2 slot 17  Verse 1\n"
                                                  "     2.5  frame    76  second    2 slot 17  Echo\n"
                                                  "  1455.9  frame 43678  second 1455 slot 29  Last one\n"
                                                  "5 timing marks, 1 outside the seconds of a scene, 3 frames marked\n")
                                    << QByteArray(R"({"marks": [
                {"time": "0.5", "frame": 16, "second": null, "slot": null, "label": "Count-in"},
                {"time": "1.0", "frame": 31, "second": 1, "slot": 2, "label": ""},
                {"time": "2.500000", "frame": 76, "second": 2, "slot": 17, "label": "Verse 1"},
                {"time": "2.5", "frame": 76, "second": 2, "slot": 17, "label": "Echo"},
                {"time": "1455.9", "frame": 43678, "second": 1455, "slot": 29, "label": "Last one"}],
                "counts": {"timing_marks": 5, "outside": 1, "frames_marked": 3}})");
        QTest::newRow("14 frames later: the count-in on second 1's first frame, the last mark past the seconds")
            << QStringList{"--shift", "14"}
            << QByteArray("     0.5  frame    30  second 1 slot  1  Count-in\n"
                          "     1.0  frame    45  second 1 slot 16\n"
                          "2.500000  frame    90  second 3 slot  1  Verse 1\n"
                          "     2.5  frame    90  second 3 slot  1  Echo\n"
                          "  1455.9  frame 43692  outside           Last one\n"
                          "5 timing marks, 1 outside the seconds of a scene, 3 frames marked\n")
            << QByteArray(R"({"marks": [
                {"time": "0.5", "frame": 30, "second": 1, "slot": 1, "label": "Count-in"},
                {"time": "1.0", "frame": 45, "second": 1, "slot": 16, "label": ""},
                {"time": "2.500000", "frame": 90, "second": 3, "slot": 1, "label": "Verse 1"},
                {"time": "2.5", "frame": 90, "second": 3, "slot": 1, "label": "Echo"},
                {"time": "1455.9", "frame": 43692, "second": null, "slot": null, "label": "Last one"}],
                "counts": {"timing_marks": 5, "outside": 1, "frames_marked": 3}})");
        QTest::newRow("15 frames earlier: the first two before second 1")
            << QStringList{"--shift", "-15"}
            << QByteArray("     0.5  frame     1  outside              Count-in\n"
                          "     1.0  frame    16  outside\n"
                          "2.500000  frame    61  second    2 slot  2  Verse 1\n"
                          "     2.5  frame    61  second    2 slot  2  Echo\n"
                          "  1455.9  frame 43663  second 1455 slot 14  Last one\n"
                          "5 timing marks, 2 outside the seconds of a scene, 2 frames marked\n")
            << QByteArray(R"({"marks": [
                {"time": "0.5", "frame": 1, "second": null, "slot": null, "label": "Count-in"},
                {"time": "1.0", "frame": 16, "second": null, "slot": null, "label": ""},
                {"time": "2.500000", "frame": 61, "second": 2, "slot": 2, "label": "Verse 1"},
                {"time": "2.5", "frame": 61, "second": 2, "slot": 2, "label": "Echo"},
                {"time": "1455.9", "frame": 43663, "second": 1455, "slot": 14, "label": "Last one"}],
                "counts": {"timing_marks": 5, "outside": 2, "frames_marked": 2}})");
        QTest::newRow("a whole scene earlier: every mark before second 1")
            << QStringList{"--shift=-43690"}
            << QByteArray("     0.5  frame -43674  outside  Count-in\n"
                          "     1.0  frame -43659  outside\n"
                          "2.500000  frame -43614  outside  Verse 1\n"
                          "     2.5  frame -43614  outside  Echo\n"
                          "  1455.9  frame    -12  outside  Last one\n"
                          "5 timing marks, 5 outside the seconds of a scene, 0 frames marked\n")
            << QByteArray(R"({"marks": [
                {"time": "0.5", "frame": -43674, "second": null, "slot": null, "label": "Count-in"},
                {"time": "1.0", "frame": -43659, "second": null, "slot": null, "label": ""},
                {"time": "2.500000", "frame": -43614, "second": null, "slot": null, "label": "Verse 1"},
                {"time": "2.5", "frame": -43614, "second": null, "slot": null, "label": "Echo"},
                {"time": "1455.9", "frame": -12, "second": null, "slot": null, "label": "Last one"}],
                "counts": {"timing_marks": 5, "outside": 5, "frames_marked": 0}})");
    }
    void marksListsTheMarksInTimeOrder() {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, json);
        const QString labels = Write("labels.txt", Labels);
        for (const bool fromStandardInput : {false, true}) {
            const QStringList arguments = QStringList{"marks", fromStandardInput ? "-" : labels} + options;
            const QByteArray input = fromStandardInput ? Labels : QByteArray();

            const Run asText = Scenetool(arguments, input);
            QCOMPARE(asText.error, QByteArray());
            QCOMPARE(asText.status, 0);
            QCOMPARE(asText.out, text);

            const Run asJson = Scenetool(arguments + QStringList{"--json"}, input);
            QCOMPARE(asJson.error, QByteArray());
            QCOMPARE(asJson.status, 0);
            QJsonParseError error{};
            const QJsonDocument got = QJsonDocument::fromJson(asJson.out, &error);
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
            // Both with their keys in one order.
            QCOMPARE(got.toJson(QJsonDocument::Compact), QJsonDocument::fromJson(json).toJson(QJsonDocument::Compact));
        }
    }

    // A pulse three ways, as the edits: file to file (the marks from
    // standard input), onto the file read, and from standard input to
    // standard output. The expected scenes name every pulse.
    void pulseChangesTheScene_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("route");
        QTest::addColumn<QByteArray>("expected");
        const auto add = [](const char *name, const QStringList &options, const QList<Pulse> &pulses) {
            const QByteArray scene = PulsedScene(pulses);
            QTest::addRow("%s, from file to file", name) << options << int(SeparateFiles) << scene;
            QTest::addRow("%s, onto the file read", name) << options << int(InPlace) << scene;
            QTest::addRow("%s, through pipes", name) << options << int(Pipes) << scene;
        };
        // Frame 31 twice counts once: frames 31, 61, 91 and 121 are taken.
        add("a chase of 1, 2 and 5 at every second marked frame", {"--outputs", "1,2,5", "--every", "2"},
            {{1, 31, 33}, {2, 61, 63}, {5, 91, 93}, {1, 121, 123}});
        // Frame 31 held level 50; the pulse from frame 43678 ends with second 1455.
        add("output 3 at a level, over the level there, at every marked frame", {"--outputs", "3", "--level", "90"},
            {{3, 31, 33, 90},
             {3, 46, 48, 90},
             {3, 61, 63, 90},
             {3, 64, 66, 90},
             {3, 91, 93, 90},
             {3, 100, 102, 90},
             {3, 121, 123, 90},
             {3, 43678, 43679, 90}});
        add("long pulses of output 8 cut at the end of --seconds",
            {"--outputs", "8", "--frames", "30", "--seconds", "1-2"}, {{8, 31, 89}});
        // Frame 16 moves onto 30; frame 46 onto 60, in second 2.
        add("marks moved into second 1, the only one pulsed", {"--outputs", "7", "--shift", "14", "--seconds", "1"},
            {{7, 30, 32}, {7, 45, 47}});
        add("outputs typed with spaces, at every third marked frame",
            {"--outputs", "6, 4", "--every", "3", "--frames", "1"}, {{6, 31, 31}, {4, 64, 64, 127}, {6, 121, 121}});
    }
    void pulseChangesTheScene() {
        QFETCH(QStringList, options);
        QFETCH(int, route);
        QFETCH(QByteArray, expected);
        const QByteArray input = EditInput();
        const QString source = Write("edit.bin", input);
        const QString labels = Write("pulse-labels.txt", PulseLabels);
        const QString target = route == InPlace ? source : folder.filePath("edited.bin");
        QFile::remove(folder.filePath("edited.bin"));
        const QStringList arguments =
            QStringList{"pulse", route == Pipes ? "-" : source, "--marks", route == SeparateFiles ? "-" : labels} +
            options + QStringList{"-o", route == Pipes ? "-" : target};

        const Run run = Scenetool(arguments, route == Pipes           ? input
                                             : route == SeparateFiles ? PulseLabels
                                                                      : QByteArray());
        QCOMPARE(run.error, QByteArray());
        QCOMPARE(run.status, 0);
        const QByteArray result = route == Pipes ? run.out : Read(target);
        QVERIFY2(result == expected, FirstDifference(result, expected).constData());
        if (route == SeparateFiles) {
            QVERIFY(run.out.isEmpty());
            QCOMPARE(Read(source), input);
        }
        QCOMPARE(Read(labels), PulseLabels);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Hidden | QDir::Files).filter("saving").size(), 0);
    }

    // As with the edits, a bad argument is refused before any file is read:
    // the same message whether the files exist or not, and nothing written.
    void timingCommandsRefuseBadArguments_data() {
        QTest::addColumn<QStringList>("arguments"); // the command, then its options; the files are added
        QTest::addColumn<QByteArray>("message");
        const auto row = [](const char *name, const QStringList &arguments, const char *message) {
            QTest::newRow(name) << arguments << "scenetool: " + QByteArray(message) + "\n";
        };
        const QStringList pulse{"pulse", "--outputs", "1,2,5"};
        const auto changed = [&](const QString &option, const QString &value) {
            QStringList arguments = pulse;
            if (const qsizetype at = arguments.indexOf(option); at >= 0)
                arguments[at + 1] = value;
            else
                arguments << option << value;
            return arguments;
        };
        const char *notOutputs = "is not a list of outputs 1 to 8, each once";
        for (const char *outputs : {"1,1", "9", "0", "", "1-3", "1,2,", "1;2", "12"})
            QTest::addRow("pulse --outputs '%s'", outputs)
                << changed("--outputs", outputs)
                << "scenetool: --outputs " + QByteArray(outputs) + " " + notOutputs + "\n";
        row("pulse of 0 frames", changed("--frames", "0"), "--frames 0 is outside 1 to 30");
        row("pulse of 31 frames", changed("--frames", "31"), "--frames 31 is outside 1 to 30");
        row("pulse of frames in words", changed("--frames", "three"),
            "--frames three is not a number, expected a whole number from 1 to 30");
        row("pulse at level 0", changed("--level", "0"), "--level 0 is outside 1 to 127");
        row("pulse at level 128", changed("--level", "128"), "--level 128 is outside 1 to 127");
        row("pulse at a fraction of a level", changed("--level", "12.5"),
            "--level 12.5 is not a number, expected a whole number from 1 to 127");
        row("pulse at every 0th mark", changed("--every", "0"), "--every 0 is outside 1 to 16");
        row("pulse at every 17th mark", changed("--every", "17"), "--every 17 is outside 1 to 16");
        row("pulse from second 0", changed("--seconds", "0-3"), "--seconds 0-3 is outside 1 to 1455");
        row("pulse in second 1456", changed("--seconds", "1456"), "--seconds 1456 is outside 1 to 1455");
        row("pulse in seconds backwards", changed("--seconds", "9-2"),
            "--seconds 9-2 runs backwards, expected the earlier second first, as in 2-9");
        row("pulse with marks shifted past a scene", changed("--shift", "43691"),
            "--shift 43691 is outside -43690 to 43690");
        row("pulse with marks shifted before a scene", changed("--shift", "-43691"),
            "--shift -43691 is outside -43690 to 43690");
        row("marks shifted past a scene", {"marks", "--shift", "43691"}, "--shift 43691 is outside -43690 to 43690");
        row("marks shifted by a fraction", {"marks", "--shift", "1.5"},
            "--shift 1.5 is not a number, expected a whole number from -43690 to 43690");
    }
    void timingCommandsRefuseBadArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        const QString scene = Write("kept.bin", fixture);
        const QString labels = Write("kept.txt", Labels);
        const QString missing = folder.filePath("missing.bin");
        const QString missingLabels = folder.filePath("missing.txt");
        const QString created = folder.filePath("new.bin");
        QFile::remove(created);
        // Pulse with a scene, a label file and a scene to write; marks with the label file alone.
        QList<QStringList> runs;
        if (arguments.first() == "pulse")
            for (const auto &[input, marks, output] :
                 {std::array{scene, labels, created}, std::array{missing, missingLabels, created},
                  std::array{scene, labels, scene}, std::array<QString, 3>{"-", labels, "-"},
                  std::array<QString, 3>{scene, "-", "-"}})
                runs << arguments + QStringList{input, "--marks", marks, "-o", output};
        else
            for (const QString &marks : {labels, missingLabels, QString("-")})
                runs << QStringList{arguments.first(), marks} + arguments.mid(1);
        for (const QStringList &complete : runs) {
            const Run run = Scenetool(complete, fixture);
            QCOMPARE(run.error, message);
            QCOMPARE(run.status, 2);
            QVERIFY(run.out.isEmpty());
            QVERIFY(!QFile::exists(created));
            QCOMPARE(Read(scene), fixture);
            QCOMPARE(Read(labels), Labels);
        }
    }

    // Standard input holds one of the two, the scene or the marks: asking
    // for both is refused before either is read.
    void pulseTakesOneInputFromStandardInput() {
        const QString scene = Write("kept.bin", fixture);
        const Run run = Scenetool({"pulse", "-", "--marks", "-", "--outputs", "1", "-o", scene}, PulseLabels);
        QCOMPARE(run.error, QByteArray("scenetool: only one of the scene and the label file can come from standard "
                                       "input\n"));
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(Read(scene), fixture);
    }

    // A label file that is none is named with its line, or as a whole when
    // the fault is the whole file's, whether marks lists it or pulse reads
    // it; pulse then writes nothing and leaves its scene as it was. FILE
    // stands for the file's name as given.
    void timingCommandsRefuseBadLabelFiles_data() {
        QTest::addColumn<QByteArray>("labels");
        QTest::addColumn<QString>("message");
        QTest::newRow("a word for a time")
            << QByteArray("1.0\t1.0\tIntro\nabc\n") << QString("FILE, line 2: not a timing mark: 'abc'");
        QTest::newRow("a word for an end, spaces between the fields")
            << QByteArray("1.0 1.0 Intro\n\n2.0 two Verse\n")
            << QString("FILE, line 3: not a timing mark: '2.0 two Verse'");
        QTest::newRow("an end before its start")
            << QByteArray("\\\t440.0\t880.0\n2.0\t1.5\tBack\n")
            << QString("FILE, line 2: the end is before the start: '2.0\t1.5\tBack'");
        QTest::newRow("UTF-16 with its byte order mark, little-endian")
            << QByteArray("\xFF\xFE"
                          "1\0.\0"
                          "0\0\n\0",
                          10)
            << QString("FILE is UTF-16 text; save it as UTF-8");
        QTest::newRow("UTF-16 with its byte order mark, big-endian")
            << QByteArray("\xFE\xFF\0"
                          "1\0.\0"
                          "0\0\n",
                          10)
            << QString("FILE is UTF-16 text; save it as UTF-8");
        QTest::newRow("a zero byte in a line, shown whole")
            << QByteArray("1.0\n2\0.0\tEnd\n", 14) << QString("FILE, line 2: not a timing mark: '2\\0.0\tEnd'");
        QTest::newRow("nothing") << QByteArray() << QString("no timing marks in FILE");
        QTest::newRow("frequencies and empty lines alone")
            << QByteArray("\\\t440.0\t880.0\n\n  \n") << QString("no timing marks in FILE");
        QTest::newRow("more than 100,000 marks")
            << QByteArray("1.0\n").repeated(100001) << QString("FILE holds more than 100,000 timing marks");
        QTest::newRow("a byte more than 32 MiB") << ("1.0\n" + QByteArray((32 << 20) - 3, '\n'))
                                                 << QString("FILE is larger than 32 MiB, too large for a label file");
    }
    void timingCommandsRefuseBadLabelFiles() {
        QFETCH(QByteArray, labels);
        QFETCH(QString, message);
        const QString file = Write("bad.txt", labels);
        const QString scene = Write("kept.bin", fixture);
        const QString created = folder.filePath("new.bin");
        QFile::remove(created);
        // The arguments, and the file standard input reads if any.
        const QList<std::pair<QStringList, QString>> runs{
            {{"marks", file}, {}},
            {{"marks", "-", "--json"}, file},
            {{"pulse", scene, "--marks", file, "--outputs", "1", "-o", scene}, {}},
            {{"pulse", scene, "--marks", "-", "--outputs", "1", "-o", created}, file},
            {{"pulse", "-", "--marks", file, "--outputs", "1", "-o", "-"}, scene}};
        for (const auto &[arguments, standardInput] : runs) {
            const Run run = Scenetool(arguments, {}, [&](QProcess &process) {
                if (!standardInput.isEmpty())
                    process.setStandardInputFile(standardInput);
            });
            QString expected = message;
            QCOMPARE(QString::fromUtf8(run.error),
                     "scenetool: " + expected.replace("FILE", standardInput == file ? "<stdin>" : file) + "\n");
            QCOMPARE(run.status, 2);
            QVERIFY(run.out.isEmpty());
            QVERIFY(!QFile::exists(created));
            QCOMPARE(Read(scene), fixture);
        }
    }

    // A pulse that finds no marked frame in its seconds still writes its
    // output, as a script's next step expects, but says why nothing changed.
    void pulseWithoutMarksInItsSecondsSaysSo_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("seconds between marks")
            << QStringList{"--seconds", "5-8"} << QByteArray("between seconds 5 and 8");
        QTest::newRow("one second") << QStringList{"--seconds", "5"} << QByteArray("in second 5");
        QTest::newRow("the default seconds, every mark shifted out of them")
            << QStringList{"--shift=-43690"} << QByteArray("between seconds 1 and 1455");
    }
    void pulseWithoutMarksInItsSecondsSaysSo() {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, message);
        const QString source = Write("edit.bin", EditInput());
        const QString labels = Write("pulse-labels.txt", PulseLabels);
        const QString target = folder.filePath("unchanged.bin");
        QFile::remove(target);
        const Run run = Scenetool(QStringList{"pulse", source, "--marks", labels, "--outputs", "1"} + options +
                                  QStringList{"-o", target});
        QCOMPARE(run.error, "scenetool: no timing marks " + message + "; the scene is unchanged\n");
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(Read(target), PulsedScene({}));
    }

    // Lines ended by a lone CR, as old Mac editors write them, are lines:
    // the same marks as with LF or CRLF.
    void marksReadsEveryKindOfLineEnd() {
        const Run expected = Scenetool({"marks", Write("labels.txt", Labels)});
        QCOMPARE(expected.status, 0);
        for (const char *end : {"\r", "\r\n"}) {
            const Run run = Scenetool({"marks", Write("ended.txt", QByteArray(Labels).replace("\n", end))});
            QCOMPARE(run.error, QByteArray());
            QCOMPARE(run.out, expected.out);
        }
    }

    // Each command's --help ends with an example, scenetool --help lists
    // them all, and every example runs as shown on files of those names.
    void helpShowsAnExampleOfEachCommand_data() {
        QTest::addColumn<QString>("command");
        for (const char *command : {"info", "export", "import", "diff", "render", "copy", "clear", "insert", "delete",
                                    "fade", "marks", "pulse", "beats", "onsets", "loudness", "levels"})
            QTest::newRow(command) << QString(command);
    }
    void helpShowsAnExampleOfEachCommand() {
        QFETCH(QString, command);
        const Run all = Scenetool({"--help"});
        QCOMPARE(all.status, 0);

        const Run own = Scenetool({command, "--help"});
        QCOMPARE(own.status, 0);
        const QRegularExpressionMatch shown =
            QRegularExpression("\nExample:\n  (scenetool " + command + " [^\n]*)\n$").match(QString::fromUtf8(own.out));
        QVERIFY2(shown.hasMatch(), own.out.constData());
        const QString example = shown.captured(1);
        QVERIFY2(all.out.contains("\n  " + example.toUtf8() + "\n"), qPrintable(example));

        Write("show.bin", fixture);
        Write("old.bin", fixture);
        Write("new.bin", fixture);
        Write("show.csv", "second,slot,out6\n2,30,1\n");
        Write("labels.txt", Labels);
        Write("song.wav", ClickTrack(4));
        QStringList arguments = example.split(' ').mid(1);
        for (QString &argument : arguments)
            if (QRegularExpression("^\\w+\\.(bin|csv|json|svg|txt|wav)$").match(argument).hasMatch())
                argument = folder.filePath(argument);
        const Run run = Scenetool(arguments);
        QVERIFY2(run.status == 0, run.error.constData());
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

    // Every frame from 1 to the song's last, with its second and slot, empty
    // (null in JSON) for frames before second 1; each frame's loudness
    // follows the level of the samples it holds.
    void loudnessListsEveryFrame_data() {
        QTest::addColumn<QByteArray>("song");
        QTest::addColumn<QList<int>>("loudness"); // of frames 1, 2, ...
        const auto frames = [](const QList<LoudnessRun> &runs) {
            QList<int> loudness;
            for (const auto &[first, last, level] : runs)
                loudness.resize(last, level);
            return loudness;
        };
        QTest::newRow("half of full scale for 2 s, the last frame half of one")
            << SineSong(1, 61, 0.5) << frames({{1, 61, 108}});
        QTest::newRow("silence until second 1 slot 2, then half of full scale")
            << SineSong(31, 61, 0.5) << frames({{1, 30, 0}, {31, 61, 108}});
        QTest::newRow("a quarter of full scale that ends before second 1")
            << SineSong(1, 28, 0.25) << frames({{1, 28, 95}});
        QTest::newRow("fainter than -60 dB") << SineSong(1, 45, 0.0005) << frames({{1, 45, 0}});
    }
    void loudnessListsEveryFrame() {
        QFETCH(QByteArray, song);
        QFETCH(QList<int>, loudness);
        const QString path = Write("song.wav", song);
        QByteArray csv = "frame,second,slot,loudness\n";
        QJsonArray frames;
        for (int frame = 1; frame <= loudness.size(); ++frame) {
            const bool inASecond = frame >= FrameOf(1, 1);
            const int second = frame / 30;
            const int slot = frame % 30 + 1;
            csv += QByteArray::number(frame) + ',' +
                   (inASecond ? QByteArray::number(second) + ',' + QByteArray::number(slot) : QByteArray(",")) + ',' +
                   QByteArray::number(loudness[frame - 1]) + '\n';
            frames.append(QJsonObject{{"frame", frame},
                                      {"second", inASecond ? QJsonValue(second) : QJsonValue()},
                                      {"slot", inASecond ? QJsonValue(slot) : QJsonValue()},
                                      {"loudness", loudness[frame - 1]}});
        }
        const Run text = Scenetool({"loudness", path});
        QCOMPARE(text.error, QByteArray());
        QCOMPARE(text.status, 0);
        QCOMPARE(text.out, csv);

        const Run json = Scenetool({"loudness", path, "--json"});
        QCOMPARE(json.error, QByteArray());
        QCOMPARE(json.status, 0);
        QJsonParseError error{};
        const QJsonDocument got = QJsonDocument::fromJson(json.out, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        const QJsonObject expected{{"file", path},
                                   {"last_frame", loudness.size()},
                                   {"last_second", std::max(1, int(loudness.size()) / 30)},
                                   {"cut", false},
                                   {"frames", frames}};
        QCOMPARE(got.toJson(QJsonDocument::Compact), QJsonDocument(expected).toJson(QJsonDocument::Compact));
    }

    // Each frame of the seconds takes lowest + round(loudness x (highest -
    // lowest) / 127), and lowest past the song's end, as Levels from Song
    // sets them; by default over seconds 1 to the song's last, from 0 to 127.
    // The song is silent until second 1 slot 2 and at loudness 108 from
    // there to its end at second 2 slot 2. The other level, the switches and
    // the seconds outside keep what they held.
    void levelsFollowTheLoudness_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("route");
        QTest::addColumn<int>("output");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<int>("highest");
        const auto add = [](const char *name, const QStringList &options, int output, int first, int last, int lowest,
                            int highest) {
            for (const auto &[route, how] :
                 {std::pair{SeparateFiles, "from file to file"}, std::pair{InPlace, "onto the file read"},
                  std::pair{Pipes, "through pipes"}})
                QTest::addRow("%s, %s", name, how)
                    << options << int(route) << output << first << last << lowest << highest;
        };
        add("the defaults", {"--output", "3"}, 3, 1, 2, 0, 127);
        add("output 4 from 10 to 60", {"--output", "4", "--lowest", "10", "--highest", "60"}, 4, 1, 2, 10, 60);
        add("the loudest frames darkest", {"--output", "3", "--lowest", "127", "--highest", "0"}, 3, 1, 2, 127, 0);
        add("seconds past the song's end at the lowest", {"--output", "4", "--seconds", "2-4", "--lowest", "5"}, 4, 2,
            4, 5, 127);
        add("one second at one level", {"--output", "3", "--seconds", "1", "--lowest", "40", "--highest", "40"}, 3, 1,
            1, 40, 40);
    }
    void levelsFollowTheLoudness() {
        QFETCH(QStringList, options);
        QFETCH(int, route);
        QFETCH(int, output);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, lowest);
        QFETCH(int, highest);
        constexpr int lastFrame = FrameOf(2, 2);
        QByteArray expected = SceneOf(EditedFrames);
        for (int frame = FrameOf(first, 1); frame <= FrameOf(last, 30); ++frame) {
            const int loudness = frame > FrameOf(1, 1) ? 108 : 0;
            expected[OffsetOf(frame) + output - 2] =
                char(frame > lastFrame ? lowest : lowest + std::lround(loudness * (highest - lowest) / 127.0));
        }
        const QByteArray input = EditInput();
        const QString source = Write("edit.bin", input);
        const QString song = Write("song.wav", SineSong(FrameOf(1, 2), lastFrame, 0.5));
        const QString target = route == InPlace ? source : folder.filePath("edited.bin");
        QFile::remove(folder.filePath("edited.bin"));
        const QStringList arguments = QStringList{"levels", route == Pipes ? "-" : source, song} + options +
                                      QStringList{"-o", route == Pipes ? "-" : target};

        const Run run = Scenetool(arguments, route == Pipes ? input : QByteArray());
        QCOMPARE(run.error, QByteArray());
        QCOMPARE(run.status, 0);
        const QByteArray result = route == Pipes ? run.out : Read(target);
        QVERIFY2(result == expected, FirstDifference(result, expected).constData());
        if (route == SeparateFiles) {
            QVERIFY(run.out.isEmpty());
            QCOMPARE(Read(source), input);
        }
        QCOMPARE(QDir(folder.path()).entryList(QDir::Hidden | QDir::Files).filter("saving").size(), 0);
    }

    // beats and onsets print the label file that Export Timing Marks writes
    // for the marks the editor takes from the same song, and -o writes the
    // same bytes. On a click track at 120 beats a minute every mark lies on
    // a click's frame or next to it.
    void marksOfASongAreTheEditorsMarks_data() {
        QTest::addColumn<QStringList>("arguments"); // the command, then its options; the song is added
        QTest::addColumn<int>("sensitivity");       // of onsets
        QTest::addColumn<int>("shortestGap");       // of onsets
        QTest::newRow("beats") << QStringList{"beats"} << 0 << 0;
        QTest::newRow("onsets at the defaults") << QStringList{"onsets"} << 50 << 3;
        QTest::newRow("onsets at the highest sensitivity, a frame apart")
            << QStringList{"onsets", "--sensitivity", "100", "--shortest-gap", "1"} << 100 << 1;
        QTest::newRow("onsets at the lowest sensitivity") << QStringList{"onsets", "--sensitivity=1"} << 1 << 3;
        QTest::newRow("onsets at least a second apart") << QStringList{"onsets", "--shortest-gap", "30"} << 50 << 30;
    }
    void marksOfASongAreTheEditorsMarks() {
        QFETCH(QStringList, arguments);
        QFETCH(int, sensitivity);
        QFETCH(int, shortestGap);
        const bool beats = arguments.first() == "beats";
        const QString path = Write("clicks.wav", ClickTrack(8));
        const music::Song song = music::ReadSong(path.toStdString());
        const QByteArray expected = QByteArray::fromStdString(
            scene::LabelFileText(beats ? music::MarksAt(song.Beats(), "Beat")
                                       : music::MarksAt(song.Onsets(sensitivity, shortestGap), "Onset")));
        arguments.insert(1, path);

        const Run run = Scenetool(arguments);
        QCOMPARE(run.error, QByteArray());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, expected);

        const QList<double> times = LabelTimes(run.out, beats ? "Beat" : "Onset");
        QVERIFY2(!times.isEmpty() && times.first() >= 0, run.out.constData());
        const QList<double> clicks = ClickTimes(8);
        for (const double time : times) {
            const double nearest = *std::min_element(clicks.begin(), clicks.end(), [&](double a, double b) {
                return std::abs(a - time) < std::abs(b - time);
            });
            QVERIFY2(std::abs(std::lround(30 * time) - std::lround(30 * nearest)) <= 1,
                     qPrintable(QString::number(time)));
        }
        for (qsizetype i = 1; i < times.size(); ++i)
            QVERIFY2(std::lround(30 * times[i]) - std::lround(30 * times[i - 1]) >= std::max(1, shortestGap),
                     qPrintable(QString::number(times[i])));

        const QString file = Write("marks.txt", "old marks\n");
        const Run written = Scenetool(arguments + QStringList{"-o", file});
        QCOMPARE(written.error, QByteArray());
        QCOMPARE(written.status, 0);
        QVERIFY(written.out.isEmpty());
        QCOMPARE(Read(file), expected);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Hidden | QDir::Files).filter("saving").size(), 0);
    }

    // What beats prints, piped on, is a label file for marks and for pulse:
    // one mark a beat on the beat's frame, each pulsed.
    void beatsPipeIntoMarksAndPulse() {
        const QString song = Write("clicks.wav", ClickTrack(8));
        const Run beats = Scenetool({"beats", song});
        QCOMPARE(beats.status, 0);
        const QList<double> times = LabelTimes(beats.out, "Beat");
        QVERIFY2(!times.isEmpty() && times.first() >= 0, beats.out.constData());

        const Run marks = Scenetool({"marks", "-", "--json"}, beats.out);
        QCOMPARE(marks.error, QByteArray());
        QCOMPARE(marks.status, 0);
        const QJsonArray listed = QJsonDocument::fromJson(marks.out).object()["marks"].toArray();
        QCOMPARE(listed.size(), times.size());
        QByteArray pulsed(SceneFileBytes, '\0');
        for (qsizetype i = 0; i < times.size(); ++i) {
            const int frame = int(std::lround(30 * times[i])) + 1;
            QCOMPARE(listed[i]["frame"].toInt(), frame);
            QCOMPARE(listed[i]["label"].toString(), "Beat " + QString::number(i + 1));
            pulsed[OffsetOf(frame)] = 0x01;
        }

        const QString scene = Write("empty.bin", QByteArray(SceneFileBytes, '\0'));
        const Run pulse =
            Scenetool({"pulse", scene, "--marks", "-", "--outputs", "1", "--frames", "1", "-o", "-"}, beats.out);
        QCOMPARE(pulse.error, QByteArray());
        QCOMPARE(pulse.status, 0);
        QVERIFY2(pulse.out == pulsed, FirstDifference(pulse.out, pulsed).constData());
    }

    // A song without beats or onsets, such as silence, gives an empty label
    // file: nothing on standard output, and an empty file for -o.
    void silenceHasNoMarks_data() {
        QTest::addColumn<QStringList>("arguments"); // the command, then its options; the song is added
        QTest::newRow("beats") << QStringList{"beats"};
        QTest::newRow("onsets at the defaults") << QStringList{"onsets"};
        QTest::newRow("onsets at the highest sensitivity, a frame apart")
            << QStringList{"onsets", "--sensitivity", "100", "--shortest-gap", "1"};
    }
    void silenceHasNoMarks() {
        QFETCH(QStringList, arguments);
        arguments.insert(1, Write("silence.wav", Wav(QList<double>(3 * SongRate, 0.0))));
        const Run run = Scenetool(arguments);
        QCOMPARE(run.error, QByteArray());
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.isEmpty());

        const QString file = Write("marks.txt", "old marks\n");
        const Run written = Scenetool(arguments + QStringList{"-o", file});
        QCOMPARE(written.error, QByteArray());
        QCOMPARE(written.status, 0);
        QCOMPARE(Read(file), QByteArray());
    }

    // A bad argument is refused before the song is read: the same message
    // whether the song exists or not, and nothing written.
    void musicCommandsRefuseBadArguments_data() {
        QTest::addColumn<QStringList>("arguments"); // the command, then its options; the files are added
        QTest::addColumn<QByteArray>("message");
        const auto row = [](const char *name, const QStringList &arguments, const char *message) {
            QTest::newRow(name) << arguments << "scenetool: " + QByteArray(message) + "\n";
        };
        row("onsets at sensitivity 0", {"onsets", "--sensitivity", "0"}, "--sensitivity 0 is outside 1 to 100");
        row("onsets at sensitivity 101", {"onsets", "--sensitivity", "101"}, "--sensitivity 101 is outside 1 to 100");
        row("onsets at a sensitivity in words", {"onsets", "--sensitivity", "high"},
            "--sensitivity high is not a number, expected a whole number from 1 to 100");
        row("onsets no frame apart", {"onsets", "--shortest-gap", "0"}, "--shortest-gap 0 is outside 1 to 30");
        row("onsets 31 frames apart", {"onsets", "--shortest-gap", "31"}, "--shortest-gap 31 is outside 1 to 30");
        row("onsets a fraction of a frame apart", {"onsets", "--shortest-gap", "2.5"},
            "--shortest-gap 2.5 is not a number, expected a whole number from 1 to 30");
        row("levels of output 5", {"levels", "--output", "5"},
            "--output 5 is not an output with a level, expected 3 or 4");
        row("levels from below 0", {"levels", "--output", "3", "--lowest", "-1"}, "--lowest -1 is outside 0 to 127");
        row("levels up to 128", {"levels", "--output", "3", "--highest", "128"}, "--highest 128 is outside 0 to 127");
        row("levels from second 0", {"levels", "--output", "4", "--seconds", "0-3"},
            "--seconds 0-3 is outside 1 to 1455");
        row("levels in seconds backwards", {"levels", "--output", "4", "--seconds", "3-2"},
            "--seconds 3-2 runs backwards, expected the earlier second first, as in 2-3");
        row("levels in seconds in words", {"levels", "--output", "4", "--seconds", "all"},
            "--seconds all is not a second or a range of seconds, expected S or S-E such as 4-7");
    }
    void musicCommandsRefuseBadArguments() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        const QString scene = Write("kept.bin", fixture);
        const QString created = folder.filePath("new.out");
        QFile::remove(created);
        for (const QString &song : {Write("song.wav", SineSong(1, 61, 0.5)), folder.filePath("missing.wav")}) {
            QStringList complete = arguments;
            complete.insert(1, song);
            if (arguments.first() == "levels")
                complete.insert(1, scene);
            const Run run = Scenetool(complete + QStringList{"-o", created});
            QCOMPARE(run.error, message);
            QCOMPARE(run.status, 2);
            QVERIFY(run.out.isEmpty());
            QVERIFY(!QFile::exists(created));
            QCOMPARE(Read(scene), fixture);
        }
    }

    // A song that cannot be read is named with the reason, whichever
    // command reads it, and nothing is written. FOLDER stands for the
    // test's folder.
    void musicCommandsRefuseSongsTheyCannotRead_data() {
        QTest::addColumn<QString>("song");
        QTest::addColumn<QString>("message");
        QTest::newRow("a missing file") << "FOLDER/none.wav"
                                        << "cannot read FOLDER/none.wav: no such file";
        QTest::newRow("a label file") << "FOLDER/labels.txt"
                                      << "cannot read FOLDER/labels.txt: not a song";
        QTest::newRow("a WAV file cut off in its header") << "FOLDER/cut.wav"
                                                          << "cannot read FOLDER/cut.wav: not a song";
        QTest::newRow("a folder") << "FOLDER/sub"
                                  << "cannot read FOLDER/sub: is a folder";
        QTest::newRow("standard input") << "-"
                                        << "a song cannot come from standard input; name its file";
    }
    void musicCommandsRefuseSongsTheyCannotRead() {
        QFETCH(QString, song);
        QFETCH(QString, message);
        song.replace("FOLDER", folder.path());
        message.replace("FOLDER", folder.path());
        Write("labels.txt", Labels);
        Write("cut.wav", WavHeader(1000).left(20));
        QDir(folder.path()).mkpath("sub");
        const QString scene = Write("kept.bin", fixture);
        const QString created = folder.filePath("new.out");
        QFile::remove(created);
        for (const QStringList &arguments :
             {QStringList{"beats", song}, QStringList{"onsets", song, "-o", created}, QStringList{"loudness", song},
              QStringList{"loudness", song, "--json"}, QStringList{"levels", scene, song, "--output", "3", "-o", scene},
              QStringList{"levels", "-", song, "--output", "4", "-o", created}}) {
            const Run run = Scenetool(arguments, fixture);
            QCOMPARE(QString::fromUtf8(run.error), "scenetool: " + message + "\n");
            QCOMPARE(run.status, 2);
            QVERIFY(run.out.isEmpty());
            QVERIFY(!QFile::exists(created));
            QCOMPARE(Read(scene), fixture);
        }
    }

    // A song longer than a scene is read up to frame 43,690: each command
    // does its work on that much, and says on standard error that the rest
    // was left out. The song is silence at a low rate, stored as a sparse
    // file, so that it costs little.
    void aSongLongerThanASceneIsCut() {
        constexpr int rate = 2000;
        constexpr qint64 sampleBytes = 2 * qint64(rate) * 1460;
        const QString song = folder.filePath("long.wav");
        {
            QFile file(song);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(WavHeader(sampleBytes, rate)) == 44);
            QVERIFY(file.resize(44 + sampleBytes));
        }
        const QByteArray warning =
            "scenetool: " + song.toUtf8() + " is longer than a scene; its frames after 43,690 were left out\n";

        const Run loudness = Scenetool({"loudness", song});
        QCOMPARE(loudness.error, warning);
        QCOMPARE(loudness.status, 0);
        QVERIFY(loudness.out.endsWith("\n43689,,,0\n43690,,,0\n"));

        const Run beats = Scenetool({"beats", song});
        QCOMPARE(beats.error, warning);
        QCOMPARE(beats.status, 0);
        QVERIFY(beats.out.isEmpty());

        // Every second of the scene is a second of the song: all at the lowest level.
        const QString scene = Write("levels.bin", fixture);
        const Run levels = Scenetool({"levels", scene, song, "--output", "3", "--lowest", "9", "-o", scene});
        QCOMPARE(levels.error, warning);
        QCOMPARE(levels.status, 0);
        QByteArray expected = fixture;
        expected[FrameBytes] = 0; // the filler, which every save writes as zero
        for (int frame = FrameOf(1, 1); frame <= FrameOf(1455, 30); ++frame)
            expected[OffsetOf(frame) + 1] = 9;
        const QByteArray result = Read(scene);
        QVERIFY2(result == expected, FirstDifference(result, expected).constData());
    }
};

QTEST_GUILESS_MAIN(ScenetoolTest)
#include "ScenetoolTest.moc"
