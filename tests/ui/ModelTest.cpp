// Drives the real window with a long, seeded, random sequence of user actions
// (undo, redo, going to any second, selecting seconds, the Edit commands on
// them, timing marks among them, and the keys of the grid and between the
// regions) and checks after each one that it shows what an independent
// reference model of the editor, with a history, a selection and a focus of
// its own, says it must show. Replay a failure with
// MODEL_TEST_SEED; MODEL_TEST_ACTIONS sets the length of the session.
#include "LevelUnit.h"
#include "MainUnit.h"
#include "UiTestSupport.h"
#include "scene/SceneSummary.h"
#include "ui/dialogs/FadeDialog.h"
#include "ui/dialogs/FileDialogs.h"
#include "ui/dialogs/PulseDialog.h"
#include "ui/dialogs/SecondDialog.h"
#include "ui/dialogs/SelectSecondsDialog.h"
#include "ui/support/WindowLook.h"
#include "ui/view/OverviewStrip.h"
#include "ui/view/RulerPanel.h"
#include "ui/view/SpotPanel.h"
#include "ui/widgets/NumberBox.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int Rows = 8;
constexpr int Slots = 30;
constexpr int LastSecond = 1455;
constexpr std::size_t ImageBytes = 131070;

enum class Colour { White, Blue, Yellow, Other };

struct Spot {
    Colour colour = Colour::White;
    int tag = 0;
    QString caption;
    QString hint;
    bool operator==(const Spot &) const = default;
};

bool IsLevelRow(int row) { return row == 3 || row == 4; }

// Seconds first to last, as the Edit commands take them.
struct Seconds {
    int first = 1;
    int last = 1;
    int Count() const { return last - first + 1; }
    bool operator==(const Seconds &) const = default;
};

// Seconds on the clipboard: the outputs of each second present (3 bytes a
// slot, end-of-scene bits ignored) by its distance from the lowest.
struct CopiedSeconds {
    std::vector<std::pair<int, Bytes>> seconds;
    int Span() const { return seconds.back().first + 1; }
};

// The switch bit of each row in a frame's first byte; rows 3 and 4 have a
// level byte instead (the second and third byte of the frame).
std::uint8_t BitOf(int row) {
    static constexpr std::array<std::uint8_t, 9> bits{0, 0x01, 0x02, 0, 0, 0x10, 0x20, 0x40, 0x80};
    return bits[std::size_t(row)];
}

// What the editor must show and store, written from its described behaviour.
class Model {
public:
    Bytes frames = Bytes(ImageBytes, 0);
    int second = 1;
    // Where the selection was begun; it runs from here to the visible second.
    int anchor = 1;
    Spot grid[Rows + 1][Slots + 1];
    QString fileName;
    QString status;

    // Where the keyboard is: the region with the focus, in F6 order; among
    // the buttons, the one that has or last had it, where F6 comes back to;
    // in the grid, the current spot, kept while the focus is elsewhere.
    enum class Region { Buttons, Grid, Ruler, Overview };
    Region region = Region::Buttons;
    bool onNextButton = false;
    int currentRow = 1;
    int currentSlot = 1;

    void NextRegion(int step) { region = Region((int(region) + step + 4) % 4); }
    void FocusButton(bool next) {
        region = Region::Buttons;
        onNextButton = next;
    }
    void MakeCurrent(int row, int slot) {
        currentRow = row;
        currentSlot = slot;
    }
    // An arrow in the grid moves the current spot by one, stopping at the edges.
    void MoveCurrent(int down, int across) {
        MakeCurrent(std::clamp(currentRow + down, 1, Rows), std::clamp(currentSlot + across, 1, Slots));
    }
    // Shift+arrow is the keyboard's move with the left button held, which
    // switches on the spot it moves onto. A level spot only takes the current
    // spot, so that no level is lost.
    void SwitchOnCurrent() {
        if (!IsLevelRow(currentRow))
            grid[currentRow][currentSlot].colour = Colour::Blue;
    }

    static int FrameOf(int second, int slot) { return 30 * second + slot - 1; }
    std::uint8_t &ByteOf(int frame, int index) { return frames[std::size_t(3 * (frame - 1) + index)]; }
    bool Marked(int frame) { return (ByteOf(frame, 0) & 0x0C) == 0x0C; }

    void Show() {
        for (int slot = 1; slot <= Slots; ++slot) {
            const int frame = FrameOf(second, slot);
            for (int row = 1; row <= Rows; ++row) {
                Spot &spot = grid[row][slot];
                if (IsLevelRow(row)) {
                    const int level = ByteOf(frame, row - 2);
                    const QString text = level ? QString::number(level) : QString();
                    spot = {level ? Colour::Yellow : Colour::White, level, text, text};
                } else {
                    spot.colour = ByteOf(frame, 0) & BitOf(row) ? Colour::Blue : Colour::White;
                }
            }
        }
    }
    void Store() { StoreInto(frames); }
    // The visible second's spots stored into a scene's bytes.
    void StoreInto(Bytes &scene) const {
        for (int slot = 1; slot <= Slots; ++slot) {
            const auto byteOf = [&](int index) -> std::uint8_t & {
                return scene[std::size_t(3 * (FrameOf(second, slot) - 1) + index)];
            };
            for (int row = 1; row <= Rows; ++row) {
                const Spot &spot = grid[row][slot];
                if (IsLevelRow(row))
                    byteOf(row - 2) = spot.colour == Colour::Yellow ? std::uint8_t(spot.tag & 0xFF) : 0;
                else if (spot.colour == Colour::Blue)
                    byteOf(0) |= BitOf(row);
                else
                    byteOf(0) &= std::uint8_t(~BitOf(row));
            }
        }
    }
    void Toggle(int row, int slot) {
        Spot &spot = grid[row][slot];
        spot.colour = spot.colour == Colour::Blue ? Colour::White : Colour::Blue;
    }
    // The brightness dialog closed; accepted holds the slider's value if it was accepted.
    void LevelChosen(int row, int slot, std::optional<int> accepted) {
        Spot &spot = grid[row][slot];
        if (accepted)
            spot.tag = *accepted;
        spot.hint = QString::number(spot.tag);
        spot.colour = spot.tag > 0 ? Colour::Yellow : Colour::White;
        spot.caption = spot.tag > 0 ? spot.hint : QString();
    }
    void SetRow(int row, bool selected) {
        for (int slot = 1; slot <= Slots; ++slot) {
            Spot &spot = grid[row][slot];
            if (!IsLevelRow(row)) {
                spot.colour = selected ? Colour::Blue : Colour::White;
                continue;
            }
            const QString text = selected ? QStringLiteral("127") : QString();
            spot = {selected ? Colour::Yellow : Colour::White, selected ? 127 : 0, text, text};
        }
    }
    Seconds Selection() const { return {std::min(anchor, second), std::max(anchor, second)}; }
    struct Selected {
        int anchor;
        int visible;
        bool operator==(const Selected &) const = default;
    };
    Selected Chosen() const { return {anchor, second}; }
    void Step(int delta) {
        Store();
        second += delta;
        if (second > LastSecond)
            second = 1;
        if (second < 1)
            second = 1;
        anchor = second;
        Show();
    }
    // A move with Shift: the anchor stays.
    void Stretch(int target) {
        Store();
        second = target;
        Show();
    }
    void Select(Selected chosen) {
        Store();
        anchor = chosen.anchor;
        second = chosen.visible;
        Show();
    }
    void MarkEnd(int slot) {
        Store();
        for (int frame = 1; frame <= int(ImageBytes / 3); ++frame)
            ByteOf(frame, 0) &= std::uint8_t(~0x0C);
        ByteOf(FrameOf(second, slot), 0) |= 0x0C;
        Show();
    }
    void Loaded(const Bytes &file, const QString &path) {
        frames.assign(ImageBytes, 0);
        std::copy_n(file.begin(), std::min(file.size(), ImageBytes), frames.begin());
        second = anchor = 1;
        Show();
        fileName = status = path;
    }
    void Cleared() {
        frames.assign(ImageBytes, 0);
        second = anchor = 1;
        Show();
        fileName.clear();
        status.clear();
    }
    // The model's own history: each step the bytes it changed, the second it
    // shows, for New and Load the file before and after it, and for the Edit
    // commands the selection before and after it.
    struct File {
        QString name;
        QString status;
        bool operator==(const File &) const = default;
    };
    struct Change {
        std::size_t index;
        std::uint8_t before;
        std::uint8_t after;
    };
    struct HistoryStep {
        QString name;
        std::vector<Change> changes;
        int second;
        std::optional<File> fileBefore;
        std::optional<File> fileAfter;
        std::optional<Selected> selectionBefore;
        std::optional<Selected> selectionAfter;
    };
    std::vector<HistoryStep> history;
    std::size_t done = 0; // steps not undone

    File CurrentFile() const { return {fileName, status}; }
    // Records what an action did since before, with the visible second stored.
    void Record(const QString &name, const Bytes &before, int shownSecond, std::optional<File> fileBefore = {},
                std::optional<Selected> selectionBefore = {}, std::optional<Selected> selectionAfter = {}) {
        Store();
        HistoryStep step{name, {}, shownSecond, fileBefore, {}, selectionBefore, selectionAfter};
        if (fileBefore)
            step.fileAfter = CurrentFile();
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (frames[i] != before[i])
                step.changes.push_back({i, before[i], frames[i]});
        if (step.changes.empty() && step.fileBefore == step.fileAfter)
            return;
        history.resize(done);
        history.push_back(std::move(step));
        if (history.size() > 1000)
            history.erase(history.begin());
        done = history.size();
    }
    void Undo() {
        Store();
        if (done == 0)
            return;
        const HistoryStep &step = history[--done];
        for (const Change &change : step.changes)
            frames[change.index] = change.before;
        Revisit(step.selectionBefore.value_or(Selected{step.second, step.second}), step.fileBefore);
    }
    void Redo() {
        Store();
        if (done == history.size())
            return;
        const HistoryStep &step = history[done++];
        for (const Change &change : step.changes)
            frames[change.index] = change.after;
        Revisit(step.selectionAfter.value_or(Selected{step.second, step.second}), step.fileAfter);
    }
    // Any step but an Edit command's leaves the second it shows alone selected.
    void Revisit(Selected shown, const std::optional<File> &file) {
        second = shown.visible;
        anchor = shown.anchor;
        Show();
        if (file) {
            fileName = file->name;
            status = file->status;
        }
    }
    // Saved under another name: the nearest steps with a file on either side
    // of the present meet the scene as it stands now.
    void SavedAs() {
        for (std::size_t index = done; index > 0; --index)
            if (history[index - 1].fileAfter) {
                history[index - 1].fileAfter = CurrentFile();
                break;
            }
        for (std::size_t index = done; index < history.size(); ++index)
            if (history[index].fileBefore) {
                history[index].fileBefore = CurrentFile();
                break;
            }
    }
    void GoTo(int target) {
        Store();
        second = anchor = target;
        Show();
    }
    // The scene as Save would write it, with the visible second stored.
    Bytes AsStored() const {
        Bytes stored = frames;
        StoreInto(stored);
        return stored;
    }
    // The seconds the overview shows, 1 to this: the last second with any
    // byte set, the last selected one (the visible one among them) or the
    // last marked one, whichever is latest, rounded up to whole minutes, at
    // least one, at most the last second.
    int OverviewSpan() const {
        const Bytes scene = AsStored();
        int last = 0;
        for (int frame = FrameOf(1, 1); frame <= FrameOf(LastSecond, Slots); ++frame)
            if (scene[std::size_t(3 * (frame - 1))] || scene[std::size_t(3 * (frame - 1) + 1)] ||
                scene[std::size_t(3 * (frame - 1) + 2)])
                last = frame / 30;
        last = std::max(last, Selection().last);
        if (!markedFrames.empty())
            last = std::max(last, markedFrames.back() / 30);
        return std::min(std::max(1, (last + 59) / 60) * 60, LastSecond);
    }
    // The Edit commands on seconds, written from their described behaviour.
    static constexpr std::uint8_t MarkBits = 0x0C;
    void PasteOutputs(int target, const Bytes &source) {
        for (int slot = 1; slot <= Slots; ++slot) {
            const std::size_t at = std::size_t(3 * (FrameOf(target, slot) - 1));
            const std::size_t from = std::size_t(3 * (slot - 1));
            frames[at] = std::uint8_t((frames[at] & MarkBits) | (source[from] & ~MarkBits));
            frames[at + 1] = source[from + 1];
            frames[at + 2] = source[from + 2];
        }
    }
    Bytes SecondBytes(int of) const {
        const auto start = frames.begin() + 3 * (FrameOf(of, 1) - 1);
        return Bytes(start, start + 3 * Slots);
    }
    void ClearSeconds(Seconds seconds) {
        for (int target = seconds.first; target <= seconds.last; ++target)
            PasteOutputs(target, Bytes(3 * Slots, 0));
    }
    void InsertSeconds(Seconds seconds) {
        for (int target = LastSecond; target >= seconds.first + seconds.Count(); --target)
            SetSecondBytes(target, SecondBytes(target - seconds.Count()));
        for (int target = seconds.first; target <= seconds.last; ++target)
            SetSecondBytes(target, Bytes(3 * Slots, 0));
    }
    void DeleteSeconds(Seconds seconds) {
        for (int target = seconds.first; target <= LastSecond - seconds.Count(); ++target)
            SetSecondBytes(target, SecondBytes(target + seconds.Count()));
        for (int target = LastSecond - seconds.Count() + 1; target <= LastSecond; ++target)
            SetSecondBytes(target, Bytes(3 * Slots, 0));
    }
    void PasteCopied(int at, const CopiedSeconds &copied) {
        for (const auto &[offset, bytes] : copied.seconds)
            PasteOutputs(at + offset, bytes);
    }
    // Copies end to end from first, the last one cut after last.
    void PasteCopiedRepeatedly(int first, int last, const CopiedSeconds &copied) {
        for (int start = first; start <= last; start += copied.Span())
            for (const auto &[offset, bytes] : copied.seconds)
                if (start + offset <= last)
                    PasteOutputs(start + offset, bytes);
    }
    // An Edit command: edit changes the stored scene, which is one step
    // that leaves the selection after, by default the one before.
    void EditSeconds(const QString &name, const std::function<void()> &edit, std::optional<Selected> after = {}) {
        Store();
        const Bytes before = frames;
        const Selected selectionBefore = Chosen();
        edit();
        const Selected selectionAfter = after.value_or(selectionBefore);
        anchor = selectionAfter.anchor;
        second = selectionAfter.visible;
        Show();
        Record(name, before, selectionBefore.visible, std::nullopt, selectionBefore, selectionAfter);
    }
    // Timing marks: the frames of the imported marks that fall on a second,
    // each once, in order. They belong to the music: no step, never saved.
    std::vector<int> markedFrames;
    void MarksRead(const std::vector<int> &frames) {
        markedFrames.clear();
        for (const int frame : frames)
            if (frame >= FrameOf(1, 1) && frame <= FrameOf(LastSecond, Slots))
                markedFrames.push_back(frame);
        std::sort(markedFrames.begin(), markedFrames.end());
        markedFrames.erase(std::unique(markedFrames.begin(), markedFrames.end()), markedFrames.end());
    }
    // The second of the first mark after the visible second, or before it; 0 for none.
    int MarkedSecondAfter() const {
        for (const int frame : markedFrames)
            if (frame / 30 > second)
                return frame / 30;
        return 0;
    }
    int MarkedSecondBefore() const {
        for (auto frame = markedFrames.rbegin(); frame != markedFrames.rend(); ++frame)
            if (*frame / 30 < second)
                return *frame / 30;
        return 0;
    }
    // Every every-th mark of seconds from to to, from the first: the next
    // output of the list on for that many frames, within the seconds.
    void Pulse(const std::vector<int> &outputs, int length, int level, int every, int from, int to) {
        std::vector<int> within;
        for (const int frame : markedFrames)
            if (frame >= FrameOf(from, 1) && frame <= FrameOf(to, Slots))
                within.push_back(frame);
        std::size_t taken = 0;
        for (std::size_t index = 0; index < within.size(); index += std::size_t(every), ++taken) {
            const int output = outputs[taken % outputs.size()];
            for (int frame = within[index]; frame < within[index] + length && frame <= FrameOf(to, Slots); ++frame)
                if (IsLevelRow(output))
                    ByteOf(frame, output - 2) = std::uint8_t(level);
                else
                    ByteOf(frame, 0) |= BitOf(output);
        }
    }

    void SetSecondBytes(int target, const Bytes &bytes) {
        std::copy(bytes.begin(), bytes.end(), frames.begin() + 3 * (FrameOf(target, 1) - 1));
    }
    void Fade(int output, int fromFrame, int fromLevel, int toFrame, int toLevel) {
        if (fromFrame > toFrame) {
            std::swap(fromFrame, toFrame);
            std::swap(fromLevel, toLevel);
        }
        for (int frame = fromFrame; frame <= toFrame; ++frame) {
            const double exact = fromFrame == toFrame ? toLevel
                                                      : fromLevel + double(toLevel - fromLevel) * (frame - fromFrame) /
                                                                        (toFrame - fromFrame);
            ByteOf(frame, output - 2) = std::uint8_t(std::floor(exact + 0.5 + 1e-9));
        }
    }
    // The selected seconds as text, as Copy must put them on the clipboard:
    // several are numbered in a column of their own.
    QString SecondsText(Seconds seconds) {
        const bool numbered = seconds.Count() > 1;
        QString text = QStringLiteral("slot\tout1\tout2\tout3\tout4\tout5\tout6\tout7\tout8\n");
        if (numbered)
            text.prepend(QStringLiteral("second\t"));
        for (int of = seconds.first; of <= seconds.last; ++of)
            for (int slot = 1; slot <= Slots; ++slot) {
                const int frame = FrameOf(of, slot);
                if (numbered)
                    text += QString::number(of) + QLatin1Char('\t');
                text += QString::number(slot);
                for (int row = 1; row <= Rows; ++row)
                    text +=
                        QLatin1Char('\t') + QString::number(IsLevelRow(row) ? ByteOf(frame, row - 2)
                                                                            : (ByteOf(frame, 0) & BitOf(row) ? 1 : 0));
                text += QLatin1Char('\n');
            }
        return text;
    }
    CopiedSeconds Copied(Seconds seconds) const {
        CopiedSeconds copied;
        for (int of = seconds.first; of <= seconds.last; ++of)
            copied.seconds.emplace_back(of - seconds.first, SecondBytes(of));
        return copied;
    }
    // The Edit items' texts for the selection, as the menu shows them.
    QString SelectionName() const {
        const Seconds selected = Selection();
        return selected.Count() == 1 ? QStringLiteral("Second")
                                     : QStringLiteral("Seconds %1-%2").arg(selected.first).arg(selected.last);
    }
    QString CopyItem() const { return QStringLiteral("&Copy ") + SelectionName(); }
    QString PasteItem() const { return QStringLiteral("&Paste ") + SelectionName(); }
    QString ClearItem() const { return QStringLiteral("C&lear ") + SelectionName(); }
    QString DeleteItem() const { return QStringLiteral("&Delete ") + SelectionName(); }
    QString InsertItem() const {
        return Selection().Count() == 1 ? QStringLiteral("&Insert Second")
                                        : QStringLiteral("&Insert %1 Seconds").arg(Selection().Count());
    }
    static QString StepOf(const QString &item) { return QString(item).remove(QLatin1Char('&')); }

    int FirstMarkedSecond() {
        for (int frame = FrameOf(1, 1); frame <= FrameOf(LastSecond, Slots); ++frame)
            if (Marked(frame))
                return frame / 30;
        return 0;
    }
    QString UndoText() const {
        return done ? QStringLiteral("&Undo ") + history[done - 1].name : QStringLiteral("&Undo");
    }
    QString RedoText() const {
        return done < history.size() ? QStringLiteral("&Redo ") + history[done].name : QStringLiteral("&Redo");
    }

    Bytes SavedImage() const {
        Bytes image = frames;
        image.resize(ImageBytes + 2, 0);
        return image;
    }
};

Colour ColourOf(const QColor &colour) {
    if (colour == look::White)
        return Colour::White;
    if (colour == look::Blue)
        return Colour::Blue;
    if (colour == look::Yellow)
        return Colour::Yellow;
    return Colour::Other;
}

Bytes ReadFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return Bytes(bytes.begin(), bytes.end());
}

} // namespace

class ModelTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<QTemporaryDir> folder;
    Model model;
    std::mt19937 random;
    unsigned seed = 0;
    QString context; // the action under way, for failure messages
    int comparedSpots = 0;
    int savesCompared = 0;
    std::unique_ptr<QTimer> stuckDialogs;
    QWidget *lastModal = nullptr;
    int stuckTicks = 0;
    QString stuckDialog;
    QString clipboard;                   // what the window's clipboard holds
    std::optional<CopiedSeconds> copied; // the seconds it holds, if any
    int edits = 0;                       // Edit commands done
    int editsOfSeveralSeconds = 0;       // of them on more than one second

    int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    SpotPanel *SpotAt(int row, int slot) const { return uitest::SpotOf(*form, row, slot); }
    QString Where() const { return QStringLiteral("seed %1, %2").arg(seed).arg(context); }

    // Answers the next brightness dialog and tells the model what it chose.
    void AnswerLevelDialog(int row, int slot, bool *answered) {
        const int choice = Uniform(0, 3);
        const int level = Uniform(0, 127);
        uitest::WhenModal<TLevelForm>([this, row, slot, choice, level, answered](TLevelForm *dialog) {
            *answered = true;
            const int opened = std::min(model.grid[row][slot].tag, 127);
            if (dialog->LevelTrackBar->value() != opened)
                QTest::qFail(qPrintable(Where() + QStringLiteral(": slider opened at %1, not %2")
                                                      .arg(dialog->LevelTrackBar->value())
                                                      .arg(opened)),
                             __FILE__, __LINE__);
            switch (choice) {
            case 0:
                dialog->LevelTrackBar->setValue(level);
                uitest::Click(dialog->Button1);
                model.LevelChosen(row, slot, level);
                break;
            case 1:
                uitest::Click(dialog->Button1);
                model.LevelChosen(row, slot, opened);
                break;
            case 2:
                uitest::Click(dialog->Button2);
                model.LevelChosen(row, slot, std::nullopt);
                break;
            default:
                uitest::Key(dialog, Qt::Key_Escape);
                model.LevelChosen(row, slot, std::nullopt);
            }
        });
    }

    // A click on a spot, as the model sees it, whether it came from the mouse
    // or the keyboard: level rows open the dialog, and the spot is current.
    void ActOnSpot(int row, int slot, const std::function<void()> &click) {
        const Bytes before = model.frames;
        bool answered = false;
        if (IsLevelRow(row))
            AnswerLevelDialog(row, slot, &answered);
        else
            model.Toggle(row, slot);
        click();
        model.MakeCurrent(row, slot);
        QVERIFY2(answered || !IsLevelRow(row), qPrintable(Where() + ": no brightness dialog"));
        model.Record(IsLevelRow(row) ? QStringLiteral("Level") : QStringLiteral("Click"), before, model.second);
    }

    void ClickSpot(int row, int slot, bool twice) {
        ActOnSpot(row, slot, [this, row, slot, twice] {
            if (twice)
                uitest::DoubleClick(SpotAt(row, slot));
            else
                uitest::Click(SpotAt(row, slot));
        });
    }

    void Drag(int row, int slot) {
        SpotPanel *spot = SpotAt(row, slot);
        uitest::Press(spot, QPoint(4, 4));
        const Bytes beforeDrag = model.frames;
        uitest::MoveTo(spot, QPoint(12, 12));
        model.grid[row][slot].colour = Colour::Blue;
        model.Record(QStringLiteral("Drag"), beforeDrag, model.second);
        for (int passes = Uniform(0, 4); passes > 0; --passes)
            uitest::MoveTo(SpotAt(Uniform(1, Rows), Uniform(1, Slots)), QPoint(10, 10));
        if (Uniform(0, 1) == 0) {
            // Back over the pressed spot: the release is a click.
            const Bytes beforeClick = model.frames;
            bool answered = false;
            if (IsLevelRow(row))
                AnswerLevelDialog(row, slot, &answered);
            else
                model.Toggle(row, slot);
            uitest::MoveTo(spot, QPoint(20, 20));
            uitest::Release(spot, QPoint(20, 20));
            model.MakeCurrent(row, slot);
            QVERIFY2(answered || !IsLevelRow(row), qPrintable(Where() + ": no brightness dialog"));
            model.Record(IsLevelRow(row) ? QStringLiteral("Level") : QStringLiteral("Click"), beforeClick,
                         model.second);
        } else {
            uitest::Release(form->OutPanel[Uniform(0, Rows - 1)], QPoint(Uniform(0, 749), 25));
        }
    }

    void Popup(int row, int slot, bool select) {
        QTest::mouseClick(form->windowHandle(), Qt::RightButton, Qt::NoModifier,
                          uitest::InWindow(SpotAt(row, slot), QPoint(12, 12)));
        QVERIFY2(form->PopupMenu1->isVisible(), qPrintable(Where() + ": no pop-up menu"));
        QAction *item = select ? form->SelectAllItem : form->DeselectAllItem;
        const Bytes before = model.frames;
        QTest::mouseClick(form->PopupMenu1->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          form->PopupMenu1->actionGeometry(item).center());
        model.SetRow(row, select);
        model.Record(item->text(), before, model.second);
    }

    // A key through the window, its name added to the action's description
    // so that a failure tells the keys that led to it.
    void PressKey(const char *name, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        context += QLatin1Char(' ') + QLatin1String(name);
        Key(key, modifiers);
    }

    void RegionKey(int step) {
        if (step > 0)
            PressKey("F6", Qt::Key_F6);
        else
            PressKey("S-F6", Qt::Key_F6, Qt::ShiftModifier);
        model.NextRegion(step);
    }

    // F6 or Shift+F6 until the grid has the focus, from wherever it is.
    void EnterTheGrid() {
        const int step = Uniform(0, 2) == 0 ? -1 : 1;
        while (model.region != Model::Region::Grid)
            RegionKey(step);
    }

    // Tab or Shift+Tab back to Previous, or F6 or Shift+F6 on to another
    // region, where the focus stays while other actions come. Outside the
    // grid Ctrl+E marks nothing.
    void LeaveTheGrid() {
        const int choice = Uniform(0, 3);
        if (choice < 2 && model.region != Model::Region::Buttons) {
            if (choice == 0)
                PressKey("Tab", Qt::Key_Tab);
            else
                PressKey("S-Tab", Qt::Key_Tab, Qt::ShiftModifier);
            model.FocusButton(false);
        } else {
            const int step = Uniform(0, 1) == 0 ? -1 : 1;
            for (int presses = Uniform(1, 3); presses > 0; --presses)
                RegionKey(step);
        }
        if (model.region != Model::Region::Grid && Uniform(0, 2) == 0)
            PressKey("C-E", Qt::Key_E, Qt::ControlModifier);
    }

    // One key of the grid, the grid entered first if it lacks the focus.
    void GridKey() {
        context += QStringLiteral(", current spot %1,%2:").arg(model.currentRow).arg(model.currentSlot);
        EnterTheGrid();
        static const std::vector<int> weights{12, 2, 5, 7, 1, 3};
        std::discrete_distribution<int> pick(weights.begin(), weights.end());
        struct Arrow {
            const char *name;
            const char *shifted;
            int key;
            int down;
            int across;
        };
        static const std::array<Arrow, 4> arrows{
            Arrow{"Left", "S-Left", Qt::Key_Left, 0, -1}, Arrow{"Right", "S-Right", Qt::Key_Right, 0, 1},
            Arrow{"Up", "S-Up", Qt::Key_Up, -1, 0}, Arrow{"Down", "S-Down", Qt::Key_Down, 1, 0}};
        const Arrow &arrow = arrows[std::size_t(Uniform(0, 3))];
        switch (pick(random)) {
        case 0:
            PressKey(arrow.name, arrow.key);
            model.MoveCurrent(arrow.down, arrow.across);
            break;
        case 1:
            if (Uniform(0, 1) == 0) {
                PressKey("Home", Qt::Key_Home);
                model.MakeCurrent(model.currentRow, 1);
            } else {
                PressKey("End", Qt::Key_End);
                model.MakeCurrent(model.currentRow, Slots);
            }
            break;
        case 2:
            ActOnSpot(model.currentRow, model.currentSlot, [this] {
                switch (Uniform(0, 2)) {
                case 0:
                    PressKey("Space", Qt::Key_Space);
                    break;
                case 1:
                    PressKey("Enter", Qt::Key_Return);
                    break;
                default:
                    PressKey("KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier);
                }
            });
            break;
        case 3: {
            const Bytes before = model.frames;
            const int row = model.currentRow;
            const int slot = model.currentSlot;
            PressKey(arrow.shifted, arrow.key, Qt::ShiftModifier);
            model.MoveCurrent(arrow.down, arrow.across);
            // Against an edge nothing is moved onto, and nothing changes.
            if (row == model.currentRow && slot == model.currentSlot)
                break;
            model.SwitchOnCurrent();
            model.Record(QStringLiteral("Switch On"), before, model.second);
            break;
        }
        case 4: {
            const Bytes before = model.frames;
            PressKey("C-E", Qt::Key_E, Qt::ControlModifier);
            model.MarkEnd(model.currentSlot);
            model.Record(QStringLiteral("End of Scene"), before, model.second);
            break;
        }
        default:
            KeyedPopup(Uniform(0, 1) == 0);
        }
    }

    // The row's pop-up by the Menu key or Shift+F10, at the current spot's
    // centre, its item chosen with the mouse or the keyboard.
    void KeyedPopup(bool select) {
        if (Uniform(0, 1) == 0)
            PressKey("Menu", Qt::Key_Menu);
        else
            PressKey("S-F10", Qt::Key_F10, Qt::ShiftModifier);
        QMenu *menu = form->PopupMenu1;
        QVERIFY2(menu->isVisible(), qPrintable(Where() + ": no pop-up menu"));
        // Qt keeps a pop-up on the screen, which the window, centred on a
        // small offscreen one, overhangs.
        SpotPanel *current = SpotAt(model.currentRow, model.currentSlot);
        const QPoint centre = current->mapToGlobal(current->rect().center());
        const QRect screen = menu->screen()->geometry();
        const QPoint expected(std::clamp(centre.x(), screen.left(), screen.right() - menu->width() + 1),
                              std::clamp(centre.y(), screen.top(), screen.bottom() - menu->height() + 1));
        QVERIFY2((menu->pos() - expected).manhattanLength() <= 2,
                 qPrintable(Where() + QStringLiteral(": the pop-up is at %1,%2, the current spot's centre at %3,%4")
                                          .arg(menu->pos().x())
                                          .arg(menu->pos().y())
                                          .arg(centre.x())
                                          .arg(centre.y())));
        QAction *item = select ? form->SelectAllItem : form->DeselectAllItem;
        const Bytes before = model.frames;
        if (Uniform(0, 1) == 0) {
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              menu->actionGeometry(item).center());
        } else {
            for (int downs = select ? 1 : 2; downs > 0; --downs)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        }
        QVERIFY2(!menu->isVisible(), qPrintable(Where() + ": the pop-up stayed open"));
        model.SetRow(model.currentRow, select);
        model.Record(item->text(), before, model.second);
    }

    // The widget the model says has the focus. The ruler's keys are not
    // pressed here, so its current label stays the first.
    QWidget *ExpectedFocus() const {
        switch (model.region) {
        case Model::Region::Grid:
            return SpotAt(model.currentRow, model.currentSlot);
        case Model::Region::Ruler:
            return form->FindComponent(QStringLiteral("TimeLabel1"));
        case Model::Region::Overview:
            return form->OverviewPanel;
        default:
            return model.onNextButton ? form->NextButton : form->PrevButton;
        }
    }

    // Types a path into the file dialog that the command opens.
    void RunWithFileDialog(const char *command, const QString &typed) {
        bool answered = false;
        uitest::WhenModal<QFileDialog>([&answered, typed](QFileDialog *dialog) {
            answered = true;
            if (typed.isEmpty()) {
                dialog->reject();
                return;
            }
            uitest::TypeIntoFileDialog(dialog, typed);
        });
        form->findChild<QAction *>(QString::fromLatin1(command))->trigger();
        QVERIFY2(answered, qPrintable(Where() + ": no file dialog"));
    }

    void CheckSavedFile(const QString &path) {
        QVERIFY2(ReadFile(path) == model.SavedImage(), qPrintable(Where() + ": saved file differs from the model"));
        ++savesCompared;
    }

    void Save() {
        model.Store();
        if (model.fileName.isEmpty()) {
            const QString path = folder->filePath(QStringLiteral("scene%1.bin").arg(Uniform(1, 3)));
            RunWithFileDialog("Save1", path);
            model.fileName = model.status = path;
            model.SavedAs();
        } else {
            form->findChild<QAction *>(QStringLiteral("Save1"))->trigger();
            model.status = model.fileName;
        }
        CheckSavedFile(model.fileName);
    }

    void SaveAs() {
        model.Store();
        if (Uniform(0, 3) == 0) {
            RunWithFileDialog("SaveAs1", QString());
            return;
        }
        const QString path = folder->filePath(QStringLiteral("scene%1.bin").arg(Uniform(1, 3)));
        RunWithFileDialog("SaveAs1", path);
        model.fileName = model.status = path;
        model.SavedAs();
        CheckSavedFile(path);
    }

    void Load() {
        QString path;
        if (Uniform(0, 2) == 0) {
            // A file from another tool: any length, any bytes.
            Bytes bytes(std::size_t(Uniform(0, 140000)));
            for (auto &byte : bytes)
                byte = std::uint8_t(Uniform(0, 255));
            path = folder->filePath(QStringLiteral("other.bin"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
        } else {
            path = folder->filePath(QStringLiteral("scene%1.bin").arg(Uniform(1, 3)));
        }
        if (!QFile::exists(path)) {
            // Loading a name that does not exist changes nothing.
            QString text;
            uitest::WhenModal<QMessageBox>([&text](QMessageBox *box) {
                text = box->text();
                uitest::Click(box->button(QMessageBox::Ok));
            });
            RunWithFileDialog("Load1", path);
            QVERIFY2(text == QStringLiteral("File not found."),
                     qPrintable(Where() + ": load of a missing file said \"" + text + "\" for " + path + " status " +
                                form->StatusBar1Panel->text()));
            return;
        }
        const Bytes file = ReadFile(path);
        const Bytes before = model.frames;
        const Model::File fileBefore = model.CurrentFile();
        RunWithFileDialog("Load1", path);
        model.Loaded(file, path);
        model.Record(QStringLiteral("Load"), before, 1, fileBefore);
    }

    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        uitest::ShortcutKey(form.get(), key, modifiers);
    }

    void UndoOrRedo() {
        const bool undo = Uniform(0, 1) == 0;
        switch (Uniform(0, 2)) {
        case 0:
            form->findChild<QAction *>(QString::fromLatin1(undo ? "Undo1" : "Redo1"))->trigger();
            break;
        case 1:
            Key(undo ? Qt::Key_Z : Qt::Key_Y, Qt::ControlModifier);
            break;
        default:
            Key(Qt::Key_Z, undo ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
        }
        if (undo)
            model.Undo();
        else
            model.Redo();
    }

    void GoToSecond() {
        const bool cancel = Uniform(0, 4) == 0;
        // Often near the end, where pastes stop fitting.
        const int target = Uniform(0, 3) == 0 ? Uniform(LastSecond - 30, LastSecond) : Uniform(1, LastSecond);
        bool answered = false;
        uitest::WhenModal<SecondDialog>([&](SecondDialog *dialog) {
            answered = true;
            QTest::keyClicks(dialog->SecondBox, QString::number(target));
            QTest::keyClick(dialog->SecondBox, cancel ? Qt::Key_Escape : Qt::Key_Return);
        });
        Key(Qt::Key_G, Qt::ControlModifier);
        QVERIFY2(answered, qPrintable(Where() + ": no Go to Second dialog"));
        if (!cancel)
            model.GoTo(target);
    }

    // An Edit command by its key or its menu item.
    void Command(const char *item, int key, Qt::KeyboardModifiers modifiers) {
        if (Uniform(0, 1) == 0)
            form->findChild<QAction *>(QString::fromLatin1(item))->trigger();
        else
            Key(key, modifiers);
    }

    void CopySeconds() {
        model.Store();
        clipboard = QStringLiteral("(not copied)");
        Command("CopySecond1", Qt::Key_C, Qt::ControlModifier);
        NoteEdit(model.Selection());
        const QString expected = model.SecondsText(model.Selection());
        QVERIFY2(clipboard == expected, qPrintable(Where() + ": the clipboard holds\n" + clipboard.left(2000) +
                                                   "\nnot\n" + expected.left(2000)));
        copied = model.Copied(model.Selection());
    }

    // Another program puts text on the clipboard: mostly seconds in one of
    // the forms people's tools write, sometimes anything else.
    void PutTextOnClipboard() {
        const int form = Uniform(0, 9);
        if (form < 2) {
            clipboard = Uniform(0, 1) ? QStringLiteral("Lights up on the chorus") : QString();
            copied.reset();
            return;
        }
        static const std::array<QString, 3> separators{QStringLiteral("\t"), QStringLiteral(","), QStringLiteral(";")};
        const QString separator = separators[std::size_t(Uniform(0, 2))];
        const QString lineEnd = Uniform(0, 1) ? QStringLiteral("\r\n") : QStringLiteral("\n");
        const QString names = QStringLiteral("slot,out1,out2,out3,out4,out5,out6,out7,out8");
        // The cells of a slot, and its outputs as the paste must take them.
        const auto slotCells = [&](int slot, Bytes &second) {
            QStringList cells{QString::number(slot)};
            for (int row = 1; row <= Rows; ++row) {
                const int value = IsLevelRow(row) ? (Uniform(0, 1) ? Uniform(0, 255) : 0) : Uniform(0, 1);
                // Some programs leave a 0 out.
                cells << (value == 0 && form >= 8 && Uniform(0, 3) == 0 ? QString() : QString::number(value));
                if (IsLevelRow(row))
                    second[std::size_t(3 * (slot - 1) + row - 2)] = std::uint8_t(value);
                else if (value)
                    second[std::size_t(3 * (slot - 1))] |= BitOf(row);
            }
            return cells;
        };
        CopiedSeconds block;
        QStringList lines;
        if (form < 6) {
            // One second, without a column of seconds.
            Bytes second(3 * Slots, 0);
            if (Uniform(0, 1))
                lines << QString(names).replace(QLatin1Char(','), separator);
            for (int slot = 1; slot <= Slots; ++slot)
                lines << slotCells(slot, second).join(separator);
            block.seconds.emplace_back(0, second);
        } else {
            // Seconds numbered as in some scene, perhaps with gaps (4, 5 and
            // 7), in any order, the column of seconds first or last.
            const int span = Uniform(0, 3) == 0 ? Uniform(1, Uniform(0, 2) == 0 ? 400 : 120) : Uniform(1, 6);
            const int lowest = Uniform(0, 2) == 0 ? 1 : Uniform(1, LastSecond - span + 1);
            const bool secondsLast = Uniform(0, 2) == 0;
            QString header = secondsLast ? names + QStringLiteral(",second") : QStringLiteral("second,") + names;
            lines << header.replace(QLatin1Char(','), separator);
            std::vector<QStringList> groups;
            for (int offset = 0; offset < span; ++offset) {
                if (offset != 0 && offset != span - 1 && Uniform(0, 2) == 0)
                    continue;
                Bytes second(3 * Slots, 0);
                QStringList group;
                for (int slot = 1; slot <= Slots; ++slot) {
                    QStringList cells = slotCells(slot, second);
                    if (secondsLast)
                        cells << QString::number(lowest + offset);
                    else
                        cells.prepend(QString::number(lowest + offset));
                    group << cells.join(separator);
                }
                if (Uniform(0, 3) == 0)
                    std::shuffle(group.begin(), group.end(), random);
                groups.push_back(group);
                block.seconds.emplace_back(offset, second);
            }
            if (Uniform(0, 2) == 0)
                std::shuffle(groups.begin(), groups.end(), random);
            for (const QStringList &group : groups)
                lines << group;
            if (Uniform(0, 4) == 0) {
                // A frame outside any second, as a scene's export lists it: skipped.
                Bytes ignored(3 * Slots, 0);
                QStringList cells = slotCells(Uniform(1, Slots), ignored);
                if (secondsLast)
                    cells << QString();
                else
                    cells.prepend(QString());
                lines.insert(Uniform(1, int(lines.size())), cells.join(separator));
            }
        }
        clipboard = lines.join(lineEnd) + (Uniform(0, 1) ? lineEnd : QString());
        copied = block;
    }

    // A paste of a clipboard without a second: a message, and nothing else.
    void ExpectNoSecondMessage(const std::function<void()> &command) {
        const QString text = MessageOf(command);
        model.Store();
        QVERIFY2(text == QStringLiteral("The clipboard holds no second of a scene."),
                 qPrintable(Where() + ": a paste without a second said \"" + text + "\""));
    }

    // A message box's text, the box answered with OK.
    QString MessageOf(const std::function<void()> &command) {
        QString text;
        uitest::WhenModal<QMessageBox>([&text](QMessageBox *box) {
            text = box->text();
            uitest::Click(box->button(QMessageBox::Ok));
        });
        command();
        return text;
    }

    void PasteSeconds() {
        const auto paste = [this] { Command("PasteSecond1", Qt::Key_V, Qt::ControlModifier); };
        if (!copied)
            return ExpectNoSecondMessage(paste);
        const Seconds selected = model.Selection();
        const int span = copied->Span();
        if (selected.first + span - 1 > LastSecond) {
            const QString text = MessageOf(paste);
            model.Store();
            const QString expected =
                QStringLiteral("The clipboard's %1 seconds do not fit from second %2.").arg(span).arg(selected.first);
            QVERIFY2(text == expected, qPrintable(Where() + ": a paste that does not fit said \"" + text + "\""));
            return;
        }
        paste();
        NoteEdit(selected);
        // The step names the seconds written, which the selection may not.
        const QString written =
            span == 1 ? QStringLiteral("Paste Second")
                      : QStringLiteral("Paste Seconds %1-%2").arg(selected.first).arg(selected.first + span - 1);
        model.EditSeconds(
            written, [&] { model.PasteCopied(selected.first, *copied); },
            Model::Selected{selected.first + span - 1, selected.first});
    }

    void PasteRepeatedly() {
        const auto paste = [this] { Command("PasteRepeatedly1", Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier); };
        const Seconds selected = model.Selection();
        if (selected.first == LastSecond) {
            QVERIFY2(!form->PasteRepeatedly1->isEnabled(),
                     qPrintable(Where() + ": Paste Repeatedly enabled from the last second"));
            paste();
            return;
        }
        if (!copied)
            return ExpectNoSecondMessage(paste);
        const bool cancel = Uniform(0, 4) == 0;
        const int from = selected.first;
        const int last = Uniform(0, 1) ? std::min(LastSecond, from + Uniform(1, 3 * copied->Span() + 2))
                                       : Uniform(from + 1, LastSecond);
        bool answered = false;
        int lowest = 0, offered = 0;
        uitest::WhenModal<SecondDialog>([&](SecondDialog *dialog) {
            answered = true;
            lowest = dialog->SecondBox->minimum();
            offered = dialog->SecondBox->value();
            QTest::keyClicks(dialog->SecondBox, QString::number(last));
            QTest::keyClick(dialog->SecondBox, cancel ? Qt::Key_Escape : Qt::Key_Return);
        });
        paste();
        QVERIFY2(answered, qPrintable(Where() + ": no Paste Repeatedly dialog"));
        QVERIFY2(lowest == from + 1,
                 qPrintable(Where() + QStringLiteral(": Paste Repeatedly fills from %1").arg(lowest)));
        QVERIFY2(offered == std::max(from + 1, selected.last),
                 qPrintable(Where() + QStringLiteral(": Paste Repeatedly offers to fill through %1").arg(offered)));
        model.Store();
        if (cancel)
            return;
        NoteEdit(selected);
        model.EditSeconds(
            QStringLiteral("Paste Repeatedly"), [&] { model.PasteCopiedRepeatedly(from, last, *copied); },
            Model::Selected{last, from});
    }

    // Clear, Insert or Delete of the selected seconds.
    void ChangeSelectedSeconds() {
        const Seconds selected = model.Selection();
        NoteEdit(selected);
        switch (Uniform(0, 2)) {
        case 0:
            Command("ClearSecond1", Qt::Key_Delete, Qt::NoModifier);
            model.EditSeconds(Model::StepOf(model.ClearItem()), [&] { model.ClearSeconds(selected); });
            break;
        case 1:
            Command("InsertSecond1", Qt::Key_I, Qt::ControlModifier);
            model.EditSeconds(
                Model::StepOf(model.InsertItem()), [&] { model.InsertSeconds(selected); },
                Model::Selected{selected.last, selected.first});
            break;
        default:
            Command("DeleteSecond1", Qt::Key_Delete, Qt::ControlModifier);
            model.EditSeconds(
                Model::StepOf(model.DeleteItem()), [&] { model.DeleteSeconds(selected); },
                Model::Selected{selected.first, selected.first});
        }
    }

    void NoteEdit(Seconds selected) {
        ++edits;
        if (selected.Count() > 1)
            ++editsOfSeveralSeconds;
    }

    // A fade typed into its dialog, or with the seconds and slots it starts
    // on: the whole selected seconds.
    void Fade() {
        const bool cancel = Uniform(0, 5) == 0;
        const bool fromTheSelection = Uniform(0, 2) == 0;
        const Seconds selected = model.Selection();
        const int output = Uniform(3, 4);
        const auto nearby = [this] { return std::clamp(model.second + Uniform(-2, 2), 1, LastSecond); };
        int ends[6] = {nearby(), Uniform(1, Slots), Uniform(0, 127), nearby(), Uniform(1, Slots), Uniform(0, 127)};
        if (fromTheSelection) {
            ends[0] = selected.first;
            ends[1] = 1;
            ends[3] = selected.last;
            ends[4] = Slots;
        }
        bool answered = false;
        std::array<int, 6> opened{};
        uitest::WhenModal<FadeDialog>([&](FadeDialog *dialog) {
            answered = true;
            dialog->OutputBox->setCurrentIndex(output - 3);
            QSpinBox *boxes[6] = {dialog->FromSecondBox, dialog->FromSlotBox, dialog->FromLevelBox,
                                  dialog->ToSecondBox,   dialog->ToSlotBox,   dialog->ToLevelBox};
            for (int field = 0; field < 6; ++field) {
                opened[std::size_t(field)] = boxes[field]->value();
                if (fromTheSelection && field != 2 && field != 5)
                    continue;
                boxes[field]->selectAll();
                QTest::keyClicks(boxes[field], QString::number(ends[field]));
            }
            QTest::keyClick(boxes[5], cancel ? Qt::Key_Escape : Qt::Key_Return);
        });
        Command("Fade1", Qt::Key_F, Qt::ControlModifier);
        QVERIFY2(answered, qPrintable(Where() + ": no Fade dialog"));
        const std::array<int, 6> selection{selected.first, 1, 0, selected.last, Slots, 127};
        QVERIFY2(
            opened == selection,
            qPrintable(Where() + QStringLiteral(": the Fade dialog opened on second %1 slot %2 to second %3 slot %4")
                                     .arg(opened[0])
                                     .arg(opened[1])
                                     .arg(opened[3])
                                     .arg(opened[4])));
        model.Store();
        if (cancel)
            return;
        NoteEdit(selected);
        model.EditSeconds(QStringLiteral("Fade"), [&] {
            model.Fade(output, Model::FrameOf(ends[0], ends[1]), ends[2], Model::FrameOf(ends[3], ends[4]), ends[5]);
        });
    }

    // A label file as an audio editor writes it, some marks near the visible
    // second and one in five far away, perhaps outside the seconds; a time
    // in hundredths of a second falls on frame (30 x hundredths + 50) / 100 + 1.
    void ImportTimingMarks() {
        QString text;
        std::vector<int> frames;
        const int count = Uniform(1, 30);
        for (int mark = 0; mark < count; ++mark) {
            const int hundredths =
                Uniform(0, 4) == 0 ? Uniform(0, 146000) : std::max(0, model.second * 100 + Uniform(-6000, 6000));
            const QString time =
                QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
            text +=
                Uniform(0, 1) ? time + QLatin1Char('\t') + time + QStringLiteral("\tBeat\n") : time + QLatin1Char('\n');
            frames.push_back((30 * hundredths + 50) / 100 + 1);
        }
        const QString path = folder->filePath(QStringLiteral("labels.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();
        const bool outside = std::any_of(frames.begin(), frames.end(), [](int frame) {
            return frame < Model::FrameOf(1, 1) || frame > Model::FrameOf(LastSecond, Slots);
        });
        QString told;
        if (outside)
            QTimer::singleShot(0, [&told] {
                uitest::WhenModal<QMessageBox>([&told](QMessageBox *box) {
                    told = box->text();
                    box->accept();
                });
            });
        RunWithFileDialog("ImportTimingMarks1", path);
        QVERIFY2(!outside || told.contains(QStringLiteral("lie outside")) ||
                     told.contains(QStringLiteral("lies outside")),
                 qPrintable(Where() + ": no word of the marks outside the seconds: " + told));
        model.MarksRead(frames);
    }

    void TimingMarkKey() {
        // With no mark in the seconds the two items are off, and the key goes
        // on to the focused widget; a Qt button takes any arrow as a move of
        // the focus to the other one.
        if (model.markedFrames.empty() && model.region == Model::Region::Buttons)
            model.onNextButton = !model.onNextButton;
        if (Uniform(0, 1) == 0) {
            Key(Qt::Key_Right, Qt::ControlModifier);
            if (const int next = model.MarkedSecondAfter())
                model.GoTo(next);
        } else {
            Key(Qt::Key_Left, Qt::ControlModifier);
            if (const int previous = model.MarkedSecondBefore())
                model.GoTo(previous);
        }
    }

    // A pulse typed into its dialog, sometimes between the seconds it starts
    // with: the selected ones when there are several, else all.
    void PulseAtTimingMarks() {
        if (model.markedFrames.empty())
            return ImportTimingMarks();
        const bool cancel = Uniform(0, 5) == 0;
        const bool startingSeconds = Uniform(0, 2) == 0;
        const Seconds selected = model.Selection();
        const Seconds starting = selected.Count() > 1 ? selected : Seconds{1, LastSecond};
        std::vector<int> outputs{1, 2, 3, 4, 5, 6, 7, 8};
        std::shuffle(outputs.begin(), outputs.end(), random);
        outputs.resize(std::size_t(Uniform(1, 3)));
        QStringList listed;
        for (const int output : outputs)
            listed << QString::number(output);
        const int from = std::clamp(model.second + Uniform(-20, 5), 1, LastSecond);
        int fields[5] = {Uniform(1, 30), Uniform(1, 127), Uniform(1, 3), from,
                         std::clamp(from + Uniform(0, 40), from, LastSecond)};
        if (startingSeconds) {
            fields[3] = starting.first;
            fields[4] = starting.last;
        }
        // Seconds without a marked frame change nothing, and the window says so.
        const bool marksInSeconds =
            std::lower_bound(model.markedFrames.begin(), model.markedFrames.end(), scene::FrameOf(fields[3], 1)) !=
            std::upper_bound(model.markedFrames.begin(), model.markedFrames.end(),
                             scene::FrameOf(fields[4], scene::SlotsPerSecond));
        bool answered = false;
        QString told;
        Seconds opened;
        uitest::WhenModal<PulseDialog>([&](PulseDialog *dialog) {
            answered = true;
            if (!cancel && !marksInSeconds)
                uitest::WhenModal<QMessageBox>([&told](QMessageBox *box) {
                    told = box->text();
                    box->accept();
                });
            opened = {dialog->FromSecondBox->value(), dialog->ToSecondBox->value()};
            dialog->OutputsEdit->selectAll();
            QTest::keyClicks(dialog->OutputsEdit, listed.join(QStringLiteral(", ")));
            NumberBox *boxes[5] = {dialog->FramesBox, dialog->LevelBox, dialog->EveryBox, dialog->FromSecondBox,
                                   dialog->ToSecondBox};
            const int typed = startingSeconds ? 3 : 5;
            for (int field = 0; field < typed; ++field) {
                boxes[field]->selectAll();
                QTest::keyClicks(boxes[field], QString::number(fields[field]));
            }
            QTest::keyClick(boxes[typed - 1], cancel ? Qt::Key_Escape : Qt::Key_Return);
        });
        Command("PulseAtTimingMarks1", Qt::Key_B, Qt::ControlModifier);
        QVERIFY2(answered, qPrintable(Where() + ": no Pulse dialog"));
        QVERIFY2(
            opened == starting,
            qPrintable(
                Where() +
                QStringLiteral(": the Pulse dialog opened on seconds %1 to %2").arg(opened.first).arg(opened.last)));
        model.Store();
        if (cancel)
            return;
        if (!marksInSeconds) {
            const QString expected =
                fields[3] == fields[4]
                    ? QStringLiteral("No timing marks in second %1; the scene is unchanged.").arg(fields[3])
                    : QStringLiteral("No timing marks between seconds %1 and %2; the scene is unchanged.")
                          .arg(fields[3])
                          .arg(fields[4]);
            QVERIFY2(told == expected, qPrintable(Where() + ": told '" + told + "'"));
            return;
        }
        model.EditSeconds(QStringLiteral("Pulse at Timing Marks"),
                          [&] { model.Pulse(outputs, fields[0], fields[1], fields[2], fields[3], fields[4]); });
    }

    void NavigationKey() {
        switch (Uniform(0, 5)) {
        case 0:
            Key(Qt::Key_PageDown);
            model.Step(+1);
            break;
        case 1:
            Key(Qt::Key_PageUp);
            model.Step(-1);
            break;
        case 2:
            Key(Qt::Key_Home, Qt::ControlModifier);
            model.GoTo(1);
            break;
        case 3:
            Key(Qt::Key_End, Qt::ControlModifier);
            if (const int marked = model.FirstMarkedSecond())
                model.GoTo(marked);
            break;
        case 4:
            Key(Qt::Key_N, Qt::AltModifier);
            model.Step(+1);
            break;
        default:
            Key(Qt::Key_P, Qt::AltModifier);
            model.Step(-1);
        }
    }

    // The keys with Shift, which stretch the selection; the page keys a few
    // times over, as a hand holds them.
    void StretchKey() {
        switch (Uniform(0, 5)) {
        case 0:
        case 1:
            for (int presses = Uniform(1, 12); presses > 0; --presses) {
                Key(Qt::Key_PageDown, Qt::ShiftModifier);
                if (model.second < LastSecond)
                    model.Stretch(model.second + 1);
            }
            break;
        case 2:
        case 3:
            for (int presses = Uniform(1, 12); presses > 0; --presses) {
                Key(Qt::Key_PageUp, Qt::ShiftModifier);
                if (model.second > 1)
                    model.Stretch(model.second - 1);
            }
            break;
        case 4:
            Key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
            model.Stretch(1);
            break;
        default:
            Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
            if (const int marked = model.FirstMarkedSecond())
                model.Stretch(marked);
        }
    }

    // Select Seconds, answered as a user does: both numbers typed, then
    // Enter; now and then the last before the first, which it refuses.
    void SelectSeconds() {
        const int choice = Uniform(0, 7);
        const int first = Uniform(0, 3) == 0 ? Uniform(LastSecond - 30, LastSecond) : Uniform(1, LastSecond);
        const int last = std::min(LastSecond, first + (Uniform(0, 3) == 0 ? Uniform(0, 300) : Uniform(0, 12)));
        const bool cancel = choice == 0;
        const bool backwards = choice == 1 && first < last;
        bool answered = false;
        bool stayedOpen = false;
        Seconds opened;
        uitest::WhenModal<SelectSecondsDialog>([&](SelectSecondsDialog *dialog) {
            answered = true;
            opened = {dialog->FirstSecondBox->value(), dialog->LastSecondBox->value()};
            // Tab selects the next box's number only in the active window,
            // which the offscreen platform makes of a new dialog late, or
            // under load not at all; a hand types once the dialog has come up.
            QApplication::setActiveWindow(dialog);
            if (cancel) {
                QTest::keyClick(dialog->FirstSecondBox, Qt::Key_Escape);
                return;
            }
            QTest::keyClicks(dialog->FirstSecondBox, QString::number(backwards ? last : first));
            QTest::keyClick(dialog->FirstSecondBox, Qt::Key_Tab);
            QTest::keyClicks(dialog->LastSecondBox, QString::number(backwards ? first : last));
            QTest::keyClick(dialog->LastSecondBox, Qt::Key_Return);
            if (backwards) {
                stayedOpen = dialog->isVisible();
                QTest::keyClick(dialog->FirstSecondBox, Qt::Key_Escape);
            }
        });
        Command("SelectSeconds1", Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY2(answered, qPrintable(Where() + ": no Select Seconds dialog"));
        QVERIFY2(opened == model.Selection(),
                 qPrintable(Where() +
                            QStringLiteral(": Select Seconds opened on %1-%2").arg(opened.first).arg(opened.last)));
        QVERIFY2(!backwards || stayedOpen,
                 qPrintable(Where() + QStringLiteral(": Select Seconds took %1-%2").arg(last).arg(first)));
        if (!cancel && !backwards)
            model.Select({last, first});
    }

    // A click, or a press and a drag, in the overview; with Shift they
    // stretch the selection.
    void PointAtOverview(bool shift) {
        QWindow *window = form->windowHandle();
        const auto at = [this](int x) { return uitest::InWindow(form->OverviewPanel, QPoint(x, 20)); };
        // The strip keeps the span it had at the press until the release.
        const int span = model.OverviewSpan();
        const auto secondAt = [span](int x) { return std::clamp(x * span / 750 + 1, 1, span); };
        const auto choose = [this, shift](int second) {
            if (shift)
                model.Stretch(second);
            else
                model.GoTo(second);
        };
        // Past the press only another second counts.
        const auto follow = [&](int x) {
            if (const int second = secondAt(x); second != model.second)
                choose(second);
        };
        const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
        int x = Uniform(0, 749);
        QTest::mousePress(window, Qt::LeftButton, modifiers, at(x));
        choose(secondAt(x));
        for (int moves = Uniform(0, 2); moves > 0; --moves) {
            x = Uniform(-50, 800);
            QTest::mouseMove(window, at(x));
            follow(x);
        }
        QTest::mouseRelease(window, Qt::LeftButton, modifiers, at(x));
        follow(x);
    }

    void Compare() {
        // The window keeps its focus widget while a dialog or a pop-up has
        // the keyboard, and gives it back when it is active again.
        QWidget *focused = form->focusWidget();
        QWidget *expected = ExpectedFocus();
        QVERIFY2(focused == expected,
                 qPrintable(Where() + ": the focus is on " + (focused ? focused->objectName() : "nothing") +
                            ", the model's on " + expected->objectName()));
        QVERIFY2(form->FrameLabel->text() == QStringLiteral("%1").arg(model.second, 5, 10, QLatin1Char('0')),
                 qPrintable(Where() + ": second display " + form->FrameLabel->text()));
        const scene::SecondSpan selected = form->Selection();
        QVERIFY2(form->CurrentSecond == model.second && selected.first == model.Selection().first &&
                     selected.last == model.Selection().last,
                 qPrintable(Where() + QStringLiteral(": second %1 of %2-%3 selected, the model %4 of %5-%6")
                                          .arg(form->CurrentSecond)
                                          .arg(selected.first)
                                          .arg(selected.last)
                                          .arg(model.second)
                                          .arg(model.Selection().first)
                                          .arg(model.Selection().last)));
        const QStringList items{form->CopySecond1->text(), form->PasteSecond1->text(), form->ClearSecond1->text(),
                                form->InsertSecond1->text(), form->DeleteSecond1->text()};
        const QStringList expectedItems{model.CopyItem(), model.PasteItem(), model.ClearItem(), model.InsertItem(),
                                        model.DeleteItem()};
        QVERIFY2(items == expectedItems,
                 qPrintable(Where() + ": the Edit items say " + items.join(QStringLiteral(" | ")) + ", the model " +
                            expectedItems.join(QStringLiteral(" | "))));
        QVERIFY2(form->PasteRepeatedly1->isEnabled() == (model.Selection().first < LastSecond),
                 qPrintable(Where() + ": Paste Repeatedly enabled or not from the wrong second"));
        QVERIFY2(form->StatusBar1Panel->text() == model.status, qPrintable(Where() + ": status bar"));
        QVERIFY2(form->CurrentFileName == model.fileName,
                 qPrintable(Where() + ": current file " + form->CurrentFileName));
        QVERIFY2(form->Undo1->text() == model.UndoText() && form->Undo1->isEnabled() == (model.done > 0),
                 qPrintable(Where() + ": " + form->Undo1->text() + ", the model " + model.UndoText()));
        QVERIFY2(form->Redo1->text() == model.RedoText() &&
                     form->Redo1->isEnabled() == (model.done < model.history.size()),
                 qPrintable(Where() + ": " + form->Redo1->text() + ", the model " + model.RedoText()));
        for (int slot = 1; slot <= Slots; ++slot) {
            const bool marked = model.Marked(Model::FrameOf(model.second, slot));
            auto *label = qobject_cast<QLabel *>(form->FindComponent(QStringLiteral("TimeLabel%1").arg(slot)));
            QVERIFY2((label->palette().color(QPalette::WindowText) == look::Red) == marked &&
                         label->font().bold() == marked,
                     qPrintable(Where() + QStringLiteral(": ruler label %1").arg(slot)));
            for (int row = 1; row <= Rows; ++row) {
                const SpotPanel *spot = SpotAt(row, slot);
                const Spot shown{ColourOf(spot->Color()), IsLevelRow(row) ? spot->Tag() : 0, spot->Caption(),
                                 spot->Hint()};
                const Spot &expected = model.grid[row][slot];
                QVERIFY2(shown == expected,
                         qPrintable(Where() + QStringLiteral(": spot row %1 slot %2 shows colour %3 tag %4 \"%5\", "
                                                             "the model colour %6 tag %7 \"%8\"")
                                                  .arg(row)
                                                  .arg(slot)
                                                  .arg(int(shown.colour))
                                                  .arg(shown.tag)
                                                  .arg(shown.caption)
                                                  .arg(int(expected.colour))
                                                  .arg(expected.tag)
                                                  .arg(expected.caption)));
                ++comparedSpots;
            }
        }
        for (int slot = 1; slot <= Slots; ++slot) {
            const int frame = Model::FrameOf(model.second, slot);
            const bool marked = std::binary_search(model.markedFrames.begin(), model.markedFrames.end(), frame);
            QVERIFY2(form->TimePanel->Marked()[std::size_t(slot - 1)] == marked,
                     qPrintable(Where() + QStringLiteral(": the ruler's timing mark of slot %1").arg(slot)));
        }
        // The overview shows the scene as Save would write it.
        const Bytes stored = model.AsStored();
        scene::FrameBuffer scene;
        std::copy(stored.begin(), stored.end(), scene.Bytes().begin());
        const scene::OverviewScale scale{model.OverviewSpan(), 750};
        const scene::SceneOverview &overview = form->OverviewPanel->Overview();
        QVERIFY2(overview.Scale() == scale, qPrintable(Where() + QStringLiteral(": the overview spans %1 seconds, "
                                                                                "the model %2")
                                                                     .arg(overview.Scale().span)
                                                                     .arg(scale.span)));
        QVERIFY2(overview.Columns() == scene::SummarizeColumns(scene, scale),
                 qPrintable(Where() + ": the overview's columns differ from the model's scene"));
    }

private slots:
    void initTestCase() { KeepSettingsReadOnly(); }
    void init() {
        // A dialog that nobody answers fails the run instead of hanging it.
        stuckDialogs = std::make_unique<QTimer>();
        connect(stuckDialogs.get(), &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            stuckTicks = modal && modal == lastModal ? stuckTicks + 1 : 0;
            lastModal = modal;
            if (stuckTicks >= 30) {
                stuckDialog = modal->metaObject()->className() + QStringLiteral(" during ") + Where();
                qobject_cast<QDialog *>(modal)->reject();
            }
        });
        stuckDialogs->start(100);
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        form = std::make_unique<TMainForm>();
        form->SpotMoveWait = 0;
        form->Clipboard = {[this] { return clipboard; }, [this](const QString &text) { clipboard = text; }};
        clipboard.clear();
        copied.reset();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QApplication::setActiveWindow(form.get());
        model = Model();
    }
    void cleanup() {
        stuckDialogs.reset();
        form.reset();
        folder.reset();
    }

    void randomUserSessionsMatchTheModel() {
        bool seeded = false;
        seed = qEnvironmentVariableIntValue("MODEL_TEST_SEED", &seeded);
        if (!seeded)
            seed = std::random_device{}();
        random.seed(seed);
        const int actions =
            qEnvironmentVariableIsSet("MODEL_TEST_ACTIONS") ? qEnvironmentVariableIntValue("MODEL_TEST_ACTIONS") : 3000;
        qInfo("model test seed %u (replay with MODEL_TEST_SEED=%u), %d actions", seed, seed, actions);

        // Weighted like a real session: mostly spot edits, some stepping, few file commands.
        const std::vector<int> weights{30, 6, 10, 5, 5, 8, 7, 1, 2, 1, 2,  1, 10, 3,  4,
                                       3,  4, 4,  2, 4, 2, 4, 1, 3, 2, 16, 6, 5,  24, 4};
        std::discrete_distribution<int> pick(weights.begin(), weights.end());
        for (int action = 0; action < actions; ++action) {
            const int row = Uniform(1, Rows);
            const int slot = Uniform(1, Slots);
            const int kind = pick(random);
            context = QStringLiteral("action %1 (kind %2, row %3, slot %4)").arg(action).arg(kind).arg(row).arg(slot);
            switch (kind) {
            case 0:
                ClickSpot(row, slot, false);
                break;
            case 1:
                // On level rows the first click's dialog takes the second click.
                ClickSpot(row, slot, !IsLevelRow(row));
                break;
            case 2:
                Drag(row, slot);
                break;
            case 3:
                Popup(row, slot, Uniform(0, 1) == 0);
                break;
            case 4: {
                const Bytes before = model.frames;
                uitest::Click(qobject_cast<QLabel *>(form->FindComponent(QStringLiteral("TimeLabel%1").arg(slot))));
                model.MarkEnd(slot);
                model.Record(QStringLiteral("End of Scene"), before, model.second);
                break;
            }
            case 5:
                uitest::Click(form->NextButton);
                model.Step(+1);
                model.FocusButton(true);
                break;
            case 6:
                uitest::Click(form->PrevButton);
                model.Step(-1);
                model.FocusButton(false);
                break;
            case 7: {
                // Holding Next down long enough to wrap around the last second.
                for (int presses = Uniform(1, LastSecond + 2); presses > 0; --presses) {
                    form->NextButton->click();
                    model.Step(+1);
                }
                break;
            }
            case 8:
                Save();
                break;
            case 9:
                SaveAs();
                break;
            case 10:
                Load();
                break;
            case 11: {
                const Bytes before = model.frames;
                const Model::File fileBefore = model.CurrentFile();
                form->findChild<QAction *>(QStringLiteral("N2"))->trigger();
                model.Cleared();
                model.Record(QStringLiteral("New"), before, 1, fileBefore);
                break;
            }
            case 12:
                UndoOrRedo();
                break;
            case 13:
                GoToSecond();
                break;
            case 14:
                NavigationKey();
                break;
            case 15:
                CopySeconds();
                break;
            case 16:
                PutTextOnClipboard();
                break;
            case 17:
                PasteSeconds();
                break;
            case 18:
                PasteRepeatedly();
                break;
            case 19:
                ChangeSelectedSeconds();
                break;
            case 20:
                Fade();
                break;
            case 21:
                PointAtOverview(false);
                break;
            case 22:
                ImportTimingMarks();
                break;
            case 23:
                TimingMarkKey();
                break;
            case 24:
                PulseAtTimingMarks();
                break;
            case 25:
                StretchKey();
                break;
            case 26:
                SelectSeconds();
                break;
            case 27:
                PointAtOverview(true);
                break;
            case 28:
                GridKey();
                break;
            default:
                LeaveTheGrid();
            }
            QVERIFY2(stuckDialog.isEmpty(), qPrintable(QStringLiteral("unanswered dialog: ") + stuckDialog));
            if (QTest::currentTestFailed())
                return;
            Compare();
            if (QTest::currentTestFailed())
                return;
        }
        qInfo("%d actions compared: %d spot states and %d saved files matched the model; %d of %d Edit commands "
              "acted on several seconds",
              actions, comparedSpots, savesCompared, editsOfSeveralSeconds, edits);
    }
};

QTEST_MAIN(ModelTest)
#include "ModelTest.moc"
