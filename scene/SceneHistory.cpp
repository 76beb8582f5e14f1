#include "SceneHistory.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

namespace scene {
namespace {

// A step's runs, one after another:
//   gap     varint: bytes from the end of the previous run (from the start of
//           the buffer for the first run) to this one
//   header  varint: length << 2 | old side repeated << 1 | new side repeated
//   old     one byte when repeated, otherwise length bytes
//   new     the same
// A New stores its old bytes once and its new side as one zero; a click costs
// about six bytes.
constexpr std::size_t OldRepeated = 2;
constexpr std::size_t NewRepeated = 1;

std::size_t VarintSize(std::size_t value) {
    std::size_t size = 1;
    for (; value >= 0x80; value >>= 7)
        ++size;
    return size;
}

std::uint8_t *PutVarint(std::uint8_t *out, std::size_t value) {
    for (; value >= 0x80; value >>= 7)
        *out++ = static_cast<std::uint8_t>(value | 0x80);
    *out++ = static_cast<std::uint8_t>(value);
    return out;
}

std::size_t GetVarint(const std::uint8_t *&in) {
    std::size_t value = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t byte = *in++;
        value |= std::size_t{byte & 0x7Fu} << shift;
        if (byte < 0x80)
            return value;
    }
}

// A stretch of the region where before and after differ, or one merged over
// a few equal bytes.
struct Run {
    std::size_t start;
    std::size_t length;
    bool oldRepeated;
    bool newRepeated;
};

std::size_t SideSize(const Run &run, bool repeated) { return repeated ? 1 : run.length; }

// The bytes of a run apart from its gap.
std::size_t Cost(const Run &run) {
    return VarintSize(run.length << 2) + SideSize(run, run.oldRepeated) + SideSize(run, run.newRepeated);
}

bool AllEqual(const std::uint8_t *bytes, std::size_t count) {
    return count <= 1 || std::memcmp(bytes, bytes + 1, count - 1) == 0;
}

// Eight bytes with the first one lowest, so that bit scans count bytes in
// memory order on any machine.
std::uint64_t LoadWord(const std::uint8_t *bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t swapped = 0;
        for (std::size_t i = 0; i < sizeof word; ++i, word >>= 8)
            swapped = swapped << 8 | (word & 0xFF);
        word = swapped;
    }
    return word;
}

constexpr std::size_t WordBytes = sizeof(std::uint64_t);

// The first index from `from` on where a and b differ, or count.
std::size_t NextDifference(const std::uint8_t *a, const std::uint8_t *b, std::size_t from, std::size_t count) {
    std::size_t i = from;
    // Changes a few bytes apart, such as a pulse on every beat, are found in
    // the next word, without the cost of a call.
    if (count - i >= WordBytes) {
        if (const std::uint64_t difference = LoadWord(a + i) ^ LoadWord(b + i))
            return i + static_cast<std::size_t>(std::countr_zero(difference)) / 8;
        i += WordBytes;
    }
    // Most of a whole-scene region is usually unchanged; the library's
    // memcmp skips it wider than a word at a time.
    constexpr std::size_t Block = 256;
    while (count - i >= Block && std::memcmp(a + i, b + i, Block) == 0)
        i += Block;
    for (; count - i >= WordBytes; i += WordBytes)
        if (const std::uint64_t difference = LoadWord(a + i) ^ LoadWord(b + i))
            return i + static_cast<std::size_t>(std::countr_zero(difference)) / 8;
    while (i < count && a[i] == b[i])
        ++i;
    return i;
}

// The high bit of each byte where a and b are equal. The lowest flag is
// always a true one; flags above it may be borrows from it.
std::uint64_t EqualBytes(const std::uint8_t *a, const std::uint8_t *b) {
    constexpr std::uint64_t Ones = 0x0101010101010101;
    constexpr std::uint64_t Highs = 0x8080808080808080;
    const std::uint64_t difference = LoadWord(a) ^ LoadWord(b);
    return (difference - Ones) & ~difference & Highs;
}

// The first index from `from` on where a and b are equal, or count.
std::size_t NextSame(const std::uint8_t *a, const std::uint8_t *b, std::size_t from, std::size_t count) {
    // A New or a Load changes nearly every byte; one branch for four words
    // keeps such a run close to the speed of reading it.
    constexpr std::size_t Block = 4 * WordBytes;
    std::size_t i = from;
    // Most runs are a few bytes long and end in their first word.
    if (count - i >= WordBytes) {
        if (const std::uint64_t equal = EqualBytes(a + i, b + i))
            return i + static_cast<std::size_t>(std::countr_zero(equal)) / 8;
        i += WordBytes;
    }
    for (; count - i >= Block; i += Block)
        if ((EqualBytes(a + i, b + i) | EqualBytes(a + i + 8, b + i + 8) | EqualBytes(a + i + 16, b + i + 16) |
             EqualBytes(a + i + 24, b + i + 24)) != 0)
            break;
    for (; count - i >= WordBytes; i += WordBytes)
        if (const std::uint64_t equal = EqualBytes(a + i, b + i))
            return i + static_cast<std::size_t>(std::countr_zero(equal)) / 8;
    while (i < count && a[i] != b[i])
        ++i;
    return i;
}

// Merging pays only for a few equal bytes: each is then stored at least once,
// against the two to six bytes of a run's gap and header.
constexpr std::size_t MaxMergeGap = 8;

// Extends current over next when that takes fewer bytes than two runs.
bool MergeInto(Run &current, const Run &next, const std::uint8_t *before, const std::uint8_t *after) {
    const std::size_t gapStart = current.start + current.length;
    const std::size_t gap = next.start - gapStart;
    if (gap > MaxMergeGap)
        return false;
    // Both runs repeat one value and the bytes between them are that value too.
    const auto repeatsAcross = [&](const std::uint8_t *side, bool currentRepeated, bool nextRepeated) {
        if (!currentRepeated || !nextRepeated)
            return false;
        for (std::size_t i = gapStart; i <= next.start; ++i)
            if (side[i] != side[current.start])
                return false;
        return true;
    };
    const Run merged{current.start, next.start + next.length - current.start,
                     repeatsAcross(before, current.oldRepeated, next.oldRepeated),
                     repeatsAcross(after, current.newRepeated, next.newRepeated)};
    if (Cost(merged) > Cost(current) + VarintSize(gap) + Cost(next))
        return false;
    current = merged;
    return true;
}

// The runs go into runs, whose memory is kept from one step to the next: a
// step of many scattered changes would otherwise fault in fresh pages for
// them each time.
void FindRuns(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after, std::vector<Run> &runs) {
    runs.clear();
    const std::size_t count = before.size();
    for (std::size_t start = NextDifference(before.data(), after.data(), 0, count); start < count;) {
        const std::size_t end = NextSame(before.data(), after.data(), start, count);
        const Run run{start, end - start, AllEqual(before.data() + start, end - start),
                      AllEqual(after.data() + start, end - start)};
        if (runs.empty() || !MergeInto(runs.back(), run, before.data(), after.data()))
            runs.push_back(run);
        start = NextDifference(before.data(), after.data(), end, count);
    }
}

// A step's packed runs. Most steps are single clicks of a few bytes, which
// stay inside the step itself instead of costing an allocation each.
class PackedRuns {
public:
    PackedRuns() = default;
    explicit PackedRuns(std::size_t size) : size_(static_cast<std::uint32_t>(size)) {
        if (size > InPlace) {
            std::uint8_t *heap = new std::uint8_t[size];
            std::memcpy(place_, &heap, sizeof heap);
        }
    }
    PackedRuns(PackedRuns &&other) noexcept : size_(std::exchange(other.size_, 0)) {
        std::memcpy(place_, other.place_, InPlace);
    }
    PackedRuns &operator=(PackedRuns &&other) noexcept {
        if (this != &other) {
            Free();
            size_ = std::exchange(other.size_, 0);
            std::memcpy(place_, other.place_, InPlace);
        }
        return *this;
    }
    ~PackedRuns() { Free(); }

    std::uint8_t *Data() { return size_ > InPlace ? Heap() : place_; }
    const std::uint8_t *Data() const { return size_ > InPlace ? Heap() : place_; }
    std::size_t Size() const { return size_; }
    std::size_t HeapBytes() const { return size_ > InPlace ? size_ : 0; }

private:
    static constexpr std::size_t InPlace = 12;
    static_assert(InPlace >= sizeof(std::uint8_t *));
    std::uint8_t *Heap() const {
        std::uint8_t *heap;
        std::memcpy(&heap, place_, sizeof heap);
        return heap;
    }
    void Free() {
        if (size_ > InPlace)
            delete[] Heap();
    }
    std::uint8_t place_[InPlace]{}; // the runs themselves, or where they are
    std::uint32_t size_ = 0;
};

PackedRuns Pack(const std::vector<Run> &runs, std::size_t offset, std::span<const std::uint8_t> before,
                std::span<const std::uint8_t> after) {
    // Gaps are counted in the buffer, so the first one reaches from its start.
    std::size_t size = 0;
    std::size_t end = 0;
    for (const Run &run : runs) {
        size += VarintSize(offset + run.start - end) + Cost(run);
        end = offset + run.start + run.length;
    }
    PackedRuns packed(size);
    std::uint8_t *out = packed.Data();
    end = 0;
    for (const Run &run : runs) {
        out = PutVarint(out, offset + run.start - end);
        out =
            PutVarint(out, run.length << 2 | (run.oldRepeated ? OldRepeated : 0) | (run.newRepeated ? NewRepeated : 0));
        for (const auto &[side, repeated] : {std::pair{before, run.oldRepeated}, std::pair{after, run.newRepeated}}) {
            // Scattered changes, such as pulses on many beats, make many
            // runs of one repeated byte: not worth a call each.
            if (repeated) {
                *out++ = side[run.start];
                continue;
            }
            std::memcpy(out, side.data() + run.start, run.length);
            out += run.length;
        }
        end = offset + run.start + run.length;
    }
    assert(out == packed.Data() + packed.Size());
    return packed;
}

enum class Side { Before, After };

void Apply(const PackedRuns &packed, Side side, std::span<std::uint8_t, BufferBytes> bytes) {
    const bool before = side == Side::Before;
    const std::uint8_t *in = packed.Data();
    const std::uint8_t *const end = in + packed.Size();
    std::size_t position = 0;
    while (in < end) {
        position += GetVarint(in);
        const std::size_t header = GetVarint(in);
        const std::size_t length = header >> 2;
        const bool oldRepeated = (header & OldRepeated) != 0;
        const bool newRepeated = (header & NewRepeated) != 0;
        const std::uint8_t *const oldBytes = in;
        in += oldRepeated ? 1 : length;
        const std::uint8_t *const newBytes = in;
        in += newRepeated ? 1 : length;
        std::uint8_t *const target = bytes.data() + position;
        if (before ? oldRepeated : newRepeated)
            std::memset(target, before ? *oldBytes : *newBytes, length);
        else
            std::memcpy(target, before ? oldBytes : newBytes, length);
        position += length;
    }
}

// What a string allocates beyond itself; none while it is short enough to
// live inside the string object.
std::size_t HeapBytes(const std::string &text) {
    const auto *const object = reinterpret_cast<const char *>(&text);
    const std::less<const char *> before;
    const bool inside = !before(text.data(), object) && before(text.data(), object + sizeof text);
    return inside ? 0 : text.capacity() + 1;
}

std::size_t HeapBytes(const std::optional<FileState> &file) {
    return file ? HeapBytes(file->fileName) + HeapBytes(file->statusText) : 0;
}

const std::string NoName;

// What a few steps change besides the bytes.
struct Surroundings {
    std::optional<FileState> fileBefore;
    std::optional<FileState> fileAfter;
    std::optional<SelectedSeconds> selectionBefore;
    std::optional<SelectedSeconds> selectionAfter;

    bool CarriesFile() const { return fileBefore || fileAfter; }
};

StepOutcome OutcomeOn(Side side, const std::string &name, int second, const Surroundings *around) {
    if (!around)
        return {name, second, std::nullopt, std::nullopt};
    const auto &file = side == Side::Before ? around->fileBefore : around->fileAfter;
    const auto &selection = side == Side::Before ? around->selectionBefore : around->selectionAfter;
    return {name, selection ? selection->visible : second, file, selection};
}

} // namespace

struct SceneHistory::Step {
    PackedRuns runs;
    std::uint32_t name = 0; // index into names_
    int second = 0;
    std::unique_ptr<Surroundings> around; // only the few steps that carry one pay for it

    std::size_t HeapBytes() const {
        return runs.HeapBytes() + (around ? sizeof(Surroundings) + scene::HeapBytes(around->fileBefore) +
                                                scene::HeapBytes(around->fileAfter)
                                          : 0);
    }
};

struct SceneHistory::Name {
    std::string text;
    std::size_t uses = 0; // 0: a free entry
};

SceneHistory::SceneHistory(std::size_t maxSteps, std::size_t maxBytes) : maxSteps_(maxSteps), maxBytes_(maxBytes) {
    // A click packs into a few bytes, so the record of each step is most of
    // what it costs.
    static_assert(sizeof(Step) <= 32);
}

SceneHistory::~SceneHistory() = default;

SceneHistory::Step &SceneHistory::At(std::size_t index) { return slots_[(first_ + index) % slots_.size()]; }

const SceneHistory::Step &SceneHistory::At(std::size_t index) const { return slots_[(first_ + index) % slots_.size()]; }

bool SceneHistory::Record(std::string_view name, int second, std::size_t offset, std::span<const std::uint8_t> before,
                          std::span<const std::uint8_t> after, std::optional<FileState> fileBefore,
                          std::optional<FileState> fileAfter, std::optional<SelectedSeconds> selectionBefore,
                          std::optional<SelectedSeconds> selectionAfter) {
    if (before.size() != after.size())
        throw std::invalid_argument("the bytes before and after an action differ in size");
    if (offset > BufferBytes || before.size() > BufferBytes - offset)
        throw std::out_of_range("the region of an action reaches past the scene");
    thread_local std::vector<Run> runs;
    FindRuns(before, after, runs);
    // Loading a file that holds the same scene still changes which file
    // Save writes to; undo must give that back.
    if (runs.empty() && fileBefore == fileAfter)
        return false;
    if (maxSteps_ == 0)
        return true;

    // Everything that may fail to allocate comes first, so that a failure
    // leaves the history as it was.
    Step step;
    step.runs = Pack(runs, offset, before, after);
    step.second = second;
    if (fileBefore || fileAfter || selectionBefore || selectionAfter)
        step.around = std::make_unique<Surroundings>(
            Surroundings{std::move(fileBefore), std::move(fileAfter), selectionBefore, selectionAfter});
    if (done_ == slots_.size() && done_ < maxSteps_) {
        std::vector<Step> wider(std::min(std::max<std::size_t>(2 * slots_.size(), 8), maxSteps_));
        for (std::size_t i = 0; i < count_; ++i)
            wider[i] = std::move(At(i));
        slots_.swap(wider);
        first_ = 0;
    }
    step.name = Intern(name);

    DropRedoSteps();
    if (count_ == maxSteps_)
        DropOldest();
    heapBytes_ += step.HeapBytes();
    At(count_) = std::move(step);
    done_ = ++count_;
    while (count_ > 0 && HeldBytes() > maxBytes_)
        DropOldest();
    if (count_ == 0)
        Clear();
    return true;
}

void SceneHistory::FileChanged(const FileState &file) {
    const auto take = [&](std::optional<FileState> &side) {
        heapBytes_ -= HeapBytes(side);
        side = file;
        heapBytes_ += HeapBytes(side);
    };
    for (std::size_t index = done_; index > 0; --index)
        if (Step &step = At(index - 1); step.around && step.around->CarriesFile()) {
            take(step.around->fileAfter);
            break;
        }
    for (std::size_t index = done_; index < count_; ++index)
        if (Step &step = At(index); step.around && step.around->CarriesFile()) {
            take(step.around->fileBefore);
            break;
        }
}

bool SceneHistory::CanUndo() const { return done_ > 0; }

bool SceneHistory::CanRedo() const { return done_ < count_; }

const std::string &SceneHistory::UndoName() const { return CanUndo() ? names_[At(done_ - 1).name].text : NoName; }

const std::string &SceneHistory::RedoName() const { return CanRedo() ? names_[At(done_).name].text : NoName; }

StepOutcome SceneHistory::Undo(FrameBuffer &buffer) {
    if (!CanUndo())
        throw std::logic_error("there is no step to undo");
    const Step &step = At(done_ - 1);
    StepOutcome outcome = OutcomeOn(Side::Before, names_[step.name].text, step.second, step.around.get());
    Apply(step.runs, Side::Before, buffer.Bytes());
    --done_;
    return outcome;
}

StepOutcome SceneHistory::Redo(FrameBuffer &buffer) {
    if (!CanRedo())
        throw std::logic_error("there is no step to redo");
    const Step &step = At(done_);
    StepOutcome outcome = OutcomeOn(Side::After, names_[step.name].text, step.second, step.around.get());
    Apply(step.runs, Side::After, buffer.Bytes());
    ++done_;
    return outcome;
}

std::size_t SceneHistory::HeldBytes() const {
    return slots_.capacity() * sizeof(Step) + names_.capacity() * sizeof(Name) + heapBytes_;
}

void SceneHistory::Clear() {
    std::vector<Step>().swap(slots_);
    std::vector<Name>().swap(names_);
    first_ = count_ = done_ = 0;
    heapBytes_ = 0;
}

std::uint32_t SceneHistory::Intern(std::string_view name) {
    // The window names its steps from a handful of words, so a scan is quick.
    const auto same = [&](const Name &entry) { return entry.uses > 0 && entry.text == name; };
    auto entry = std::find_if(names_.begin(), names_.end(), same);
    if (entry == names_.end()) {
        entry = std::find_if(names_.begin(), names_.end(), [](const Name &entry) { return entry.uses == 0; });
        if (entry == names_.end()) {
            names_.emplace_back();
            entry = names_.end() - 1;
        }
        entry->text = name;
        heapBytes_ += HeapBytes(entry->text);
    }
    ++entry->uses;
    return static_cast<std::uint32_t>(entry - names_.begin());
}

void SceneHistory::Release(Step &step) {
    heapBytes_ -= step.HeapBytes();
    Name &name = names_[step.name];
    if (--name.uses == 0) {
        // Names no step carries any more give their memory back, so that
        // steps named after changing things cannot grow the table's strings.
        heapBytes_ -= HeapBytes(name.text);
        std::string().swap(name.text);
    }
    step = Step();
}

void SceneHistory::DropOldest() {
    assert(count_ > 0 && done_ == count_);
    Release(At(0));
    first_ = (first_ + 1) % slots_.size();
    --count_;
    --done_;
}

void SceneHistory::DropRedoSteps() {
    for (; count_ > done_; --count_)
        Release(At(count_ - 1));
}

} // namespace scene
