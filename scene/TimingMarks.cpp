#include "TimingMarks.h"

#include "SceneFile.h"

#include <cerrno>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <string>

namespace scene {

namespace {

constexpr std::size_t MostTimeDigits = 9;

// A time as written: sign, whole seconds and the digits after the point.
struct WrittenTime {
    bool negative = false;
    std::string_view whole;
    std::string_view fraction;
};

bool IsDigit(char character) { return character >= '0' && character <= '9'; }

bool ReadTime(std::string_view text, WrittenTime &time) {
    time = {};
    if (!text.empty() && text.front() == '-') {
        time.negative = true;
        text.remove_prefix(1);
    }
    const std::size_t point = text.find_first_of(".,");
    time.whole = text.substr(0, point);
    if (point != std::string_view::npos)
        time.fraction = text.substr(point + 1);
    if (time.whole.size() > MostTimeDigits || time.whole.size() + time.fraction.size() == 0)
        return false;
    return std::all_of(time.whole.begin(), time.whole.end(), IsDigit) &&
           std::all_of(time.fraction.begin(), time.fraction.end(), IsDigit);
}

// The whole frames of |time| x 30, rounded half away from zero, exactly:
// the digits after the point are multiplied by 30 as written, so that no
// binary fraction moves a time that lies on half a frame.
std::int64_t FramesOfMagnitude(const WrittenTime &time) {
    std::int64_t whole = 0;
    for (const char digit : time.whole)
        whole = whole * 10 + (digit - '0');
    int carry = 0;
    int firstFractionDigit = 0;
    for (auto digit = time.fraction.rbegin(); digit != time.fraction.rend(); ++digit) {
        const int product = (*digit - '0') * SlotsPerSecond + carry;
        firstFractionDigit = product % 10;
        carry = product / 10;
    }
    return whole * SlotsPerSecond + carry + (firstFractionDigit >= 5 ? 1 : 0);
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

std::string Normalised(std::string_view time) {
    std::string text(time);
    std::replace(text.begin(), text.end(), ',', '.');
    return text;
}

// Cuts a label to its longest start that ends on a whole UTF-8 character.
std::string CutLabel(std::string_view label) {
    if (label.size() <= LongestMarkLabel)
        return std::string(label);
    std::size_t end = LongestMarkLabel;
    while (end > 0 && (static_cast<unsigned char>(label[end]) & 0xC0) == 0x80)
        --end;
    return std::string(label.substr(0, end));
}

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
    if (line.find('\t') != std::string_view::npos) {
        const std::size_t first = line.find('\t');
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

[[noreturn]] void RefuseLine(const std::string &name, std::size_t number, const char *reason, std::string_view line) {
    throw TimingMarksError(name + ", line " + std::to_string(number) + ": " + reason + ": '" + std::string(line) + "'");
}

} // namespace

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
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<TimingMark> marks;
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t lineEnd = text.find('\n');
        std::string_view line = text.substr(0, lineEnd);
        text = lineEnd == std::string_view::npos ? std::string_view() : text.substr(lineEnd + 1);
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if ((!line.empty() && line.front() == '\\') || TrimSpaces(line).empty())
            continue;
        const LineFields fields = Split(line);
        WrittenTime start, end;
        if (!ReadTime(fields.start, start))
            RefuseLine(name, number, "not a timing mark", line);
        // An empty end, between two tabs or missing, is the start.
        if (fields.end.empty())
            end = start;
        else if (!ReadTime(fields.end, end))
            RefuseLine(name, number, "not a timing mark", line);
        if (Compare(end, start) < 0)
            RefuseLine(name, number, "the end is before the start", line);
        if (marks.size() == MostTimingMarks)
            throw TimingMarksError(name + " holds more than 100,000 timing marks.");
        marks.push_back({Normalised(fields.start), FrameOfWrittenTime(start), CutLabel(fields.label)});
    }
    if (marks.empty())
        throw TimingMarksError("No timing marks in " + name + ".");
    return marks;
}

std::vector<TimingMark> ReadTimingMarksFile(const std::string &path, const std::string &name) {
    const int fd = OpenForReading(path);
    std::string text;
    int readError = 0;
    char chunk[1 << 16];
    while (text.size() <= LargestLabelFile) {
        const auto got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            readError = errno;
        if (got <= 0)
            break;
        text.append(chunk, std::size_t(got));
    }
    ::close(fd);
    if (readError != 0)
        throw SceneFileError::FromOsError(readError);
    return ParseTimingMarks(text, name);
}

void ShiftTimingMarks(std::vector<TimingMark> &marks, std::int64_t frames) {
    for (TimingMark &mark : marks)
        mark.frame += frames;
}

bool IsFrameOfASecond(std::int64_t frame) { return frame >= FrameOf(1, 1) && frame <= LastFrameInASecond; }

std::vector<int> MarkedFrames(const std::vector<TimingMark> &marks) {
    std::vector<int> frames;
    frames.reserve(marks.size());
    for (const TimingMark &mark : marks)
        if (IsFrameOfASecond(mark.frame))
            frames.push_back(int(mark.frame));
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return frames;
}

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
    std::size_t taken = 0;
    for (; mark < end; mark += std::min<std::ptrdiff_t>(settings.every, end - mark), ++taken) {
        const int output = outputs[taken % outputs.size()];
        const int pulseEnd = std::min(*mark + settings.frames - 1, last);
        for (int frame = *mark; frame <= pulseEnd; ++frame)
            if (IsLevelOutput(output))
                scene.SetLevel(frame, output, std::uint8_t(settings.level));
            else
                scene.SetSwitch(frame, output, true);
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
