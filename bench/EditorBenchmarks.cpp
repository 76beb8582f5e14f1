// Measures the editor's hot paths against a physical floor measured in the
// same run (see PairedComparison.h).
#include "AccessibilitySwitch.h"
#include "MainUnit.h"
#include "PairedComparison.h"
#include "music/Song.h"
#include "scene/SceneFile.h"
#include "scene/SecondEdits.h"
#include "scene/SecondsText.h"
#include "ui/support/WindowLook.h"
#include "ui/view/OverviewStrip.h"
#include "ui/view/RulerPanel.h"
#include "ui/view/SpotPanel.h"
#include "ui/widgets/BevelPanel.h"
#include "ui/widgets/ScrollBox.h"

#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace paired;

TMainForm *form = nullptr;
fs::path folder;

// Two seconds that differ in every spot, so each step changes the whole grid.
void FillAlternatingSeconds(scene::FrameBuffer &buffer) {
    for (int slot = 1; slot <= scene::SlotsPerSecond; ++slot) {
        buffer.Frame(scene::FrameOf(1, slot)) = {0xF3, 0, 90};
        buffer.Frame(scene::FrameOf(2, slot)) = {0x00, 127, 0};
    }
}

void StepToOtherSecond() {
    form->PopulateBuffer();
    form->CurrentSecond = form->SelectionAnchor = form->CurrentSecond == 1 ? 2 : 1;
    form->PopulateFrames();
}

void Repaint() { form->repaint(); }

void StepAndRepaint() {
    StepToOtherSecond();
    form->repaint();
}

// The floor of every edit: the ruler and the eight rows painted once.
// One repaint of the whole region, as the event loop paints it: each
// panel's repaint() would also paint what is waiting to be painted, so an
// edit that changed the rows would have them painted twice. For the same
// reason the overview's share of an edit falls on the measured side.
void GridRepaint() {
    QRegion grid(form->TimePanel->geometry());
    for (auto *row : form->OutPanel)
        grid += row->geometry();
    form->ScrollBox1->Contents()->repaint(grid);
}

SpotPanel *ClickedSpot() { return qobject_cast<SpotPanel *>(form->FindComponent(QStringLiteral("Out6TimeSpot9"))); }

// A click on a switch spot, recorded as a step of the history.
void ClickWithHistory() {
    form->SpotClick(ClickedSpot());
    GridRepaint();
}

// The same click as the spot alone knows it: its colour toggled.
void ClickWithoutHistory() {
    SpotPanel *spot = ClickedSpot();
    spot->SetColor(spot->Color() == look::Blue ? look::White : look::Blue);
    GridRepaint();
}

// A scene with every byte in use, so that New changes all of it.
const scene::FrameBuffer &FullScene() {
    static const scene::FrameBuffer full = [] {
        scene::FrameBuffer buffer;
        std::uint8_t value = 1;
        for (auto &byte : buffer.Bytes())
            byte = value = static_cast<std::uint8_t>(value * 5 + 3) | 1;
        return buffer;
    }();
    return full;
}

// The same, in use only up to second 700: its overview spans half as many
// seconds, so showing the two in turn rescales the overview every time.
const scene::FrameBuffer &ShorterFullScene() {
    static const scene::FrameBuffer shorter = [] {
        scene::FrameBuffer buffer = FullScene();
        std::fill(buffer.Bytes().begin() + std::ptrdiff_t(scene::OffsetOfSecond(701)), buffer.Bytes().end(), 0);
        return buffer;
    }();
    return shorter;
}

// Every column of the overview summarised and drawn again, and painted.
void OverviewDrawnWhole() {
    static bool shorter = false;
    shorter = !shorter;
    form->OverviewPanel->Show(shorter ? ShorterFullScene() : FullScene(), form->CurrentSecond, form->Selection());
    form->OverviewPanel->repaint();
}

// What a spot click asks of the overview in a show of four minutes: the
// visible second's new frames, one switch toggled, and the paint of the
// column that changed.
void OverviewAfterClick() {
    [[maybe_unused]] static const bool shown = [] {
        form->Buffer.Clear();
        FillAlternatingSeconds(form->Buffer);
        form->Buffer.MarkEndOfScene(200, 1);
        form->CurrentSecond = form->SelectionAnchor = 3;
        form->PopulateFrames();
        QCoreApplication::sendPostedEvents(form, QEvent::UpdateRequest);
        return true;
    }();
    static bool on = false;
    on = !on;
    std::array<scene::FrameRecord, scene::SlotsPerSecond> frames;
    std::copy_n(&form->Buffer.Frame(scene::FrameOf(form->CurrentSecond, 1)), frames.size(), frames.begin());
    scene::SetSwitch(frames[8], 6, on);
    form->OverviewPanel->SecondEdited(form->CurrentSecond, frames);
    QCoreApplication::sendPostedEvents(form, QEvent::UpdateRequest);
}

// As in a long session: a history at its byte bound, full of steps of the
// kind measured, so that each new step takes the memory of the oldest, one of
// its own size. Until then each step's memory is new to the process, and
// every 4 KiB of it costs a page fault; and a step that drops a larger one of
// another kind leaves room for the next to grow the history instead. The
// count of steps follows from stepBytes, about what each holds, so that it
// is the same in every run: a row whose steps alternate then leaves the
// window in the same state for its floor.
void FillHistoryWith(void (*step)(), std::size_t stepBytes) {
    for (std::size_t held = 0; held < scene::SceneHistory::DefaultMaxBytes + 8 * stepBytes; held += stepBytes)
        step();
}

void NewWithHistory() {
    form->Buffer = FullScene();
    form->N2Click();
    GridRepaint();
}

void NewWithHistoryAtItsBound() {
    static const bool filled = (FillHistoryWith(NewWithHistory, scene::BufferBytes), true);
    benchmark::DoNotOptimize(filled);
    NewWithHistory();
}

// What New does to the window when nothing is recorded.
void NewWithoutHistory() {
    form->Buffer = FullScene();
    form->Buffer.Clear();
    form->CurrentSecond = form->SelectionAnchor = 1;
    form->PopulateFrames();
    GridRepaint();
}

// Undoes and redoes a New on a full scene in turn, the largest step there is.
void UndoOrRedoNew() {
    if (form->History.CanRedo())
        form->Redo1Click();
    else
        form->Undo1Click();
    GridRepaint();
}

// The floor of the heaviest Edit commands: every byte of the scene moved
// once, and the grid painted once.
void MemmoveAndGridRepaint() {
    static std::vector<std::uint8_t> bytes(scene::BufferBytes + 90, 1);
    std::memmove(bytes.data() + 90, bytes.data(), scene::BufferBytes);
    benchmark::DoNotOptimize(bytes.data());
    GridRepaint();
}

// Insert and Delete at second 1 in turn, so that each moves a full scene.
void InsertOrDelete() {
    static bool insert = false;
    insert = !insert;
    form->CurrentSecond = form->SelectionAnchor = 1;
    if (insert)
        form->InsertSecond1Click();
    else
        form->DeleteSecond1Click();
    GridRepaint();
}

// A full scene, and a history at its byte bound (see FillHistoryWith).
void FillSceneAndHistory() {
    form->Buffer = FullScene();
    form->CurrentSecond = form->SelectionAnchor = 1;
    form->PopulateFrames();
    FillHistoryWith(InsertOrDelete, 2 * scene::BufferBytes);
}

void InsertOrDeleteFirstSecond() {
    static const bool filled = (FillSceneAndHistory(), true);
    benchmark::DoNotOptimize(filled);
    InsertOrDelete();
}

// Paste Repeatedly from second 1 through the last, of two seconds in turn,
// so that each changes every second.
void PasteThroughTheLastSecond() {
    static bool first = true;
    static const scene::SecondsBlock seconds[2] = {{{{0, scene::FramesOfSecond(FullScene(), 1)}}},
                                                   {{{0, scene::FramesOfSecond(FullScene(), 2)}}}};
    const scene::SecondsBlock &pasted = seconds[first ? 0 : 1];
    first = !first;
    form->CurrentSecond = form->SelectionAnchor = 1;
    form->ShowChange(form->Session.PasteRepeatedly(pasted, scene::LastSecond));
    GridRepaint();
}

// A fade of output 3 over every second, up and down in turn.
void FadeAcrossAllSeconds() {
    static bool up = true;
    const scene::FadeEnd dark{1, 1, 0};
    const scene::FadeEnd bright{scene::LastSecond, scene::SlotsPerSecond, scene::HighestFadeLevel};
    form->ShowChange(form->Session.Fade(3, up ? dark : bright, up ? bright : dark));
    up = !up;
    GridRepaint();
}

// Delete of seconds 1 to 1000 of a full scene: the later seconds move back
// and the last thousand are emptied. The full scene is put back first, a
// copy of 131 KB that the floor does not have.
void DeleteAThousandSeconds() {
    form->Buffer = FullScene();
    form->SelectionAnchor = 1000;
    form->CurrentSecond = 1;
    form->DeleteSecond1Click();
    GridRepaint();
}

// Seconds 1000 and 1001 differ in every spot, and a second window shows them
// with seconds 1 to 1000 or 1001 selected: the same steps with and without
// a long selection, each window keeping its own state between them.
void FillSecondsAroundAThousand(TMainForm &window) {
    window.Buffer.Clear();
    for (int slot = 1; slot <= scene::SlotsPerSecond; ++slot) {
        window.Buffer.Frame(scene::FrameOf(1000, slot)) = {0xF3, 0, 90};
        window.Buffer.Frame(scene::FrameOf(1001, slot)) = {0x00, 127, 0};
    }
}

TMainForm *stretchingForm = nullptr;

void PageDownOrUpAndRepaint() {
    [[maybe_unused]] static const bool filled = [] {
        FillSecondsAroundAThousand(*form);
        form->CurrentSecond = form->SelectionAnchor = 1000;
        form->PopulateFrames();
        return true;
    }();
    if (form->CurrentSecond == 1000)
        form->NextButtonClick();
    else
        form->PrevButtonClick();
    form->repaint();
}

void ShiftPageDownOrUpAndRepaint() {
    [[maybe_unused]] static const bool filled = [] {
        FillSecondsAroundAThousand(*stretchingForm);
        stretchingForm->SelectionAnchor = 1;
        stretchingForm->CurrentSecond = 1000;
        stretchingForm->PopulateFrames();
        return true;
    }();
    const int current = stretchingForm->CurrentSecond;
    stretchingForm->StretchSelectionTo(current == 1000 ? 1001 : 1000);
    stretchingForm->repaint();
}

// Ten thousand marks spread over every second of the scene, with those of
// seconds 1 and 2 on other slots, so that a step between them moves bars.
void UseTenThousandMarks() {
    [[maybe_unused]] static const bool used = [] {
        std::vector<scene::TimingMark> marks;
        const int first = scene::FrameOf(3, 1);
        const int span = scene::LastFrameInASecond - first;
        for (int mark = 0; mark < 9'984; ++mark)
            marks.push_back({"0", first + std::int64_t(mark) * span / 9'984, "Beat"});
        for (int slot = 1; slot <= scene::SlotsPerSecond; slot += 4) {
            marks.push_back({"0", scene::FrameOf(1, slot), "Verse"});
            marks.push_back({"0", scene::FrameOf(2, slot + 2), ""});
        }
        form->UseTimingMarks(std::move(marks));
        return true;
    }();
}

// A pulse of output 3 at every mark of a full scene, at two levels in turn so
// that each changes thirty thousand frames.
void PulseAtTenThousandMarks() {
    UseTenThousandMarks();
    static bool bright = false;
    bright = !bright;
    scene::PulseSettings settings;
    settings.outputs = {3};
    settings.level = bright ? 127 : 50;
    form->CurrentSecond = form->SelectionAnchor = 1;
    form->ShowChange(*form->Session.Pulse(settings));
    GridRepaint();
}

// Its 30,000 runs of one byte a side, each with its gap and header.
constexpr std::size_t PulseStepBytes = 30'000 * 4;

void PulseWithHistoryAtItsBound() {
    static const bool filled = (FillHistoryWith(PulseAtTenThousandMarks, PulseStepBytes), true);
    benchmark::DoNotOptimize(filled);
    PulseAtTenThousandMarks();
}

void StepWithMarksAndRepaint() {
    UseTenThousandMarks();
    StepAndRepaint();
}

void OverviewWithMarksDrawnWhole() {
    UseTenThousandMarks();
    OverviewDrawnWhole();
}

// A song whose loudness changes from frame to frame, seconds 1 and 2 each
// their own way, so that each step between them changes every cell of the
// Music row; a mono 16-bit WAV file.
std::vector<std::uint8_t> ChangingSong(std::uint32_t rate, std::uint32_t seconds) {
    const std::uint32_t samples = seconds * rate;
    std::vector<std::uint8_t> wav;
    const auto add = [&wav](std::uint32_t value, int bytes) {
        for (int byte = 0; byte < bytes; ++byte)
            wav.push_back(std::uint8_t(value >> (8 * byte)));
    };
    for (const char c : std::string("RIFF"))
        wav.push_back(std::uint8_t(c));
    add(36 + samples * 2, 4);
    for (const char c : std::string("WAVEfmt "))
        wav.push_back(std::uint8_t(c));
    add(16, 4);
    add(1, 2);
    add(1, 2);
    add(rate, 4);
    add(rate * 2, 4);
    add(2, 2);
    add(16, 2);
    for (const char c : std::string("data"))
        wav.push_back(std::uint8_t(c));
    add(samples * 2, 4);
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double t = double(i) / rate;
        const double amplitude = 0.1 + 0.8 * double(int(t * 30) % 7) / 6;
        add(std::uint16_t(std::int16_t(std::lround(amplitude * std::sin(2 * M_PI * 440 * t) * 32767))), 2);
    }
    return wav;
}

void StepWithASongAndRepaint() {
    [[maybe_unused]] static const bool opened = [] {
        const std::vector<std::uint8_t> wav = ChangingSong(8000, 3);
        form->ShowChange(form->Music.Open(music::ReadSongBytes(wav.data(), wav.size(), "changing.wav")));
        return true;
    }();
    StepAndRepaint();
}

// Levels from Song on output 3 over every second, of a song as long as the
// scene, rising and falling with its loudness in turn, so that each changes
// every frame. The song's rate is low, since only its loudness matters, so
// that reading it takes a moment.
void LevelsFromSongOverEverySecond() {
    [[maybe_unused]] static const bool opened = [] {
        const std::vector<std::uint8_t> wav = ChangingSong(1000, scene::LastSecond + 1);
        form->ShowChange(form->Music.Open(music::ReadSongBytes(wav.data(), wav.size(), "long.wav")));
        return true;
    }();
    static bool rising = false;
    rising = !rising;
    form->CurrentSecond = form->SelectionAnchor = 1;
    form->ShowChange(form->Music.LevelsFromSong(3, {1, scene::LastSecond}, rising ? 0 : 127, rising ? 127 : 0));
    GridRepaint();
}

// Its step holds 174,768 bytes, as the history counts them: four for each
// frame whose level it changes.
constexpr std::size_t LevelsStepBytes = 43'650 * 4;

void LevelsFromSongWithHistoryAtItsBound() {
    static const bool filled = (FillHistoryWith(LevelsFromSongOverEverySecond, LevelsStepBytes), true);
    benchmark::DoNotOptimize(filled);
    LevelsFromSongOverEverySecond();
}

// A key as the window receives it: sent to the focused widget, whose
// filter in the window handles it, and what it left to paint painted as the
// event loop paints it.
void KeyToTheFocusedWidget(int key, const QString &text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(QApplication::focusWidget(), &press);
    QCoreApplication::sendPostedEvents(form, QEvent::UpdateRequest);
}

// Stands in for a screen reader: of every object it hears about it asks
// what a reader asks, its name and its state.
void HearAsAReader(QAccessibleEvent *event) {
    if (QAccessibleInterface *heard = event->accessibleInterface()) {
        const QString name = heard->text(QAccessible::Name);
        const QAccessible::State state = heard->state();
        benchmark::DoNotOptimize(name.size());
        benchmark::DoNotOptimize(state);
    }
}

void ListenAsAReader(bool listening) {
    QAccessible::installUpdateHandler(listening ? HearAsAReader : nullptr);
    if (!SetAccessibilityActive(listening))
        std::abort(); // the figures would not be what they are named
}

// The grid has the focus in the active window, on the clicked spot of the
// comparisons above, a switch away from the edges, where Right and Left
// move between two spots.
void FocusTheGrid() {
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form))
        std::abort();
    QTest::keyClick(form->windowHandle(), Qt::Key_F6);
    QTest::keyClick(form->windowHandle(), Qt::Key_Home);
    for (int row = scene::OutputCount; row > 1; --row)
        QTest::keyClick(form->windowHandle(), Qt::Key_Up);
    for (const auto &[key, presses] : {std::pair{Qt::Key_Down, 5}, std::pair{Qt::Key_Right, 8}})
        for (int press = 0; press < presses; ++press)
            QTest::keyClick(form->windowHandle(), key);
    if (QApplication::focusWidget() != ClickedSpot())
        std::abort();
    QCoreApplication::sendPostedEvents(form, QEvent::UpdateRequest);
}

// Right and Left in turn, with a reader listening: the key's handling, the
// focus events (the rings' repaint requests, and the reader hearing of the
// spot and asking about it) and the paint of the two spots.
void ArrowInTheGridWithAReader() {
    [[maybe_unused]] static const bool focused = [] {
        ListenAsAReader(true);
        FocusTheGrid();
        return true;
    }();
    static bool right = false;
    right = !right;
    QWidget *before = QApplication::focusWidget();
    KeyToTheFocusedWidget(right ? Qt::Key_Right : Qt::Key_Left);
    if (QApplication::focusWidget() == before)
        std::abort(); // the key moved nothing
}

// Space on the current spot, a switch: the click it stands for, recorded
// as a step, and the paint of the spot and of the overview's column; with a
// reader, also its hearing of the spot's new name and state.
void SpaceOnASwitchSpotWithAReader() { KeyToTheFocusedWidget(Qt::Key_Space, QStringLiteral(" ")); }

void SpaceOnASwitchSpot() {
    [[maybe_unused]] static const bool alone = (ListenAsAReader(false), true);
    KeyToTheFocusedWidget(Qt::Key_Space, QStringLiteral(" "));
}

std::string InFolder(const char *name) { return (folder / name).string(); }

void SyncedPlainWrite() {
    static const std::vector<std::uint8_t> image(scene::SceneFileBytes, 0x5A);
    const std::string path = InFolder("plain.bin");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, image.data(), image.size()) != ssize_t(image.size()) || ::fsync(fd) != 0 ||
        ::close(fd) != 0)
        std::abort();
}

// The least a durable replace of the file costs on this disk: a new file
// written and flushed, renamed over the target, and the folder flushed so
// that the new name survives a power cut.
void DurableReplace() {
    static const std::vector<std::uint8_t> image(scene::SceneFileBytes, 0x5A);
    const std::string scratch = InFolder("replace.tmp");
    const std::string target = InFolder("replaced.bin");
    const int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, image.data(), image.size()) != ssize_t(image.size()) || ::fsync(fd) != 0 ||
        ::close(fd) != 0 || ::rename(scratch.c_str(), target.c_str()) != 0)
        std::abort();
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0 || ::fsync(directory) != 0 || ::close(directory) != 0)
        std::abort();
}

void SaveScene() { scene::WriteSceneFile(InFolder("scene.bin"), form->Buffer); }

void PlainRead() {
    static std::vector<std::uint8_t> into(scene::SceneFileBytes);
    const std::string path = InFolder("scene.bin");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::read(fd, into.data(), into.size()) != ssize_t(into.size()) || ::close(fd) != 0)
        std::abort();
    benchmark::DoNotOptimize(into.data());
}

void LoadScene() { scene::ReadSceneFile(InFolder("scene.bin"), form->Buffer); }

double ProcessCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Copy of every second of a full scene, to a clipboard of the benchmark's
// own: the visible second stored, the seconds as text, the text as Qt's.
void CopyEverySecond() {
    [[maybe_unused]] static const bool selected = [] {
        form->Clipboard = {[] { return QString(); },
                           [](const QString &text) { benchmark::DoNotOptimize(text.size()); }};
        form->Buffer = FullScene();
        form->CurrentSecond = form->SelectionAnchor = 1;
        form->PopulateFrames();
        form->StretchSelectionTo(scene::LastSecond);
        return true;
    }();
    form->CopySecond1Click();
}

// Its floor: the same seconds as the scene layer writes them, made Qt's text.
void TextOfEverySecond() {
    const QString text = QString::fromStdString(scene::SecondsAsText(FullScene(), 1, scene::LastSecond));
    benchmark::DoNotOptimize(text.size());
}

} // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);

    // Files go beside the working folder, on the disk a user's scenes would be on.
    char pattern[] = "scene-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    folder = fs::absolute(pattern);

    auto window = std::make_unique<TMainForm>();
    form = window.get();
    form->show();
    auto stretchingWindow = std::make_unique<TMainForm>();
    stretchingForm = stretchingWindow.get();
    stretchingForm->show();
    if (!QTest::qWaitForWindowExposed(form) || !QTest::qWaitForWindowExposed(stretchingForm))
        return 1;
    FillAlternatingSeconds(form->Buffer);
    form->PopulateFrames();
    SaveScene();

    // Each comparison's set-up runs once before it; the history starts empty.
    std::vector<Comparison> comparisons = {
        {"step (store + show)", "one repaint", StepToOtherSecond, Repaint, 0.25, 1e6},
        {"step + repaint", "one repaint", StepAndRepaint, Repaint, 1.2},
        // The three below each include a grid repaint on both sides.
        {"click with its step", "click, no history", ClickWithHistory, ClickWithoutHistory, 1.2},
        {"New of a full scene, step", "New, no history", NewWithHistoryAtItsBound, NewWithoutHistory, 1.2},
        {"undo/redo of that New", "one grid repaint", UndoOrRedoNew, GridRepaint, 1.2},
        {"overview drawn whole", "one grid repaint", OverviewDrawnWhole, GridRepaint, 1.0},
        {"overview after a click", "one grid repaint", OverviewAfterClick, GridRepaint, 0.2},
        {"insert/delete second 1, step", "memmove + repaint", InsertOrDeleteFirstSecond, MemmoveAndGridRepaint, 1.5},
        {"paste through 1455, step", "memmove + repaint", PasteThroughTheLastSecond, MemmoveAndGridRepaint, 1.5},
        {"fade of all seconds, step", "memmove + repaint", FadeAcrossAllSeconds, MemmoveAndGridRepaint, 1.5},
        // From here on, ten thousand timing marks are in use.
        {"pulse at 10,000 marks, step", "memmove + repaint", PulseWithHistoryAtItsBound, MemmoveAndGridRepaint, 1.5},
        {"step + repaint, marks shown", "one repaint", StepWithMarksAndRepaint, Repaint, 1.2},
        {"overview with 10,000 marks", "one grid repaint", OverviewWithMarksDrawnWhole, GridRepaint, 1.0},
        {"save (crash-safe, durable)", "durable replace", SaveScene, DurableReplace, 1.1},
        {"save (crash-safe, durable)", "plain write + fsync", SaveScene, SyncedPlainWrite, 0},
        {"load", "plain read", LoadScene, PlainRead, 1.5},
        // These two leave the window's scene as they need it.
        {"delete seconds 1-1000, step", "memmove + repaint", DeleteAThousandSeconds, MemmoveAndGridRepaint, 1.5},
        {"Shift+Page Down, 1,000 held", "Page Down + repaint", ShiftPageDownOrUpAndRepaint, PageDownOrUpAndRepaint,
         1.2},
        // From here on, the grid has the focus; a reader listens to the two below.
        {"arrow in the grid, reader on", "one grid repaint", ArrowInTheGridWithAReader, GridRepaint, 0.25},
        {"Space on a switch, reader on", "one grid repaint", SpaceOnASwitchSpotWithAReader, GridRepaint, 1.2},
        {"Space on a switch, step", "one grid repaint", SpaceOnASwitchSpot, GridRepaint, 1.2},
        // From here on, a song is open: the Music row follows each step.
        {"step + repaint, song open", "one repaint", StepWithASongAndRepaint, Repaint, 1.2},
        {"levels from song, 1455 s", "memmove + repaint", LevelsFromSongWithHistoryAtItsBound, MemmoveAndGridRepaint,
         1.5},
        // The last: it leaves every second selected.
        {"copy of 1,455 seconds", "their text, as Qt's", CopyEverySecond, TextOfEverySecond, 1.1},
    };
    RegisterComparisons(comparisons);
    benchmark::RunSpecifiedBenchmarks();

    // Waiting: the processor time a one-second wait costs with no input.
    constexpr int waits = 3;
    const auto wallStart = Clock::now();
    const double cpuStart = ProcessCpuSeconds();
    for (int i = 0; i < waits; ++i)
        form->Delay(1000);
    const double cpuNs = (ProcessCpuSeconds() - cpuStart) * 1e9;
    const double wallNs = std::chrono::duration<double, std::nano>(Clock::now() - wallStart).count();

    ReportComparisons(comparisons);
    Report("Delay(1000), CPU time", cpuNs / waits, "its wall time", wallNs / waits, 0.02);

    stretchingWindow.reset();
    window.reset();
    fs::remove_all(folder);
    benchmark::Shutdown();
    return missed == 0 ? 0 : 1;
}
