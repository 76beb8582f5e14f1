/*
 * Checks that SceneHistory takes a FrameBuffer back and forth byte for byte, keeps to its bounds
 * on steps and bytes, and hands back the name, second, file and selection that belong to each side
 * of a step. Most tests go through Perform, which copies a region, runs an action on the buffer
 * and records both copies. A randomised fixture keeps its own list of scenes beside the history
 * and compares the two after every turn. A second group records made-up changes at chosen places
 * and works out independently how many bytes the history should hold for them. The remaining cases
 * take single rules one at a time: dropped redo steps, the two bounds, reused memory, file names
 * after a Save As, and refused arguments.
 */
#include "scene/SceneHistory.h"
#include "scene/SecondEdits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace scene {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The region of an action that stays within one second, such as a click.
constexpr std::size_t SecondBytes = SlotsPerSecond * sizeof(FrameRecord);

// Returns a copy and not a view: the action that follows writes to the same buffer, and a view
// taken before it would then show the new bytes.
Bytes Region(const FrameBuffer &buffer, std::size_t offset, std::size_t size) {
    const auto bytes = buffer.Bytes().subspan(offset, size);
    return Bytes(bytes.begin(), bytes.end());
}

// What the window does around an action: keep the region, act, record.
bool Perform(SceneHistory &history, FrameBuffer &buffer, const std::string &name, int second, std::size_t offset,
             std::size_t size, const std::function<void(FrameBuffer &)> &action,
             std::optional<FileState> fileBefore = {}, std::optional<FileState> fileAfter = {}) {
    // Must be copied before the action runs. The history learns only of this region, so a write of
    // the action outside it would go unrecorded and remain after an undo.
    const Bytes before = Region(buffer, offset, size);
    action(buffer);
    // With the default arguments the step carries no file. That differs from a FileState of two
    // empty strings, which is a state of its own that Undo and Redo give back.
    return history.Record(name, second, offset, before, Region(buffer, offset, size), std::move(fileBefore),
                          std::move(fileAfter));
}

// Toggles what is there: a level other than 0 goes to 0, a level of 0 to 100, and a switch flips.
// Clicks on one place therefore keep making changes, which tests that repeat the same click rely
// on. The whole second is given to the history although one frame changes.
bool Click(SceneHistory &history, FrameBuffer &buffer, int second, int slot, int output,
           const std::string &name = "Click") {
    return Perform(history, buffer, name, second, OffsetOfSecond(second), SecondBytes, [&](FrameBuffer &scene) {
        const int frame = FrameOf(second, slot);
        if (IsLevelOutput(output))
            scene.SetLevel(frame, output, scene.Level(frame, output) ? 0 : 100);
        else
            scene.SetSwitch(frame, output, !scene.SwitchOn(frame, output));
    });
}

// The seed fixes the content, so two buffers filled with the same seed are equal. A lowest of 1
// leaves no zero byte, so that filling an empty scene changes every byte of it.
void FillRandom(FrameBuffer &buffer, unsigned seed, int lowest = 0) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(lowest, 255);
    for (auto &value : buffer.Bytes())
        value = static_cast<std::uint8_t>(byte(random));
}

// ---------------------------------------------------------------------------
// A random mix of the window's actions, undos and redos, checked against the
// list of scenes it went through. Small bounds make the history drop steps
// on the way, which the list follows.

struct Bounds {
    // Becomes part of the test's name, so it must be unique in its list and hold only letters,
    // digits and underscores, as GoogleTest demands.
    const char *name;
    std::size_t maxSteps;
    std::size_t maxBytes;
    // GoogleTest finds this by argument-dependent lookup and shows the name for a failing case,
    // not the bytes of the struct.
    friend void PrintTo(const Bounds &bounds, std::ostream *out) { *out << bounds.name; }
};

// Entries that leave the byte bound at its default are held to an exact step count by
// FollowDroppedSteps; with a smaller byte bound only the upper limits are checked.
const Bounds BoundsToTry[] = {
    {"Defaults", SceneHistory::DefaultMaxSteps, SceneHistory::DefaultMaxBytes},
    {"FiveSteps", 5, SceneHistory::DefaultMaxBytes},
    {"OneStep", 1, SceneHistory::DefaultMaxBytes},
    // A Load over a full scene takes about two scene images and a New about
    // one, so these drop steps for bytes, and the smaller one drops some
    // Loads as soon as they are made.
    {"ThreeSceneImages", SceneHistory::DefaultMaxSteps, 3 * BufferBytes},
    {"OneAndAHalfSceneImages", SceneHistory::DefaultMaxSteps, BufferBytes * 3 / 2},
};

// What the history should report for a step: Undo gives fileBefore, Redo gives fileAfter, and both
// give the name and the second.
struct ModelStep {
    std::string name;
    int second;
    std::optional<FileState> fileBefore;
    std::optional<FileState> fileAfter;
};

// Keeps a plain list of scenes beside the history under test. Between turns scenes_ has one entry
// more than steps_, and buffer_ equals scenes_[position_]. Entries below position_ in steps_ can
// be undone, those from position_ on can be redone.
class HistoryModelTest : public testing::TestWithParam<Bounds> {
protected:
    // Picks an action and its region, runs it through Perform, then brings the model into line.
    // Its fatal assertions end only this function, so the caller has to wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void Act(std::mt19937 &random) {
        // Both ends are included. Every draw comes from the one generator, so the seed of the test
        // settles the whole sequence of actions.
        const auto pick = [&](int lowest, int highest) {
            return std::uniform_int_distribution<int>(lowest, highest)(random);
        };
        const int second = pick(1, LastSecond);
        const int slot = pick(1, SlotsPerSecond);
        const int output = pick(1, OutputCount);
        const std::size_t secondOffset = OffsetOfSecond(second);
        const FileState named{"/home/user/scenes/scene-" + std::to_string(pick(0, 99)) + ".scn", "a status text"};
        const FileState unnamed{"", ""};
        ModelStep step{"", second, std::nullopt, std::nullopt};
        // The actions capture locals by reference, step among them. That holds because Perform
        // runs them before Act returns; an action kept for longer would refer to dead variables.
        std::function<void(FrameBuffer &)> action;
        std::size_t offset = secondOffset;
        std::size_t size = SecondBytes;
        switch (pick(0, 9)) {
        case 0:
        case 1:
        case 2:
            step.name = "Click";
            // Levels come out as 0, 40, 80 or 120, so a click may set the level already there and
            // change nothing, which must then not be recorded.
            action = [&](FrameBuffer &scene) {
                const int frame = FrameOf(second, slot);
                if (IsLevelOutput(output))
                    scene.SetLevel(frame, output, static_cast<std::uint8_t>(pick(0, 3) * 40));
                else
                    scene.SetSwitch(frame, output, !scene.SwitchOn(frame, output));
            };
            break;
        case 3:
            step.name = "Drag";
            // Leaves level outputs alone and turns switches on only, so a drag over a level
            // output, or over switches already on, is another action without a change.
            action = [&](FrameBuffer &scene) {
                const int last = pick(slot, SlotsPerSecond);
                for (int k = slot; k <= last; ++k)
                    if (!IsLevelOutput(output))
                        scene.SetSwitch(FrameOf(second, k), output, true);
            };
            break;
        case 4:
            step.name = pick(0, 1) ? "Select All" : "Deselect All";
            action = [&](FrameBuffer &scene) {
                // Read from the step when the action runs, so the name chosen above decides what
                // it does.
                const bool on = step.name == "Select All";
                for (int k = 1; k <= SlotsPerSecond; ++k)
                    if (IsLevelOutput(output))
                        scene.SetLevel(FrameOf(second, k), output, on ? 127 : 0);
                    else
                        scene.SetSwitch(FrameOf(second, k), output, on);
            };
            break;
        case 5:
            step.name = "End of Scene";
            // The region is the whole buffer here, as for New and Load, because these actions are
            // not confined to the chosen second.
            offset = 0;
            size = BufferBytes;
            action = [&](FrameBuffer &scene) { scene.MarkEndOfScene(second, slot); };
            break;
        case 6:
            // Replaces the whole step, since New goes to second 1 and changes the file from a
            // named to an unnamed one. It therefore counts as a step even when the scene is empty
            // already.
            step = {"New", 1, named, unnamed};
            offset = 0;
            size = BufferBytes;
            action = [](FrameBuffer &scene) { scene.Clear(); };
            break;
        case 7:
            step = {"Load", 1, unnamed, named};
            offset = 0;
            size = BufferBytes;
            action = [&](FrameBuffer &scene) {
                // The sparse choice writes up to 50 frames over the scene as it stands and clears
                // nothing first. A frame may be picked twice, and with 0 frames only the file
                // changes.
                if (pick(0, 1))
                    FillRandom(scene, random());
                else // a sparse scene: most frames empty
                    for (int frames = pick(0, 50); frames > 0; --frames)
                        scene.Frame(pick(1, FrameCount)) = {static_cast<std::uint8_t>(pick(0, 255)), 0, 9};
            };
            break;
        case 8:
            step.name = "Level";
            // Starts at any byte, without regard to frames. The size is at most 300 and is cut at
            // the end of the buffer: 10 bytes before the end it is at most 10. A size of 0 gives
            // an empty region.
            offset = static_cast<std::size_t>(pick(0, static_cast<int>(BufferBytes) - 1));
            size =
                static_cast<std::size_t>(pick(0, static_cast<int>(std::min<std::size_t>(BufferBytes - offset, 300))));
            action = [&](FrameBuffer &scene) {
                // About one byte in three is written, which gives short runs of changes with short
                // gaps between them.
                for (std::size_t i = offset; i < offset + size; ++i)
                    if (pick(0, 2) == 0)
                        scene.Bytes()[i] = static_cast<std::uint8_t>(pick(0, 255));
            };
            break;
        default:
            step.name = "Nothing";
            action = [](FrameBuffer &) {};
            break;
        }
        const bool recorded =
            Perform(history_, buffer_, step.name, step.second, offset, size, action, step.fileBefore, step.fileAfter);
        // Record must answer true exactly when the scene or the file state changed. The model is
        // not updated yet, so scenes_[position_] is still the scene before the action.
        ASSERT_EQ(recorded, buffer_ != scenes_[position_] || step.fileBefore != step.fileAfter);
        // An action without effect leaves the model as it is, the steps that can be redone
        // included, as the history must too.
        if (!recorded)
            return;
        // Drops what could still be redone before the new step goes on. At position 2 of 5 steps,
        // 3 scenes and 2 steps stay; after the two push_backs there are 4 and 3, and the position
        // is 3.
        scenes_.resize(position_ + 1);
        steps_.resize(position_);
        scenes_.push_back(buffer_);
        steps_.push_back(step);
        ++position_;
        FollowDroppedSteps();
    }

    // Takes the steps the history dropped for its bounds off the front of the model. How many it
    // dropped is read from StepCount, so the limits are checked first, and that it dropped the
    // oldest shows only later, when undo meets the expected scenes. With 6 steps in the model and
    // a bound of 5, one step and one scene go and the position falls from 6 to 5.
    void FollowDroppedSteps() {
        const Bounds &bounds = GetParam();
        // Must come before the subtraction below, which is unsigned and would wrap if the history
        // held more steps than the model.
        ASSERT_LE(history_.StepCount(), steps_.size());
        ASSERT_LE(history_.StepCount(), bounds.maxSteps);
        ASSERT_LE(history_.HeldBytes(), bounds.maxBytes);
        // At the default byte bound the test expects no step to be dropped for its bytes, so the
        // step bound alone settles the count.
        if (bounds.maxBytes == SceneHistory::DefaultMaxBytes) {
            ASSERT_EQ(history_.StepCount(), std::min(steps_.size(), bounds.maxSteps));
        }
        const std::size_t dropped = steps_.size() - history_.StepCount();
        steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(dropped));
        // The scene before the oldest remaining step becomes scenes_[0]. It is the furthest that
        // undo can reach from now on.
        scenes_.erase(scenes_.begin(), scenes_.begin() + static_cast<std::ptrdiff_t>(dropped));
        position_ -= dropped;
    }

    // Needs a step to undo, which the caller checks with CanUndo; at position 0 the index would
    // wrap. The scene itself is compared afterwards, in ExpectAtModelPosition.
    void Undo() {
        const ModelStep &step = steps_[position_ - 1];
        const StepOutcome outcome = history_.Undo(buffer_);
        --position_;
        EXPECT_EQ(outcome.name, step.name);
        EXPECT_EQ(outcome.second, step.second);
        EXPECT_EQ(outcome.file, step.fileBefore);
    }

    // The step to redo is the one at position_, so it is fetched before the position moves on.
    // Needs CanRedo.
    void Redo() {
        const ModelStep &step = steps_[position_];
        const StepOutcome outcome = history_.Redo(buffer_);
        ++position_;
        EXPECT_EQ(outcome.name, step.name);
        EXPECT_EQ(outcome.second, step.second);
        EXPECT_EQ(outcome.file, step.fileAfter);
    }

    void ExpectAtModelPosition(int turn) {
        // Compared inside ASSERT_TRUE, so a mismatch prints the turn and the position and not the
        // contents of two buffers.
        ASSERT_TRUE(buffer_ == scenes_[position_]) << "turn " << turn << ", position " << position_;
        ASSERT_EQ(history_.CanUndo(), position_ > 0);
        ASSERT_EQ(history_.CanRedo(), position_ < steps_.size());
        // At either end of the list the history must answer with an empty name and not fail.
        EXPECT_EQ(history_.UndoName(), position_ > 0 ? steps_[position_ - 1].name : "");
        EXPECT_EQ(history_.RedoName(), position_ < steps_.size() ? steps_[position_].name : "");
    }

    SceneHistory history_{GetParam().maxSteps, GetParam().maxBytes};
    // Must stay declared before scenes_, which copies it as its first entry: members are
    // initialised in the order of their declaration.
    FrameBuffer buffer_;
    std::vector<FrameBuffer> scenes_{buffer_}; // scenes_[i] follows steps_[i - 1]
    std::vector<ModelStep> steps_;
    // How many of the steps in steps_ are applied to buffer_, and so the index of the present
    // scene in scenes_.
    std::size_t position_ = 0;
};

// Runs 400 turns from a fixed seed. Choices 0 to 3 act, 4 to 6 undo and 7 to 9 redo; 6 and 9 go
// all the way, since 1000 is more than the steps that 400 turns can make. The state is checked
// after each turn, also when nothing moved.
TEST_P(HistoryModelTest, BufferIsTheSceneOfItsPlaceAfterAnyUndoAndRedo) {
    std::mt19937 random(2024);
    for (int turn = 0; turn < 400; ++turn) {
        const int choice = std::uniform_int_distribution<int>(0, 9)(random);
        if (choice < 4) {
            ASSERT_NO_FATAL_FAILURE(Act(random));
        } else if (choice < 7 && history_.CanUndo()) {
            // Sometimes all the way back, to reach the oldest step kept.
            for (int times = choice == 6 ? 1000 : 1; times > 0 && history_.CanUndo(); --times)
                Undo();
        } else if (history_.CanRedo()) {
            // Choices 4 to 6 also come here when there is nothing to undo, and then redo a single
            // step.
            for (int times = choice == 9 ? 1000 : 1; times > 0 && history_.CanRedo(); --times)
                Redo();
        }
        ASSERT_NO_FATAL_FAILURE(ExpectAtModelPosition(turn));
    }
}

INSTANTIATE_TEST_SUITE_P(Bounds, HistoryModelTest, testing::ValuesIn(BoundsToTry),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Exact bytes back for regions at the edges of the buffer and for patterns
// of change that take each way of storing them, undone and redone twice.

struct Place {
    const char *name;
    // Counted in bytes from the start of the buffer. It also sets how many bytes the gap before
    // the first stored run takes.
    std::size_t offset;
    std::size_t size;
    friend void PrintTo(const Place &place, std::ostream *out) { *out << place.name; }
};

// Regions of one byte are among them, so a pattern must work where the first byte is also the
// last. The odd one starts at 1001 = 8 * 125 + 1 and so lies off the edges of eight-byte words.
const Place Places[] = {
    {"FirstByte", 0, 1},
    {"LastByte", BufferBytes - 1, 1},
    {"WholeBuffer", 0, BufferBytes},
    {"FirstSecond", OffsetOfSecond(1), SecondBytes},
    {"EndingAtTheLastByte", BufferBytes - SecondBytes, SecondBytes},
    {"OddStartAndSize", 1001, 333},
};

// The two sides come in already sized to the region. A pattern must keep that size and leave the
// sides different, or the test stops at its ASSERT_NE.
struct Pattern {
    const char *name;
    // Fills both sides of a region; the first or last byte always changes.
    std::function<void(Bytes &before, Bytes &after, std::mt19937 &random)> fill;
    friend void PrintTo(const Pattern &pattern, std::ostream *out) { *out << pattern.name; }
};

// Draws from the caller's generator, so calling it for both sides gives them different contents. A
// lowest of 1 keeps zero out.
void Randomise(Bytes &bytes, std::mt19937 &random, int lowest = 0) {
    std::uniform_int_distribution<int> byte(lowest, 255);
    for (auto &value : bytes)
        value = static_cast<std::uint8_t>(byte(random));
}

const Pattern Patterns[] = {
    {"OneBitOfTheLastByte",
     [](Bytes &before, Bytes &after, std::mt19937 &random) {
         Randomise(before, random);
         after = before;
         after.back() ^= 0x10;
     }},
    {"AllToZero",
     [](Bytes &before, Bytes &after, std::mt19937 &random) {
         // No old byte is zero, so the whole region is one run of changes whose new side is a
         // single repeated value.
         Randomise(before, random, 1);
         std::fill(after.begin(), after.end(), 0);
     }},
    {"ZeroToRandom",
     [](Bytes &before, Bytes &after, std::mt19937 &random) {
         std::fill(before.begin(), before.end(), 0);
         Randomise(after, random, 1);
     }},
    {"RandomToRandom",
     [](Bytes &before, Bytes &after, std::mt19937 &random) {
         Randomise(before, random);
         Randomise(after, random);
         // Two random bytes can be equal by chance, which would leave a one-byte region unchanged.
         // Adding 1 always differs, as 255 wraps to 0.
         after.front() = static_cast<std::uint8_t>(before.front() + 1);
     }},
    {"EveryOtherByte",
     [](Bytes &before, Bytes &after, std::mt19937 &) {
         // Changed single bytes with one equal byte between them. Merging the next one adds two
         // bytes to the new side, while a run apart takes four with its gap, so the region ends up
         // as one run.
         std::fill(before.begin(), before.end(), 0);
         for (std::size_t i = 0; i < after.size(); ++i)
             after[i] = i % 2 ? 0 : 7;
     }},
    // Gaps of 1 to 12 equal bytes that match the repeated old side.
    {"GapsOfEachLength",
     [](Bytes &before, Bytes &after, std::mt19937 &) {
         std::fill(before.begin(), before.end(), 0);
         std::fill(after.begin(), after.end(), 0);
         // The index moves by the present gap before the gap grows, so changes fall on 0, 2, 5, 9
         // and so on. Two singles apart take 3 + 1 + 3 = 7 bytes; merged over a gap of three they
         // take 1 + 1 + 5 = 7 and join, over four they take 8 and stay apart.
         for (std::size_t i = 0, gap = 1; i < after.size(); i += gap + 1, gap = gap % 12 + 1)
             after[i] = 9;
     }},
    // Runs that each repeat a value, a different one each, one byte apart.
    {"RepeatedRunsOfDifferentValues",
     [](Bytes &before, Bytes &after, std::mt19937 &) {
         // Eight bytes of 1, 2 or 3 and then an equal zero. Two such runs apart take 3 + 1 + 3 = 7
         // bytes; merged, the new side would no longer repeat and would take 17 bytes by itself,
         // so they stay apart.
         std::fill(before.begin(), before.end(), 0);
         for (std::size_t i = 0; i < after.size(); ++i)
             after[i] = i % 9 == 8 ? 0 : static_cast<std::uint8_t>(i / 9 % 3 + 1);
     }},
    {"ChangesAtWordEdges",
     [](Bytes &before, Bytes &after, std::mt19937 &random) {
         Randomise(before, random);
         after = before;
         // The pairs 7 and 8, 15 and 16, and 255 and 256 make runs that cross a word edge.
         // Positions beyond a short region are skipped. The last byte may coincide with one of the
         // listed ones; since the value is taken from before, writing it twice does not undo the
         // change.
         for (const std::size_t i : {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{15}, std::size_t{16},
                                     std::size_t{255}, std::size_t{256}, after.size() - 1})
             if (i < after.size())
                 after[i] = static_cast<std::uint8_t>(~before[i]);
     }},
    // A pulse on many beats: the level byte of three frames in a row, marks
    // 12 to 18 bytes apart, over bytes that may or may not equal their
    // neighbours, so that some runs stand alone and some merge.
    {"PulsesOnBeats",
     [](Bytes &before, Bytes &after, std::mt19937 &random) {
         Randomise(before, random);
         for (std::size_t i = 0; i < before.size(); i += 5)
             before[i] = 0;
         after = before;
         std::uniform_int_distribution<std::size_t> apart(4, 6);
         // Counts in frames of three bytes and changes the middle byte of each. A region of one
         // byte has no such byte, so the loop does nothing there.
         for (std::size_t frame = 0; 3 * frame + 1 < after.size(); frame += apart(random))
             for (std::size_t pulse = frame; pulse < frame + 3 && 3 * pulse + 1 < after.size(); ++pulse)
                 after[3 * pulse + 1] = static_cast<std::uint8_t>(before[3 * pulse + 1] + 1);
         // Makes sure of a change in the smallest region. Had the loop changed this byte already,
         // it would get the same value again.
         after.back() = static_cast<std::uint8_t>(before.back() + 1);
     }},
    // Two single changed bytes 2 to 9 bytes apart, over a side that repeats
    // across them on the old side only, or on neither; each pair far from the
    // next. Merged, some of them take fewer bytes than apart.
    {"PairsOfSinglesOverARepeatedSide",
     [](Bytes &before, Bytes &after, std::mt19937 &random) {
         Randomise(before, random);
         // Stretches of 640 zero bytes alternate with stretches of random ones, so pairs meet both
         // a repeated and a varied old side.
         for (std::size_t i = 0; i < before.size(); ++i)
             if (i / 640 % 2 == 0)
                 before[i] = 0;
         after = before;
         // The loop below needs at least three bytes, so in a one-byte region this is the only
         // change.
         after.front() = static_cast<std::uint8_t>(before.front() + 9);
         // The distance runs 2, 4, 6, 8, 10, 3, 5, 7, 9 and round again, leaving 1 to 9 equal
         // bytes inside a pair: up to one more than a merge may span. Pairs start 20 bytes apart,
         // so at least 9 equal bytes lie between them and no pair merges with the next.
         for (std::size_t i = 0, apart = 2; i + apart < after.size(); i += 20, apart = apart % 9 + 2) {
             after[i] = static_cast<std::uint8_t>(before[i] + 9);
             after[i + apart] = static_cast<std::uint8_t>(before[i + apart] + 9);
         }
     }},
    // Single changed bytes at every distance up to ten, the ends of 64-byte
    // stretches among them; then with pairs among them.
    {"SinglesAtEveryDistance",
     [](Bytes &before, Bytes &after, std::mt19937 &random) {
         Randomise(before, random);
         after = before;
         // Gaps go from 1 to 10 and start over. Where neither side repeats, only a gap of one
         // merges: 1 + 3 + 3 = 7 bytes against 3 + 1 + 3 = 7 apart, while a gap of two would take
         // 9.
         for (std::size_t i = 0, gap = 1; i < after.size(); i += gap + 1, gap = gap % 10 + 1)
             after[i] = static_cast<std::uint8_t>(before[i] ^ 0x40);
     }},
    {"SinglesAndPairsAtEveryDistance",
     [](Bytes &before, Bytes &after, std::mt19937 &random) {
         Randomise(before, random);
         after = before;
         std::uniform_int_distribution<int> pair(0, 3);
         for (std::size_t i = 0, gap = 1; i < after.size(); i += gap + 1, gap = gap % 10 + 1) {
             after[i] = static_cast<std::uint8_t>(before[i] ^ 0x40);
             // One change in four gets a changed neighbour. The index then moves onto that
             // neighbour, so the gap that follows is still counted from the end of the pair.
             if (pair(random) == 0 && i + 1 < after.size()) {
                 after[i + 1] = static_cast<std::uint8_t>(before[i + 1] ^ 0x02);
                 ++i;
             }
         }
     }},
    {"LongRunThenUnchanged",
     [](Bytes &before, Bytes &after, std::mt19937 &random) {
         Randomise(before, random);
         after = before;
         // Changes 300 bytes, or the whole of a smaller region. A length of 300 is stored as 1200,
         // which needs a varint of two bytes.
         for (std::size_t i = 0; i < std::min<std::size_t>(after.size(), 300); ++i)
             after[i] = static_cast<std::uint8_t>(before[i] ^ 0x81);
     }},
};

// Seven bits of the value go into a byte, and zero still takes one: 127 takes one byte, 128 two
// and 16384 three.
std::size_t VarintBytes(std::size_t value) {
    std::size_t bytes = 1;
    for (; value >= 0x80; value >>= 7)
        ++bytes;
    return bytes;
}

// What the history stores for a change, by its rule, found byte by byte: the
// runs of changed bytes, each side one repeated byte or all its bytes, a run
// merged into the one before over a gap of up to eight equal bytes when that
// takes no more bytes than the two apart; each run after the varint of its
// gap (from the start of the buffer for the first) and of its length << 2.
std::size_t StoredBytes(const Bytes &before, const Bytes &after, std::size_t offset) {
    // Takes 333 bytes going from random values to zero at offset 1001: the gap of 1001 takes 2
    // bytes, the length 333 << 2 = 1332 takes 2, the old side 333 and the new side 1, which is 338
    // in all.
    struct Run {
        std::size_t start;
        std::size_t length;
        bool oldRepeated;
        bool newRepeated;
        // Leaves out the varint of the gap before the run, which the callers add. One changed byte
        // costs 1 + 1 + 1 = 3; from a length of 32 on the length needs two bytes, as 32 << 2 is
        // 128.
        std::size_t Cost() const {
            return VarintBytes(length << 2) + (oldRepeated ? 1 : length) + (newRepeated ? 1 : length);
        }
    };
    // Covers from up to but not including to. The range must not be empty, as the byte at from is
    // the one the others are compared with.
    const auto repeats = [](const Bytes &side, std::size_t from, std::size_t to) {
        return std::all_of(side.begin() + std::ptrdiff_t(from), side.begin() + std::ptrdiff_t(to),
                           [&](std::uint8_t byte) { return byte == side[from]; });
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < before.size();) {
        if (before[i] == after[i]) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < before.size() && before[end] != after[end])
            ++end;
        const Run run{i, end - i, repeats(before, i, end), repeats(after, i, end)};
        if (!runs.empty()) {
            Run &last = runs.back();
            // At least 1, because a run extends as far as the bytes differ and so ends at an equal
            // byte.
            const std::size_t gap = i - (last.start + last.length);
            // The equal bytes of the gap become part of the merged run, so a side counts as
            // repeated only if they hold the same value as the runs around them.
            const Run merged{last.start, end - last.start, last.oldRepeated && repeats(before, last.start, end),
                             last.newRepeated && repeats(after, last.start, end)};
            // A tie merges. The gap in front of the earlier run costs the same either way and is
            // left out of the comparison.
            if (gap <= 8 && merged.Cost() <= last.Cost() + VarintBytes(gap) + run.Cost()) {
                // The merged run stays the last one, so the next run is weighed against all of it
                // and a chain of short gaps can grow into a single run.
                last = merged;
                i = end;
                continue;
            }
        }
        runs.push_back(run);
        i = end;
    }
    std::size_t bytes = 0;
    std::size_t end = 0;
    for (const Run &run : runs) {
        // With end at 0 the first gap is the distance from the start of the buffer; later ones
        // count the equal bytes since the run before.
        bytes += VarintBytes(offset + run.start - end) + run.Cost();
        end = offset + run.start + run.length;
    }
    return bytes;
}

class HistoryBytesTest : public testing::TestWithParam<std::tuple<Place, Pattern>> {};

TEST_P(HistoryBytesTest, UndoAndRedoGiveBackEveryByteAndTouchNothingElse) {
    const auto &[place, pattern] = GetParam();
    std::mt19937 random(5);
    FrameBuffer buffer;
    FillRandom(buffer, 3); // so that a write outside the region shows
    Bytes before(place.size);
    Bytes after(place.size);
    pattern.fill(before, after, random);
    ASSERT_NE(before, after);
    // Lays the old side over the random scene, takes a snapshot, and does the same with the new
    // side. The buffer is left in the state after the change, which the first Undo starts from.
    std::copy(before.begin(), before.end(), buffer.Bytes().begin() + static_cast<std::ptrdiff_t>(place.offset));
    const FrameBuffer sceneBefore = buffer;
    std::copy(after.begin(), after.end(), buffer.Bytes().begin() + static_cast<std::ptrdiff_t>(place.offset));
    const FrameBuffer sceneAfter = buffer;

    SceneHistory history;
    ASSERT_TRUE(history.Record("Level", 7, place.offset, before, after));
    // The step holds its runs as the rule stores them, beside what a step of
    // a few bytes, kept inside its record, costs.
    SceneHistory small;
    // Changes byte 0 alone, which takes 1 + 3 = 4 bytes and fits in the record. Name and second
    // match the step under test, so only the runs can make the two counts differ.
    small.Record("Level", 7, 0, Bytes{0}, Bytes{1});
    const std::size_t stored = StoredBytes(before, after, place.offset);
    // Up to 12 bytes of runs add nothing to the count, and longer ones are counted in full: the 4
    // bytes of a change at the first byte add 0, while 338 bytes add 338.
    EXPECT_EQ(history.HeldBytes(), small.HeldBytes() + (stored > 12 ? stored : 0)) << stored << " bytes stored";
    // The second round shows that undoing and redoing leave the stored step itself intact.
    for (int round = 0; round < 2; ++round) {
        history.Undo(buffer);
        ASSERT_TRUE(buffer == sceneBefore) << "undo, round " << round;
        history.Redo(buffer);
        ASSERT_TRUE(buffer == sceneAfter) << "redo, round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(PlacesAndPatterns, HistoryBytesTest,
                         testing::Combine(testing::ValuesIn(Places), testing::ValuesIn(Patterns)),
                         [](const auto &info) {
                             // Joins both names, as in FirstByte_AllToZero, which stays unique
                             // because the names within each list are.
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// ---------------------------------------------------------------------------

TEST(SceneHistoryTest, ARecordAfterAnUndoDropsTheRedoSteps) {
    SceneHistory history;
    FrameBuffer buffer;
    Click(history, buffer, 1, 1, 1, "First");
    Click(history, buffer, 1, 2, 1, "Second");
    history.Undo(buffer);
    ASSERT_EQ(history.RedoName(), "Second");

    ASSERT_TRUE(Click(history, buffer, 2, 1, 1, "Third"));
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.RedoName(), "");
    // First and Third: the undone Second has gone for good and does not stay between them.
    EXPECT_EQ(history.StepCount(), 2u);
    EXPECT_EQ(history.UndoName(), "Third");
    history.Undo(buffer);
    EXPECT_EQ(history.UndoName(), "First");
    history.Undo(buffer);
    EXPECT_TRUE(buffer == FrameBuffer());
    EXPECT_FALSE(history.CanUndo());
}

TEST(SceneHistoryTest, AnActionThatChangesNothingRecordsNothingAndKeepsTheRedoSteps) {
    SceneHistory history;
    FrameBuffer buffer;
    Click(history, buffer, 1, 1, 1);
    history.Undo(buffer);
    const std::size_t held = history.HeldBytes();

    // The click was undone and the scene is empty again, so the switch is off already and the two
    // copies of the region are equal.
    EXPECT_FALSE(Perform(history, buffer, "Deselect All", 1, OffsetOfSecond(1), SecondBytes,
                         [](FrameBuffer &scene) { scene.SetSwitch(FrameOf(1, 5), 2, false); }));
    // An empty region may start right at the end of the buffer. It is accepted and, with no byte
    // to differ, makes no step.
    EXPECT_FALSE(history.Record("Level", 1, BufferBytes, {}, {}));
    EXPECT_EQ(history.StepCount(), 1u);
    EXPECT_EQ(history.HeldBytes(), held);
    EXPECT_TRUE(history.CanRedo());
    EXPECT_FALSE(history.CanUndo());
}

TEST(SceneHistoryTest, TheStepBoundKeepsTheNewestSteps) {
    SceneHistory history(3);
    FrameBuffer buffer;
    std::vector<FrameBuffer> scenes{buffer};
    for (int slot = 1; slot <= 5; ++slot) {
        Click(history, buffer, 1, slot, 1, "Click " + std::to_string(slot));
        scenes.push_back(buffer);
    }
    EXPECT_EQ(history.StepCount(), 3u);
    for (int slot = 5; slot >= 3; --slot) {
        EXPECT_EQ(history.Undo(buffer).name, "Click " + std::to_string(slot));
        // scenes[0] is the empty start, so the scene before click number slot is at slot - 1. The
        // last undo ends at scenes[2], as clicks 1 and 2 were dropped.
        EXPECT_TRUE(buffer == scenes[slot - 1]);
    }
    EXPECT_FALSE(history.CanUndo());
}

// A Load over a scene full of bytes, which takes about two scene images.
bool LoadRandomScene(SceneHistory &history, FrameBuffer &buffer, unsigned seed) {
    return Perform(history, buffer, "Load", 1, 0, BufferBytes,
                   [seed](FrameBuffer &scene) { FillRandom(scene, seed, 1); });
}

TEST(SceneHistoryTest, TheByteBoundWinsOverTheStepBound) {
    // Measures a Load over a scene already full of random bytes, where neither side is a repeated
    // value and both have to be kept.
    SceneHistory measure;
    FrameBuffer scratch;
    FillRandom(scratch, 1, 1);
    LoadRandomScene(measure, scratch, 2);
    const std::size_t oneLoad = measure.HeldBytes();

    // Room for two and a half such Loads: two fit and a third does not, while the step bound is
    // far from reached.
    SceneHistory history(SceneHistory::DefaultMaxSteps, oneLoad * 5 / 2);
    FrameBuffer buffer;
    std::vector<FrameBuffer> scenes{buffer};
    for (unsigned seed = 1; seed <= 4; ++seed) {
        ASSERT_TRUE(LoadRandomScene(history, buffer, seed));
        scenes.push_back(buffer);
        EXPECT_LE(history.HeldBytes(), oneLoad * 5 / 2);
    }
    EXPECT_EQ(history.StepCount(), 2u);
    history.Undo(buffer);
    history.Undo(buffer);
    // The Loads of seeds 3 and 4 are the two that were kept, so undoing both leads to the scene of
    // seed 2.
    EXPECT_TRUE(buffer == scenes[2]);
    EXPECT_FALSE(history.CanUndo());

    // Many small steps fit where one large one did not.
    for (int slot = 1; slot <= 30; ++slot)
        Click(history, buffer, 3, slot, 8);
    // The first click drops the two undone Loads and their bytes with them, so all 30 clicks find
    // room.
    EXPECT_GE(history.StepCount(), 30u);
}

// A whole scene written over an empty one, or emptied: every byte changes,
// and the step holds one side whole.
bool FillWholeScene(SceneHistory &history, FrameBuffer &buffer, unsigned seed, std::size_t keepLast = 0) {
    // Meant for an empty scene. The last keepLast bytes are put back to zero and so do not change,
    // which makes the stored run shorter by just that many bytes.
    return Perform(history, buffer, "Load", 1, 0, BufferBytes, [&](FrameBuffer &scene) {
        FillRandom(scene, seed, 1);
        std::fill(scene.Bytes().end() - static_cast<std::ptrdiff_t>(keepLast), scene.Bytes().end(), 0);
    });
}

bool EmptyWholeScene(SceneHistory &history, FrameBuffer &buffer) {
    return Perform(history, buffer, "New", 1, 0, BufferBytes, [](FrameBuffer &scene) { scene.Clear(); });
}

// A step may keep its runs in the memory of a step the same record drops:
// the oldest at the byte bound, or one undone. Whatever memory it came in,
// the history counts the step as if it were new, so it holds what a history
// given the same steps anew holds, and gives back the same scenes.
TEST(SceneHistoryTest, AStepInTheMemoryOfADroppedOneIsCountedAsItsOwn) {
    FrameBuffer scratch;
    SceneHistory two;
    FillWholeScene(two, scratch, 1);
    EmptyWholeScene(two, scratch);
    const std::size_t twoSteps = two.HeldBytes();

    // The bound is exactly what one fill and one emptying take, so each step after the first two
    // pushes out the oldest.
    SceneHistory history(SceneHistory::DefaultMaxSteps, twoSteps);
    FrameBuffer buffer;
    std::vector<FrameBuffer> scenes{buffer};
    for (unsigned seed = 1; seed <= 6; ++seed) {
        ASSERT_TRUE(FillWholeScene(history, buffer, seed));
        scenes.push_back(buffer);
        ASSERT_TRUE(EmptyWholeScene(history, buffer));
        scenes.push_back(buffer);
        EXPECT_EQ(history.StepCount(), 2u);
        EXPECT_EQ(history.HeldBytes(), twoSteps) << "seed " << seed;
    }
    history.Undo(buffer);
    // The last entry is the emptied scene, the one before it the scene filled with seed 6, and the
    // one before that the empty scene it was written over.
    EXPECT_TRUE(buffer == scenes[scenes.size() - 2]);
    history.Undo(buffer);
    EXPECT_TRUE(buffer == scenes[scenes.size() - 3]);
    history.Redo(buffer);
    history.Redo(buffer);
    EXPECT_TRUE(buffer == scenes.back());

    // A step a byte longer than the one it drops, and one a byte shorter.
    for (const std::size_t keepLast : {std::size_t{1}, std::size_t{0}, std::size_t{2}}) {
        // Gets only the two steps of this round, while the other history arrives full and has to
        // drop steps for them. Equal counts show that the length of the new runs is counted, and
        // not the size of the memory they were put in.
        SceneHistory fresh;
        FrameBuffer freshBuffer = buffer;
        const FrameBuffer before = buffer;
        ASSERT_TRUE(FillWholeScene(history, buffer, 10 + unsigned(keepLast), keepLast));
        ASSERT_TRUE(FillWholeScene(fresh, freshBuffer, 10 + unsigned(keepLast), keepLast));
        EXPECT_TRUE(buffer == freshBuffer);
        const FrameBuffer after = buffer;
        ASSERT_TRUE(EmptyWholeScene(history, buffer));
        ASSERT_TRUE(EmptyWholeScene(fresh, freshBuffer));
        EXPECT_EQ(history.HeldBytes(), fresh.HeldBytes()) << "keeping " << keepLast;
        history.Undo(buffer);
        EXPECT_TRUE(buffer == after);
        history.Undo(buffer);
        EXPECT_TRUE(buffer == before);
        // Returns to the emptied scene, which the next round's FillWholeScene has to start from.
        history.Redo(buffer);
        history.Redo(buffer);
    }
}

TEST(SceneHistoryTest, AStepInTheMemoryOfAnUndoneOneIsCountedAsItsOwn) {
    SceneHistory history;
    FrameBuffer buffer;
    ASSERT_TRUE(FillWholeScene(history, buffer, 1));
    const FrameBuffer filled = buffer;
    ASSERT_TRUE(EmptyWholeScene(history, buffer));
    history.Undo(buffer);
    ASSERT_TRUE(buffer == filled);
    // Writing another whole scene drops the New that was undone.
    ASSERT_TRUE(
        Perform(history, buffer, "New", 1, 0, BufferBytes, [](FrameBuffer &scene) { FillRandom(scene, 2, 1); }));
    const FrameBuffer refilled = buffer;

    // Never held the dropped step, but gets the same names and scenes as the other history, so a
    // difference in the count could come only from the reused memory.
    SceneHistory fresh;
    FrameBuffer freshBuffer;
    FillWholeScene(fresh, freshBuffer, 1);
    Perform(fresh, freshBuffer, "New", 1, 0, BufferBytes, [](FrameBuffer &scene) { FillRandom(scene, 2, 1); });
    EXPECT_EQ(history.HeldBytes(), fresh.HeldBytes());
    EXPECT_EQ(history.StepCount(), 2u);
    EXPECT_FALSE(history.CanRedo());
    history.Undo(buffer);
    EXPECT_TRUE(buffer == filled);
    history.Undo(buffer);
    EXPECT_TRUE(buffer == FrameBuffer());
    history.Redo(buffer);
    history.Redo(buffer);
    EXPECT_TRUE(buffer == refilled);
}

TEST(SceneHistoryTest, AStepOverTheByteBoundOnItsOwnLeavesNothingToUndo) {
    SceneHistory history(SceneHistory::DefaultMaxSteps, 100'000);
    FrameBuffer buffer;
    Click(history, buffer, 1, 1, 1);
    // Record answers true because the scene changed, although the step is not kept. The earlier
    // click has to go as well: a step holds only the bytes of its own change and cannot be undone
    // past a newer one that is missing.
    EXPECT_TRUE(LoadRandomScene(history, buffer, 1));
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(history.StepCount(), 0u);
    EXPECT_EQ(history.HeldBytes(), 0u);
    EXPECT_TRUE(Click(history, buffer, 1, 1, 1));
    EXPECT_TRUE(history.CanUndo());
}

TEST(SceneHistoryTest, NoStepsAllowedKeepsNothing) {
    SceneHistory history(0);
    FrameBuffer buffer;
    // True again means that there was a change, not that it can be undone.
    EXPECT_TRUE(Click(history, buffer, 1, 1, 1));
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(history.HeldBytes(), 0u);
}

TEST(SceneHistoryTest, NewAndLoadGiveBackTheFileStateOnEachSide) {
    SceneHistory history;
    FrameBuffer buffer;
    const FileState none{"", ""};
    const FileState loaded{"/home/user/scenes/a rather long name for a scene.scn", "/home/user/scenes/a.scn"};
    Perform(
        history, buffer, "Load", 1, 0, BufferBytes, [](FrameBuffer &scene) { FillRandom(scene, 4); }, none, loaded);
    Click(history, buffer, 2, 3, 5);
    Perform(
        history, buffer, "New", 1, 0, BufferBytes, [](FrameBuffer &scene) { scene.Clear(); }, loaded, none);

    const StepOutcome undoNew = history.Undo(buffer);
    EXPECT_EQ(undoNew.name, "New");
    EXPECT_EQ(undoNew.file, loaded);
    const StepOutcome undoClick = history.Undo(buffer);
    EXPECT_EQ(undoClick.second, 2);
    // A click says nothing about the file, so its outcome has none, as opposed to the state with
    // empty strings that undoing the Load gives back.
    EXPECT_EQ(undoClick.file, std::nullopt);
    const StepOutcome undoLoad = history.Undo(buffer);
    EXPECT_EQ(undoLoad.file, none);
    EXPECT_TRUE(buffer == FrameBuffer());

    EXPECT_EQ(history.Redo(buffer).file, loaded);
    EXPECT_EQ(history.Redo(buffer).file, std::nullopt);
    EXPECT_EQ(history.Redo(buffer).file, none);
}

// An Edit command's step carries the selection on each side of it, and the
// visible second with it; other steps carry none.
TEST(SceneHistoryTest, AStepGivesBackTheSelectionOnEachSide) {
    SceneHistory history;
    FrameBuffer buffer;
    // The sides differ in their second number only, 5 and 6, which also shows in the second that
    // Undo and Redo report.
    const SelectedSeconds before{12, 5}, after{12, 5 + 1};
    Click(history, buffer, 3, 1, 1);
    FrameBuffer changed = buffer;
    FillRandom(changed, 9);
    ASSERT_TRUE(history.Record("Delete Seconds 5-12", 5, 0, buffer.Bytes(), changed.Bytes(), std::nullopt, std::nullopt,
                               before, after));
    // Record does not touch the buffer. As Perform is not used here, the buffer has to be brought
    // to the new side by hand before the first Undo.
    buffer = changed;

    const StepOutcome undone = history.Undo(buffer);
    EXPECT_EQ(undone.selection, before);
    EXPECT_EQ(undone.second, 5);
    EXPECT_EQ(undone.file, std::nullopt);
    const StepOutcome undoneClick = history.Undo(buffer);
    EXPECT_EQ(undoneClick.selection, std::nullopt);
    EXPECT_EQ(undoneClick.second, 3);
    history.Redo(buffer);
    const StepOutcome redone = history.Redo(buffer);
    EXPECT_EQ(redone.selection, after);
    // Comes from the selection after the step, although Record was given second 5.
    EXPECT_EQ(redone.second, 6);
    EXPECT_TRUE(buffer == changed);

    // A change of the selection alone is no step.
    EXPECT_FALSE(history.Record("Paste Seconds 5-12", 5, 0, buffer.Bytes(), buffer.Bytes(), std::nullopt, std::nullopt,
                                before, SelectedSeconds{7, 5}));
}

// A step that carries a selection and no file is passed over when a Save As
// renames the file of the nearest steps that carry one.
TEST(SceneHistoryTest, SaveAsPassesOverStepsThatCarryOnlyASelection) {
    SceneHistory history;
    FrameBuffer buffer;
    const FileState a{"/tmp/a.scn", "/tmp/a.scn"};
    const FileState b{"/tmp/b.scn", "/tmp/b.scn"};
    Perform(
        history, buffer, "Load", 1, 0, BufferBytes, [](FrameBuffer &scene) { FillRandom(scene, 4); }, FileState{}, a);
    FrameBuffer cleared = buffer;
    ClearSeconds(cleared, 1, 3);
    ASSERT_TRUE(history.Record("Clear Seconds 1-3", 1, 0, buffer.Bytes(), cleared.Bytes(), std::nullopt, std::nullopt,
                               SelectedSeconds{3, 1}, SelectedSeconds{3, 1}));
    buffer = cleared;
    // The Clear is the latest step but carries no file, so the new name has to reach the Load
    // beneath it and replace a on its later side.
    history.FileChanged(b);
    const StepOutcome undoneClear = history.Undo(buffer);
    EXPECT_EQ(undoneClear.file, std::nullopt);
    // The side before the Load keeps its own state, as the rename concerns only the file of the
    // present scene.
    EXPECT_EQ(history.Undo(buffer).file, FileState{});
    EXPECT_EQ(history.Redo(buffer).file, b);
}

// Loading a file that holds the very scene shown still names another file:
// undoing it must name the earlier one again.
TEST(SceneHistoryTest, AChangeOfTheFileAloneIsAStep) {
    SceneHistory history;
    FrameBuffer buffer;
    const FileState a{"/tmp/a.scn", "/tmp/a.scn"};
    const FileState b{"/tmp/b.scn", "/tmp/b.scn"};
    // Both sides hold the same bytes, and the differing file states alone make it a step. With b
    // on both sides, as in the next call, nothing is recorded.
    EXPECT_TRUE(history.Record("Load", 1, 0, buffer.Bytes(), buffer.Bytes(), a, b));
    EXPECT_FALSE(history.Record("Load", 1, 0, buffer.Bytes(), buffer.Bytes(), b, b));
    EXPECT_EQ(history.Undo(buffer).file, a);
    EXPECT_TRUE(buffer == FrameBuffer());
    EXPECT_EQ(history.Redo(buffer).file, b);
}

// Load a, click, Save As b, then undo and redo both: the scene is b's, and
// so is the file Save writes. Load c over it, undo, Save As d, redo and undo
// the Load of c: d again, never a.
TEST(SceneHistoryTest, UndoAndRedoComeBackToTheFileTheSceneWasSavedAs) {
    SceneHistory history;
    FrameBuffer buffer;
    const FileState none{"", ""};
    const FileState a{"/tmp/a.scn", "/tmp/a.scn"};
    const FileState b{"/tmp/b.scn", "/tmp/b.scn"};
    const FileState c{"/tmp/c.scn", "/tmp/c.scn"};
    const FileState d{"/tmp/d.scn", "/tmp/d.scn"};
    Perform(
        history, buffer, "Load", 1, 0, BufferBytes, [](FrameBuffer &scene) { FillRandom(scene, 7); }, none, a);
    Click(history, buffer, 1, 2, 3);
    // Reaches past the click to the Load and turns its later side from a into b, as the redo of
    // the Load shows below.
    history.FileChanged(b);
    history.Undo(buffer);
    EXPECT_EQ(history.Undo(buffer).file, none);
    EXPECT_EQ(history.Redo(buffer).file, b);
    history.Redo(buffer);

    Perform(
        history, buffer, "Load", 1, 0, BufferBytes, [](FrameBuffer &scene) { FillRandom(scene, 8); }, b, c);
    EXPECT_EQ(history.Undo(buffer).file, b);
    // The present scene lies between two steps that name its file: it follows the Load of a and
    // precedes the Load of c. Both of those sides must become d, which the redo and undo below
    // check one after the other.
    history.FileChanged(d);
    EXPECT_EQ(history.Redo(buffer).file, c);
    EXPECT_EQ(history.Undo(buffer).file, d);
    history.Undo(buffer);
    EXPECT_EQ(history.Undo(buffer).file, none);
    EXPECT_EQ(history.Redo(buffer).file, d);
}

TEST(SceneHistoryTest, OnlyTheSideGivenIsCarried) {
    SceneHistory history;
    FrameBuffer buffer;
    const FileState saved{"/tmp/a.scn", "/tmp/a.scn"};
    Perform(
        history, buffer, "Load", 1, 0, BufferBytes, [](FrameBuffer &scene) { scene.Frame(40).Out3Level = 1; },
        std::nullopt, saved);
    // The missing side comes back as nullopt and is not filled in with an empty state or with the
    // other side's.
    EXPECT_EQ(history.Undo(buffer).file, std::nullopt);
    EXPECT_EQ(history.Redo(buffer).file, saved);
}

// Names made afresh for each step must not pile up once their steps are gone.
TEST(SceneHistoryTest, NamesOfDroppedStepsGiveBackTheirMemory) {
    SceneHistory history(4);
    FrameBuffer buffer;
    // Adding 1000 keeps each number at four digits, so the names are equally long and the held
    // bytes can be compared exactly.
    const auto name = [](int i) { return "Load /home/user/scenes/scene number " + std::to_string(1000 + i) + ".scn"; };
    std::size_t heldEarly = 0;
    for (int i = 0; i < 300; ++i) {
        Click(history, buffer, 1, 1, 1, name(i));
        // By the eleventh click the bound of 4 has been passed and steps are being dropped, so
        // from here on the count should no longer grow.
        if (i == 10)
            heldEarly = history.HeldBytes();
    }
    EXPECT_EQ(history.HeldBytes(), heldEarly);
    EXPECT_EQ(history.UndoName(), name(299));
}

TEST(SceneHistoryTest, ClearForgetsEverything) {
    SceneHistory history;
    FrameBuffer buffer;
    Click(history, buffer, 1, 1, 1);
    Click(history, buffer, 1, 2, 1);
    // Leaves one step to undo and one to redo, so that Clear has both kinds to forget.
    history.Undo(buffer);
    history.Clear();
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.StepCount(), 0u);
    EXPECT_EQ(history.HeldBytes(), 0u);
    EXPECT_TRUE(Click(history, buffer, 1, 3, 1));
    EXPECT_EQ(history.StepCount(), 1u);
}

TEST(SceneHistoryTest, MisuseIsRefused) {
    SceneHistory history;
    FrameBuffer buffer;
    const Bytes one(1, 0);
    const Bytes two(2, 1);
    // The sides must have the same size, as their bytes are compared in pairs.
    EXPECT_THROW(history.Record("Level", 1, 0, one, two), std::invalid_argument);
    EXPECT_THROW(history.Record("Level", 1, BufferBytes, one, Bytes{1}), std::out_of_range);
    // The region starts inside the buffer but its second byte lies past the end.
    EXPECT_THROW(history.Record("Level", 1, BufferBytes - 1, Bytes(2, 0), two), std::out_of_range);
    // Even an empty region must start within the buffer or at its end; the largest possible offset
    // is refused although there is nothing to compare.
    EXPECT_THROW(history.Record("Level", 1, std::size_t(-1), {}, {}), std::out_of_range);
    EXPECT_THROW(history.Undo(buffer), std::logic_error);
    EXPECT_THROW(history.Redo(buffer), std::logic_error);
    // A refused call must leave no step behind.
    EXPECT_EQ(history.StepCount(), 0u);
}

} // namespace
} // namespace scene
