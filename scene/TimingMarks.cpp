#include "TimingMarks.h"

#include "scene/SceneFile.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>

namespace scene {

namespace {

constexpr std::size_t MostTimeDigits = 9;

// 60 x a fraction of up to 17 digits fits 63 bits.
constexpr std::size_t QuickFractionDigits = 17;
constexpr auto PowersOfTen = [] {
    std::array<std::uint64_t, QuickFractionDigits + 1> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t &entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();

// A time as written: sign, whole seconds and the digits after the point,
// each with its value, which is only right for as many digits as fit.
struct WrittenTime {
    bool negative = false;
    std::string_view whole;
    std::string_view fraction;
    std::uint64_t wholeValue = 0;
    std::uint64_t fractionValue = 0;
};

bool IsDigit(char character) { return character >= '0' && character <= '9'; }

// The digits from at on, and their value, wrapping (harmlessly) past 64 bits.
std::string_view ReadDigits(std::string_view text, std::size_t &at, std::uint64_t &value) {
    const std::size_t first = at;
    for (; at < text.size() && IsDigit(text[at]); ++at)
        value = value * 10 + std::uint64_t(text[at] - '0');
    return text.substr(first, at - first);
}

// One pass that also takes the values, as this runs on every line of files
// of up to 100,000 marks.
bool ReadTime(std::string_view text, WrittenTime &time) {
    time = {};
    std::size_t at = 0;
    if (at < text.size() && text[at] == '-') {
        time.negative = true;
        ++at;
    }
    time.whole = ReadDigits(text, at, time.wholeValue);
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        ++at;
        time.fraction = ReadDigits(text, at, time.fractionValue);
    }
    return at == text.size() && time.whole.size() <= MostTimeDigits && time.whole.size() + time.fraction.size() > 0;
}

// The whole frames of |time| x 30, rounded half away from zero, exactly:
// the digits after the point are worked in integers as written, so that no
// binary fraction moves a time that lies on half a frame.
std::int64_t FramesOfMagnitude(const WrittenTime &time) {
    // Rounding x 30 is halving the sixtieths after adding one.
    std::uint64_t sixtieths = 0;
    if (time.fraction.size() <= QuickFractionDigits) {
        // Scaled to 17 digits, so that the division is by a constant: a
        // multiplication, not a divide.
        sixtieths = time.fractionValue * PowersOfTen[QuickFractionDigits - time.fraction.size()] * 60 /
                    PowersOfTen[QuickFractionDigits];
    } else {
        int carry = 0;
        for (auto digit = time.fraction.rbegin(); digit != time.fraction.rend(); ++digit)
            carry = ((*digit - '0') * 60 + carry) / 10;
        sixtieths = std::uint64_t(carry);
    }
    return std::int64_t(time.wholeValue * SlotsPerSecond + (sixtieths + 1) / 2);
}

std::int64_t FrameOfWrittenTime(const WrittenTime &time) {
    const std::int64_t frames = FramesOfMagnitude(time);
    return (time.negative ? -frames : frames) + 1;
}

// Compares two written times by value: -1, 0 or 1.
int Compare(const WrittenTime &left, const WrittenTime &right) {
    const auto magnitude = [](const WrittenTime &time) {
        std::string_view whole = time.whole;
        while (!whole.empty() && whole.front() == '0')
            whole.remove_prefix(1);
        std::string_view fraction = time.fraction;
        while (!fraction.empty() && fraction.back() == '0')
            fraction.remove_suffix(1);
        return std::pair{whole, fraction};
    };
    const auto [leftWhole, leftFraction] = magnitude(left);
    const auto [rightWhole, rightFraction] = magnitude(right);
    const bool leftNegative = left.negative && !(leftWhole.empty() && leftFraction.empty());
    const bool rightNegative = right.negative && !(rightWhole.empty() && rightFraction.empty());
    if (leftNegative != rightNegative)
        return leftNegative ? -1 : 1;
    int order = 0;
    if (leftWhole.size() != rightWhole.size())
        order = leftWhole.size() < rightWhole.size() ? -1 : 1;
    else if (const int whole = leftWhole.compare(rightWhole); whole != 0)
        order = whole < 0 ? -1 : 1;
    else if (const int fraction = leftFraction.compare(rightFraction); fraction != 0)
        order = fraction < 0 ? -1 : 1;
    return leftNegative ? -order : order;
}

// The longest start of a text, of at most most bytes, that ends on a whole
// UTF-8 character.
std::string_view CutOnACharacter(std::string_view text, std::size_t most) {
    if (text.size() <= most)
        return text;
    std::size_t end = most;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string CutLabel(std::string_view label) { return std::string(CutOnACharacter(label, LongestMarkLabel)); }

// The fields of a line: start, end (empty when absent) and label.
struct LineFields {
    std::string_view start;
    std::string_view end;
    std::string_view label;
};

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

LineFields Split(std::string_view line) {
    LineFields fields;
    if (const std::size_t first = line.find('\t'); first != std::string_view::npos) {
        fields.start = TrimSpaces(line.substr(0, first));
        const std::string_view rest = line.substr(first + 1);
        const std::size_t second = rest.find('\t');
        fields.end = TrimSpaces(rest.substr(0, second));
        if (second != std::string_view::npos)
            fields.label = rest.substr(second + 1);
        return fields;
    }
    const auto nextField = [&line]() {
        const std::size_t end = line.find(' ');
        const std::string_view field = line.substr(0, end);
        line = end == std::string_view::npos ? std::string_view() : line.substr(end);
        return field;
    };
    const auto skipSpaces = [&line]() {
        const std::size_t first = line.find_first_not_of(' ');
        line = first == std::string_view::npos ? std::string_view() : line.substr(first);
    };
    skipSpaces();
    fields.start = nextField();
    skipSpaces();
    fields.end = nextField();
    skipSpaces();
    fields.label = line;
    return fields;
}

// A line as a message quotes it: its start, with "..." after it where the
// line goes on, as a scene file chosen by mistake is one line of 131,072
// zero bytes that no message box can show; and each zero byte as \0, which
// would otherwise end the message wherever it is shown as a C string,
// cutting off the rest and the closing quote.
constexpr std::size_t LongestQuotedLine = 80;

std::string ShownLine(std::string_view line) {
    const std::string_view start = CutOnACharacter(line, LongestQuotedLine);
    std::string shown;
    shown.reserve(start.size() + 3);
    for (const char character : start)
        if (character == '\0')
            shown += "\\0";
        else
            shown += character;
    if (start.size() < line.size())
        shown += "...";
    return shown;
}

[[noreturn]] void RefuseLine(const std::string &name, std::size_t number, const char *reason, std::string_view line) {
    throw TimingMarksError(name + ", line " + std::to_string(number) + ": " + reason + ": '" + ShownLine(line) + "'");
}

// The encoding a byte-order mark other than UTF-8's names; empty for none.
std::string_view WideEncodingOf(std::string_view text) {
    using namespace std::string_view_literals;
    if (text.starts_with("\xFF\xFE\0\0"sv) || text.starts_with("\0\0\xFE\xFF"sv))
        return "UTF-32";
    if (text.starts_with("\xFF\xFE"sv) || text.starts_with("\xFE\xFF"sv))
        return "UTF-16";
    return {};
}

// The lines of a text without their ends: LF, CRLF, or a lone CR as old Mac
// editors write it. Each kind of end is searched for once across the text,
// not once a line, so that a text with only one kind is still read in one
// pass of memchr.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text), nextNewline_(Find('\n')), nextReturn_(Find('\r')) {}

    bool Next(std::string_view &line) {
        if (at_ >= text_.size())
            return false;
        if (nextNewline_ < at_)
            nextNewline_ = Find('\n');
        if (nextReturn_ < at_)
            nextReturn_ = Find('\r');
        const std::size_t end = std::min(nextNewline_, nextReturn_);
        line = text_.substr(at_, end - at_);
        at_ = end + (end == nextReturn_ && end + 1 == nextNewline_ ? 2 : 1);
        return true;
    }

private:
    std::size_t Find(char end) const { return std::min(text_.find(end, at_), text_.size()); }

    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t nextNewline_;
    std::size_t nextReturn_;
};

// A value of thirtieths of a microsecond, whole + a fraction in [0, 1) that is
// there or not, in whole microseconds rounded half away from zero.
std::int64_t MicrosecondsOfThirtieths(std::int64_t whole, bool fraction) {
    if (whole >= 0)
        return (whole + 15) / 30;
    // The magnitude is -whole - fraction: a fraction below the integer -whole.
    const std::int64_t magnitude = fraction ? -whole - 1 : -whole;
    return -((magnitude + 15) / 30);
}

// The written time plus frames thirtieths of a second, in whole microseconds
// rounded half away from zero, exactly: the digits past the sixth count
// only as far as they can move the rounding.
std::int64_t ShiftedMicroseconds(const WrittenTime &time, std::int64_t frames) {
    constexpr std::size_t MicrosecondDigits = 6;
    std::int64_t microseconds = std::int64_t(time.wholeValue) * 1'000'000;
    for (std::size_t digit = 0, scale = 100'000; digit < MicrosecondDigits; ++digit, scale /= 10)
        if (digit < time.fraction.size())
            microseconds += (time.fraction[digit] - '0') * std::int64_t(scale);
    // 30 x the digits past the sixth, as a whole number and whether a
    // fraction is left.
    int carry = 0;
    bool exact = true;
    const std::string_view rest = time.fraction.substr(std::min(time.fraction.size(), MicrosecondDigits));
    for (auto digit = rest.rbegin(); digit != rest.rend(); ++digit) {
        const int scaled = (*digit - '0') * SlotsPerSecond + carry;
        exact = exact && scaled % 10 == 0;
        carry = scaled / 10;
    }
    const std::int64_t thirtieths = microseconds * SlotsPerSecond + carry;
    const std::int64_t shift = frames * 1'000'000;
    if (!time.negative)
        return MicrosecondsOfThirtieths(thirtieths + shift, !exact);
    // -(thirtieths + f) = -thirtieths - 1 + (1 - f) for a fraction f > 0.
    return MicrosecondsOfThirtieths(-thirtieths - (exact ? 0 : 1) + shift, !exact);
}

std::string LabelLine(const TimingMark &mark) {
    std::int64_t frameOfTime = 0;
    WrittenTime written;
    std::string start;
    if (ReadTime(mark.time, written)) {
        frameOfTime = FrameOfWrittenTime(written);
        start = TimeOfMicroseconds(ShiftedMicroseconds(written, mark.frame - frameOfTime));
    }
    // Six decimals can move a time that lies within half a microsecond of
    // a frame's edge onto the next frame; the frame's own start cannot.
    if (start.empty() || !FrameOfTime(start, frameOfTime) || frameOfTime != mark.frame)
        start = TimeOfMicroseconds(MicrosecondsOfThirtieths((mark.frame - 1) * 1'000'000, false));
    std::string label = mark.label;
    std::replace_if(
        label.begin(), label.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return start + '\t' + start + '\t' + label + '\n';
}

} // namespace

std::string TimeOfMicroseconds(std::int64_t microseconds) {
    const std::uint64_t magnitude = microseconds < 0 ? 0 - std::uint64_t(microseconds) : std::uint64_t(microseconds);
    std::string fraction = std::to_string(magnitude % 1'000'000);
    fraction.insert(0, 6 - fraction.size(), '0');
    return (microseconds < 0 ? "-" : "") + std::to_string(magnitude / 1'000'000) + '.' + fraction;
}

std::string LabelFileText(const std::vector<TimingMark> &marks) {
    std::vector<const TimingMark *> ordered;
    ordered.reserve(marks.size());
    for (const TimingMark &mark : marks)
        ordered.push_back(&mark);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TimingMark *one, const TimingMark *other) { return one->frame < other->frame; });
    std::string text;
    for (const TimingMark *mark : ordered)
        text += LabelLine(*mark);
    return text;
}

bool FrameOfTime(std::string_view text, std::int64_t &frame) {
    WrittenTime time;
    if (!ReadTime(text, time))
        return false;
    frame = FrameOfWrittenTime(time);
    return true;
}

std::vector<TimingMark> ParseTimingMarks(std::string_view text, const std::string &name) {
    if (text.size() > LargestLabelFile)
        throw TimingMarksError(name + " is larger than 32 MiB, too large for a label file.");
    if (const std::string_view encoding = WideEncodingOf(text); !encoding.empty())
        throw TimingMarksError(name + " is " + std::string(encoding) + " text; save it as UTF-8.");
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<TimingMark> marks;
    // Room for as many marks as the text can hold (a mark takes at least a
    // digit and a line end), so that no mark moves while the file is read;
    // what is much too large is given back at the end.
    marks.reserve(std::min(text.size() / 2 + 1, MostTimingMarks));
    std::size_t number = 0;
    LineReader lines(text);
    for (std::string_view line; lines.Next(line);) {
        ++number;
        if ((!line.empty() && line.front() == '\\') || TrimSpaces(line).empty())
            continue;
        const LineFields fields = Split(line);
        WrittenTime start;
        if (!ReadTime(fields.start, start))
            RefuseLine(name, number, "not a timing mark", line);
        // An empty end, between two tabs or missing, is the start; so is the
        // end of most labels, written as the start is.
        if (!fields.end.empty() && fields.end != fields.start) {
            WrittenTime end;
            if (!ReadTime(fields.end, end))
                RefuseLine(name, number, "not a timing mark", line);
            if (Compare(end, start) < 0)
                RefuseLine(name, number, "the end is before the start", line);
        }
        if (marks.size() == MostTimingMarks)
            throw TimingMarksError(name + " holds more than 100,000 timing marks.");
        TimingMark &mark = marks.emplace_back(
            TimingMark{std::string(fields.start), FrameOfWrittenTime(start), CutLabel(fields.label)});
        // A decimal comma is written as a point.
        if (const std::size_t point = (start.negative ? 1 : 0) + start.whole.size(); point < mark.time.size())
            mark.time[point] = '.';
    }
    if (marks.empty())
        throw TimingMarksError("No timing marks in " + name + ".");
    if (marks.capacity() > 2 * marks.size())
        marks.shrink_to_fit();
    return marks;
}

std::vector<TimingMark> ReadTimingMarksFile(const std::string &path, const std::string &name) {
    // A pipe would hold the window until something wrote to it.
    const int fd = OpenToLoad(path);
    std::string text;
    std::array<std::uint8_t, 1 << 16> chunk;
    try {
        while (text.size() <= LargestLabelFile) {
            const std::size_t got = ReadSome(fd, chunk);
            if (got == 0)
                break;
            text.append(reinterpret_cast<const char *>(chunk.data()), got);
        }
    } catch (const SceneFileError &) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return ParseTimingMarks(text, name);
}

void ShiftTimingMarks(std::vector<TimingMark> &marks, std::int64_t frames) {
    for (TimingMark &mark : marks)
        mark.frame += frames;
}

bool IsFrameOfASecond(std::int64_t frame) { return frame >= FrameOf(1, 1) && frame <= LastFrameInASecond; }

void PulseAtMarks(FrameBuffer &scene, const std::vector<int> &markedFrames, const PulseSettings &settings) {
    const std::vector<int> &outputs = settings.outputs;
    if (outputs.empty() || outputs.size() > std::size_t(OutputCount))
        throw std::out_of_range("pulse outputs");
    for (std::size_t i = 0; i < outputs.size(); ++i)
        if (outputs[i] < 1 || outputs[i] > OutputCount ||
            std::find(outputs.begin(), outputs.begin() + std::ptrdiff_t(i), outputs[i]) !=
                outputs.begin() + std::ptrdiff_t(i))
            throw std::out_of_range("pulse outputs");
    if (settings.frames < 1 || settings.frames > MostPulseFrames || settings.level < 1 ||
        settings.level > HighestPulseLevel || settings.every < 1 || settings.every > LongestPulseStride ||
        settings.firstSecond < 1 || settings.lastSecond > LastSecond || settings.firstSecond > settings.lastSecond)
        throw std::out_of_range("pulse settings");

    const int first = FrameOf(settings.firstSecond, 1);
    const int last = FrameOf(settings.lastSecond, SlotsPerSecond);
    auto mark = std::lower_bound(markedFrames.begin(), markedFrames.end(), first);
    const auto end = std::upper_bound(mark, markedFrames.end(), last);
    // The frames lie in one block, found once: a call for each frame, and a
    // division for each mark to find its output, took 75 us for a pulse on
    // ten thousand beats.
    FrameRecord *const firstRecord = &scene.Frame(first);
    std::size_t turn = 0; // the output of the chase whose turn it is
    for (; mark < end; mark += std::min<std::ptrdiff_t>(settings.every, end - mark)) {
        const int output = outputs[turn];
        turn = turn + 1 == outputs.size() ? 0 : turn + 1;
        const int pulseEnd = std::min(*mark + settings.frames - 1, last);
        FrameRecord *record = firstRecord + (*mark - first);
        for (int frame = *mark; frame <= pulseEnd; ++frame, ++record)
            if (IsLevelOutput(output))
                SetLevel(*record, output, std::uint8_t(settings.level));
            else
                SetSwitch(*record, output, true);
    }
}

std::vector<int> PulseOutputsFromText(std::string_view text) {
    std::vector<int> outputs;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view item = TrimSpaces(text.substr(0, comma));
        if (item.size() != 1 || item[0] < '1' || item[0] > '0' + OutputCount)
            return {};
        const int output = item[0] - '0';
        if (std::find(outputs.begin(), outputs.end(), output) != outputs.end())
            return {};
        outputs.push_back(output);
        if (comma == std::string_view::npos)
            return outputs;
        text.remove_prefix(comma + 1);
    }
}

} // namespace scene
