#include "SceneHistory.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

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

// A step of scattered changes asks this for every run, nearly always of a
// value below 128.
std::size_t VarintSize(std::size_t value) {
    if (value < 0x80) [[likely]]
        return 1;
    return 1 + (static_cast<std::size_t>(std::bit_width(value)) - 1) / 7;
}

std::uint8_t *PutVarint(std::uint8_t *out, std::size_t value) {
    if (value < 0x80) [[likely]] {
        *out++ = static_cast<std::uint8_t>(value);
        return out;
    }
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
// a few equal bytes. Small, so that the one being built stays in registers.
struct Run {
    std::uint32_t start;
    std::uint32_t length;
    std::uint32_t cost;     // its bytes apart from its gap, kept for the merges
    std::uint32_t repeated; // OldRepeated and NewRepeated, as in its header
};
static_assert(2 * BufferBytes + 3 <= UINT32_MAX, "a run's start, length and cost fit");

Run MakeRun(std::size_t start, std::size_t length, std::size_t repeated) {
    const std::size_t cost =
        VarintSize(length << 2) + (repeated & OldRepeated ? 1 : length) + (repeated & NewRepeated ? 1 : length);
    return {static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(cost),
            static_cast<std::uint32_t>(repeated)};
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

// The bytes of a side from the end of one run through the first of the next
// all hold the value the first run repeats.
bool RepeatsAcross(const std::uint8_t *side, const Run &current, const Run &next) {
    const std::uint8_t value = side[current.start];
    // The next run's value first: scattered changes seldom repeat it.
    if (side[next.start] != value)
        return false;
    for (std::size_t i = current.start + current.length; i < next.start; ++i)
        if (side[i] != value)
            return false;
    return true;
}

// Extends current over next when that takes fewer bytes than two runs.
[[gnu::always_inline]] inline bool MergeInto(Run &current, const Run &next, const std::uint8_t *before,
                                             const std::uint8_t *after) {
    const std::size_t gap = next.start - (current.start + current.length);
    if (gap > MaxMergeGap)
        return false;
    static_assert(MaxMergeGap < 0x80, "a gap that may be merged takes one byte");
    // Both runs repeat one value on a side and the bytes between them are that value too.
    std::size_t repeated = current.repeated & next.repeated;
    if (repeated & OldRepeated && !RepeatsAcross(before, current, next))
        repeated &= ~OldRepeated;
    if (repeated & NewRepeated && !RepeatsAcross(after, current, next))
        repeated &= ~NewRepeated;
    const Run merged = MakeRun(current.start, next.start + next.length - current.start, repeated);
    if (merged.cost > current.cost + 1 + next.cost)
        return false;
    current = merged;
    return true;
}

// Bit k set where the k-th of the 64 bytes from a and b differ.
std::uint64_t DifferingBytes(const std::uint8_t *a, const std::uint8_t *b) {
    constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7F;
    // Takes the low bit of each byte to the top byte, the first byte lowest.
    constexpr std::uint64_t Gather = 0x0102040810204080;
    std::uint64_t bits = 0;
    for (std::size_t word = 0; word < 8; ++word) {
        const std::uint64_t difference = LoadWord(a + WordBytes * word) ^ LoadWord(b + WordBytes * word);
        // The high bit of each byte that is not zero; no carry crosses a byte.
        const std::uint64_t nonzero = (((difference & Low7) + Low7) | difference) & ~Low7;
        bits |= ((nonzero >> 7) * Gather) >> 56 << (8 * word);
    }
    return bits;
}

std::uint8_t *PutSide(std::uint8_t *out, const std::uint8_t *side, std::size_t length, bool repeated) {
    if (repeated) {
        *out = *side;
        return out + 1;
    }
    std::memcpy(out, side, length);
    return out + length;
}

// The runs where before and after differ, packed as they are found into
// room, which is kept from one step to the next: a step of many scattered
// changes would otherwise fault in fresh pages each time, and a list of its
// runs would be written and read again. The step then takes a copy of
// exactly the packed size.
std::span<const std::uint8_t> PackRuns(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after,
                                       std::size_t offset, std::vector<std::uint8_t> &room) {
    const std::uint8_t *const a = before.data();
    const std::uint8_t *const b = after.data();
    const std::size_t count = before.size();
    // A run with the gap before it takes at most three bytes for each byte of
    // the region they span (a varint of n > 0 takes at most n bytes, and of 4n
    // at most n + 2 bytes, which is n for n >= 32 and one byte below), and the
    // first gap, counted from the start of the buffer, at most three more. A
    // merge never adds bytes.
    const std::size_t most = 3 * count + 3;
    if (room.size() < most)
        room.resize(most);
    std::uint8_t *const begin = room.data();
    std::uint8_t *out = begin;
    std::size_t putEnd = 0; // where the last run put ends, in the buffer
    const auto put = [&](const Run &run) {
        // Gaps are counted in the buffer, so the first one reaches from its start.
        const std::size_t gap = offset + run.start - putEnd;
        const std::size_t header = std::size_t{run.length} << 2 | run.repeated;
        putEnd = offset + run.start + run.length;
        // Scattered changes, such as pulses on many beats, make many short
        // runs of one byte each side, which take four bytes.
        if (gap < 0x80 && header < 0x80 && run.repeated == (OldRepeated | NewRepeated)) {
            out[0] = static_cast<std::uint8_t>(gap);
            out[1] = static_cast<std::uint8_t>(header);
            out[2] = a[run.start];
            out[3] = b[run.start];
            out += 4;
            return;
        }
        out = PutVarint(out, gap);
        out = PutVarint(out, header);
        out = PutSide(out, a + run.start, run.length, run.repeated & OldRepeated);
        out = PutSide(out, b + run.start, run.length, run.repeated & NewRepeated);
        assert(out <= begin + most);
    };
    // The run found last, which the next may still be merged into; none while
    // its length is zero.
    Run pending{};
    // Inlined at every call: a step of scattered changes comes here for each
    // of its runs.
    const auto add = [&](std::size_t start, std::size_t end) __attribute__((always_inline)) {
        const std::size_t length = end - start;
        const Run run =
            MakeRun(start, length,
                    (AllEqual(a + start, length) ? OldRepeated : 0) | (AllEqual(b + start, length) ? NewRepeated : 0));
        if (pending.length != 0 && MergeInto(pending, run, a, b))
            return;
        if (pending.length != 0)
            put(pending);
        pending = run;
    };
    // Changes a few bytes apart, such as a pulse on every beat, are read 64
    // bytes at a time as a mask of the bytes that differ, whose runs of set
    // bits are the runs; a run or a gap longer than a block is passed with
    // the finders above, which skip it wider at a time.
    constexpr std::size_t Block = 64;
    std::size_t base = NextDifference(a, b, 0, count);
    std::size_t open = count; // where a run that reaches the next block began
    while (count - base >= Block) {
        std::uint64_t bits = DifferingBytes(a + base, b + base);
        if (open < count) {
            if (bits == ~std::uint64_t{0}) {
                const std::size_t end = NextSame(a, b, base + Block, count);
                add(open, end);
                open = count;
                base = NextDifference(a, b, end, count);
                continue;
            }
            const int ones = std::countr_one(bits);
            add(open, base + static_cast<std::size_t>(ones));
            open = count;
            bits &= ~std::uint64_t{0} << ones;
        }
        // A block whose changed bytes all stand alone, as a pulse's levels on
        // every beat do, holds most of the runs of a step that has many. Such
        // a byte stays a run of its own when the one before is a single byte
        // too, at least two bytes back, whose next byte differs from it on
        // both sides: merged, neither side would repeat, and they would take
        // more bytes than apart. Anything else takes the general merge.
        const bool continues = bits >> (Block - 1) && count - base > Block && a[base + Block] != b[base + Block];
        if ((bits & bits >> 1) == 0 && !continues) {
            for (; bits != 0; bits &= bits - 1) {
                const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(bits));
                const std::size_t last = pending.start;
                if (pending.length == 1 && at - last > 2 && a[last + 1] != a[last] && b[last + 1] != b[last]) {
                    put(pending);
                    pending = MakeRun(at, 1, OldRepeated | NewRepeated);
                } else {
                    add(at, at + 1);
                }
            }
        }
        while (bits != 0) {
            const int first = std::countr_zero(bits);
            const int length = std::countr_one(bits >> first);
            if (first + length == int(Block)) {
                open = base + static_cast<std::size_t>(first);
                break;
            }
            add(base + static_cast<std::size_t>(first), base + static_cast<std::size_t>(first + length));
            bits &= ~std::uint64_t{0} << (first + length);
        }
        base = open < count ? base + Block : NextDifference(a, b, base + Block, count);
    }
    // Fewer than a block's bytes are left.
    if (open < count) {
        const std::size_t end = NextSame(a, b, base, count);
        add(open, end);
        base = NextDifference(a, b, end, count);
    }
    while (base < count) {
        const std::size_t end = NextSame(a, b, base, count);
        add(base, end);
        base = NextDifference(a, b, end, count);
    }
    if (pending.length != 0)
        put(pending);
    return {begin, out};
}

// Memory a step held, passed on to a new step.
struct StepMemory {
    std::uint8_t *bytes = nullptr;
    std::size_t size = 0;
};

// A step's packed runs. Most steps are single clicks of a few bytes, which
// stay inside the step itself instead of costing an allocation each.
class PackedRuns {
public:
    static constexpr std::size_t InPlace = 12;

    PackedRuns() = default;
    // A copy of packed: in place when it is short enough, otherwise in the
    // reused block, cut to size, or in new memory.
    PackedRuns(std::span<const std::uint8_t> packed, StepMemory reused)
        : size_(static_cast<std::uint32_t>(packed.size())) {
        std::uint8_t *into = place_;
        if (size_ > InPlace && reused.size >= size_) {
            // Cut where it lies, which a shrinking realloc does: the pages
            // stay those the process already has. Should it fail, the block
            // is kept whole, and counted whole.
            into = reused.bytes;
            std::size_t capacity = reused.size;
            if (void *cut = std::realloc(reused.bytes, size_)) {
                into = static_cast<std::uint8_t *>(cut);
                capacity = size_;
            }
            SetHeap(into, capacity);
        } else {
            std::free(reused.bytes);
            if (size_ > InPlace) {
                into = static_cast<std::uint8_t *>(std::malloc(size_));
                if (!into)
                    throw std::bad_alloc();
                SetHeap(into, size_);
            }
        }
        if (!packed.empty())
            std::memcpy(into, packed.data(), packed.size());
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

    const std::uint8_t *Data() const { return size_ > InPlace ? Heap() : place_; }
    std::size_t Size() const { return size_; }
    std::size_t HeapBytes() const { return size_ > InPlace ? Capacity() : 0; }

    // Makes the memory the runs are kept in hold at least capacity bytes,
    // where it lies if the allocator can; false, with nothing changed, when
    // there is no memory for it.
    bool Grow(std::size_t capacity) {
        if (size_ <= InPlace || Capacity() >= capacity)
            return true;
        void *grown = std::realloc(Heap(), capacity);
        if (!grown)
            return false;
        SetHeap(static_cast<std::uint8_t *>(grown), capacity);
        return true;
    }

    // Gives up the memory the runs are kept in, for a new step's runs.
    StepMemory Take() {
        if (size_ <= InPlace)
            return {};
        const StepMemory block{Heap(), Capacity()};
        size_ = 0;
        return block;
    }

private:
    // When the runs are kept outside, the place holds where, and how many
    // bytes are there.
    static_assert(InPlace >= sizeof(std::uint8_t *) + sizeof(std::uint32_t));
    void SetHeap(std::uint8_t *heap, std::size_t capacity) {
        const auto bytes = static_cast<std::uint32_t>(capacity);
        std::memcpy(place_, &heap, sizeof heap);
        std::memcpy(place_ + sizeof heap, &bytes, sizeof bytes);
    }
    std::uint8_t *Heap() const {
        std::uint8_t *heap;
        std::memcpy(&heap, place_, sizeof heap);
        return heap;
    }
    std::size_t Capacity() const {
        std::uint32_t bytes;
        std::memcpy(&bytes, place_ + sizeof(std::uint8_t *), sizeof bytes);
        return bytes;
    }
    void Free() {
        if (size_ > InPlace)
            std::free(Heap());
    }
    std::uint8_t place_[InPlace]{}; // the runs themselves, or where they are
    std::uint32_t size_ = 0;
};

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
    thread_local std::vector<std::uint8_t> room;
    const std::span<const std::uint8_t> packed = PackRuns(before, after, offset, room);
    // Loading a file that holds the same scene still changes which file
    // Save writes to; undo must give that back.
    if (packed.empty() && fileBefore == fileAfter)
        return false;
    if (maxSteps_ == 0)
        return true;

    // Everything that may fail to allocate comes first, so that a failure
    // leaves the history as it was.
    Step step;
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
    bool oldestGaveItsMemory = false;
    try {
        oldestGaveItsMemory = PackReusing(step, packed);
    } catch (...) {
        ReleaseName(step.name);
        throw;
    }

    DropRedoSteps();
    if (count_ == maxSteps_)
        DropOldest();
    heapBytes_ += step.HeapBytes();
    At(count_) = std::move(step);
    done_ = ++count_;
    // The byte bound drops the oldest step first; its memory is in this one.
    if (oldestGaveItsMemory)
        DropOldest();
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

void SceneHistory::ReleaseName(std::uint32_t index) {
    Name &name = names_[index];
    if (--name.uses == 0) {
        // Names no step carries any more give their memory back, so that
        // steps named after changing things cannot grow the table's strings.
        heapBytes_ -= HeapBytes(name.text);
        std::string().swap(name.text);
    }
}

void SceneHistory::Release(Step &step) {
    heapBytes_ -= step.HeapBytes();
    ReleaseName(step.name);
    step = Step();
}

// A new step's runs go into the memory of a step that this record is sure to
// drop, when that holds enough: a step undone, or the oldest when a bound
// drops it. In fresh memory every 4 KiB would cost a page fault, more than
// packing them; freeing the old step first would leave it to the allocator
// whether the new one gets its memory back.
bool SceneHistory::PackReusing(Step &step, std::span<const std::uint8_t> packed) {
    Step *giver = nullptr;
    bool oldestForTheByteBound = false;
    if (packed.size() > PackedRuns::InPlace) {
        // The nearest in size, one large enough if there is one: steps of one
        // kind in turn, such as Insert and Delete, may differ by a byte or
        // two, which a growing realloc finds room for where the block lies.
        const auto nearer = [&](std::size_t held, std::size_t than) {
            const bool fits = held >= packed.size();
            const bool fitsToo = than >= packed.size();
            return fits != fitsToo ? fits : fits ? held < than : held > than;
        };
        const auto consider = [&](Step &candidate) {
            const std::size_t held = candidate.runs.HeapBytes();
            if (held > 0 && (!giver || nearer(held, giver->runs.HeapBytes())))
                giver = &candidate;
        };
        for (std::size_t index = done_; index < count_; ++index)
            consider(At(index));
        if (done_ == maxSteps_) {
            consider(At(0));
        } else if (done_ > 0 && HeldWithoutRedoSteps() + step.HeapBytes() + packed.size() > maxBytes_) {
            consider(At(0));
            oldestForTheByteBound = giver == &At(0);
        }
    }
    StepMemory block;
    if (giver) {
        const std::size_t held = giver->runs.HeapBytes();
        if (giver->runs.Grow(packed.size())) {
            heapBytes_ -= held;
            block = giver->runs.Take();
        } else {
            oldestForTheByteBound = false;
        }
    }
    step.runs = PackedRuns(packed, block);
    return oldestForTheByteBound;
}

std::size_t SceneHistory::HeldWithoutRedoSteps() {
    std::size_t held = HeldBytes();
    for (std::size_t index = done_; index < count_; ++index) {
        const Step &step = At(index);
        held -= step.HeapBytes();
        if (--names_[step.name].uses == 0)
            held -= HeapBytes(names_[step.name].text);
    }
    for (std::size_t index = done_; index < count_; ++index)
        ++names_[At(index).name].uses;
    return held;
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
