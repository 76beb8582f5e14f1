// Arguments that arrive as text and are checked before any file is read, so
// that a mistake leaves every file as it was. Each message names the option
// and repeats its text as typed.
#pragma once

#include "scenetool/Commands.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace scenetool {

// A whole number, or nothing. One too large for an int stays beyond every
// range instead of being refused as no number.
std::optional<int> WholeNumber(std::string_view text);

// Two whole numbers either side of the first separator, as in 4-7, 12:5 or 0,127.
std::optional<std::pair<int, int>> NumberPair(std::string_view text, char separator);

bool Within(int value, int lowest, int highest);

// "1 to 1455".
std::string Span(int lowest, int highest);

// "--to 0 is outside 1 to 1455": the option, its text, what is wrong with it.
ToolError OptionError(const std::string &option, const std::string &text, const std::string &problem);

struct SecondRange {
    int first;
    int last;
};

// S or S-E.
SecondRange RangeOption(const std::string &option, const std::string &text);

int SecondOption(const std::string &option, const std::string &text);

// How many seconds or copies: 1 or more.
int CountOption(const std::string &option, const std::string &text);

// A whole number from lowest to highest.
int NumberOption(const std::string &option, const std::string &text, int lowest, int highest);

// --output of the commands that set levels: 3 or 4.
int LevelOutputOption(const std::string &text);

// "1 frame", "2 frames".
std::string Count(int count, const std::string &noun);

} // namespace scenetool
