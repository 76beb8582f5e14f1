/*
 * Turns option text into checked numbers, or throws a ToolError that quotes the text back. The
 * parsing comes in layers: WholeNumber reads one number, NumberPair cuts the text at a separator
 * and calls it for both halves, and the option functions add the range check and the wording of
 * the failure. Nothing here keeps state or touches a file, so a command can call these in whatever
 * order suits its messages.
 */
#include "Arguments.h"

#include "scene/FrameBuffer.h"

#include <charconv>
#include <limits>

namespace scenetool {

std::optional<int> WholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so 4x is refused although 4 was read. from_chars takes no
    // leading space or plus sign either. This test stands before the one for overflow because
    // 99999999999x is no number, while 99999999999 is one that is too large.
    if (text.empty() || end != text.data() + text.size())
        return std::nullopt;
    // from_chars leaves value unchanged on overflow, so the sign picks the limit: 99999999999
    // becomes 2147483647, which a caller's upper bound then refuses.
    if (error == std::errc::result_out_of_range)
        return text.front() == '-' ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    return error == std::errc() ? std::optional<int>(value) : std::nullopt;
}

std::optional<std::pair<int, int>> NumberPair(std::string_view text, char separator) {
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos)
        return std::nullopt;
    // An empty half is no number, so -5 cut at '-' gives nothing here and RangeOption can still
    // read it as a single number.
    const auto first = WholeNumber(text.substr(0, at));
    const auto second = WholeNumber(text.substr(at + 1));
    if (!first || !second)
        return std::nullopt;
    return std::pair{*first, *second};
}

bool Within(int value, int lowest, int highest) { return value >= lowest && value <= highest; }

std::string Span(int lowest, int highest) { return std::to_string(lowest) + " to " + std::to_string(highest); }

ToolError OptionError(const std::string &option, const std::string &text, const std::string &problem) {
    return ToolError{option + " " + text + " " + problem};
}

SecondRange RangeOption(const std::string &option, const std::string &text) {
    auto range = NumberPair(text, '-');
    // A single second S becomes S-S. -5 also lands here, and is then reported as out of range, not
    // as unreadable.
    if (const auto one = WholeNumber(text); !range && one)
        range = {*one, *one};
    if (!range)
        throw OptionError(option, text, "is not a second or a range of seconds, expected S or S-E such as 4-7");
    const auto [first, last] = *range;
    if (!Within(first, 1, scene::LastSecond) || !Within(last, 1, scene::LastSecond))
        throw OptionError(option, text, "is outside " + Span(1, scene::LastSecond));
    if (last < first)
        throw OptionError(option, text,
                          "runs backwards, expected the earlier second first, as in " + std::to_string(last) + "-" +
                              std::to_string(first));
    return {first, last};
}

int SecondOption(const std::string &option, const std::string &text) {
    const auto second = WholeNumber(text);
    if (!second)
        throw OptionError(option, text, "is not a second, expected a number from " + Span(1, scene::LastSecond));
    if (!Within(*second, 1, scene::LastSecond))
        throw OptionError(option, text, "is outside " + Span(1, scene::LastSecond));
    return *second;
}

int CountOption(const std::string &option, const std::string &text) {
    const auto count = WholeNumber(text);
    if (!count)
        throw OptionError(option, text, "is not a number, expected a whole number of 1 or more");
    // There is no upper bound, so a count can be as large as 2147483647 and callers must widen it
    // before they multiply.
    if (*count < 1)
        throw OptionError(option, text, "is below 1, expected a whole number of 1 or more");
    return *count;
}

int NumberOption(const std::string &option, const std::string &text, int lowest, int highest) {
    const auto number = WholeNumber(text);
    if (!number)
        throw OptionError(option, text, "is not a number, expected a whole number from " + Span(lowest, highest));
    if (!Within(*number, lowest, highest))
        throw OptionError(option, text, "is outside " + Span(lowest, highest));
    return *number;
}

int LevelOutputOption(const std::string &text) {
    const auto output = WholeNumber(text);
    if (!output || !scene::IsLevelOutput(*output))
        throw OptionError("--output", text, "is not an output with a level, expected 3 or 4");
    return *output;
}

std::string Count(int count, const std::string &noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

} // namespace scenetool
