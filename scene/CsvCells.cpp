#include "CsvCells.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace scene::text {
namespace {

std::int64_t NumberOf(std::string_view text) {
    if (text.size() > 1 && text.front() == '-' && text.find_first_not_of('0', 1) == std::string_view::npos)
        return 0;
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits beyond the largest value are too large whatever follows them.
    if (error == std::errc::result_out_of_range)
        return Cell::TooLarge;
    if (error != std::errc() || end != text.data() + text.size())
        return Cell::NoNumber;
    return value;
}

bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpaceOrTab(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpaceOrTab(text.back()))
        text.remove_suffix(1);
    return text;
}

// A line separated by commas or semicolons may have tabs around its cells,
// as a script or a person lines them up; a tab-separated one has tabs
// between cells that hold something, or after a number as a spreadsheet
// copies a row whose other cells are empty. Only a line that is neither has
// its tabs at its ends or beside its commas and semicolons.
char SeparatorOf(std::string_view text) {
    std::string_view line;
    do {
        const std::size_t newline = text.find('\n');
        line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
    } while (Trimmed(line).empty() && !text.empty());

    bool comma = false;
    bool semicolon = false;
    bool tab = false;
    bool tabInRun = false; // in the spaces and tabs since the last other character
    char last = 0;         // that character
    bool seen = false;     // whether there was one
    for (const char c : line) {
        if (IsSpaceOrTab(c)) {
            tab = tab || c == '\t';
            tabInRun = tabInRun || c == '\t';
            continue;
        }
        if (tabInRun && seen && last != ',' && last != ';' && c != ',' && c != ';')
            return '\t';
        tabInRun = false;
        last = c;
        seen = true;
        comma = comma || c == ',';
        semicolon = semicolon || c == ';';
    }
    if (tab && !comma && !semicolon) {
        std::string_view first = Trimmed(line.substr(0, line.find('\t')));
        if (first.size() >= 2 && first.front() == '"' && first.back() == '"')
            first = first.substr(1, first.size() - 2);
        if (NumberOf(first) >= 0)
            return '\t';
    }
    return semicolon && !comma ? ';' : ',';
}

} // namespace

Column ColumnNamed(std::string_view text) {
    const auto same = [&](std::string_view name) {
        return std::equal(text.begin(), text.end(), name.begin(), name.end(),
                          [](char a, char b) { return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b; });
    };
    return Column(std::find_if(ColumnNames.begin(), ColumnNames.end(), same) - ColumnNames.begin());
}

CellReader::CellReader(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) // a byte-order mark some spreadsheets write
        text.remove_prefix(3);
    begin_ = text.data();
    end_ = begin_ + text.size();
    at_ = begin_;
    separator_ = SeparatorOf(text);
}

void CellReader::Restart() {
    at_ = begin_;
    line_ = 1;
}

void CellReader::SkipSpaces() {
    while (at_ != end_ && IsSpace(*at_))
        ++at_;
}

CellEnd CellReader::Ending() {
    if (at_ == end_) {
        ++line_;
        return CellEnd::Text;
    }
    if (*at_++ == separator_)
        return CellEnd::Separator;
    ++line_;
    return CellEnd::Line;
}

// False, reading nothing, when the quote opened at the reader's place does
// not close just before a separator or a line end.
bool CellReader::ReadQuoted(Cell &cell) {
    const char *const open = at_;
    const char *close = open + 1;
    for (;;) {
        close = close == end_ ? nullptr : static_cast<const char *>(std::memchr(close, '"', std::size_t(end_ - close)));
        if (close == nullptr)
            return false;
        if (close + 1 == end_ || close[1] != '"')
            break;
        close += 2;
    }
    const char *after = close + 1;
    while (after != end_ && IsSpace(*after))
        ++after;
    const char *const lineEnd = after;
    if (after != end_ && *after == '\r' && (after + 1 == end_ || after[1] == '\n'))
        ++after;
    if (after != end_ && *after != separator_ && *after != '\n')
        return false;

    const std::string_view text(open + 1, std::size_t(close - open - 1));
    if (const auto lineEnds = std::count(text.begin(), text.end(), '\n'); lineEnds > 0) {
        line_ += int(lineEnds);
        acrossLines_ = true;
    }
    if (after == end_ || *after == '\n')
        endOfLine_ = lineEnd;
    at_ = after;
    cell = {text, NumberOf(text)};
    quoted_ = true;
    return true;
}

CellEnd CellReader::Next(Cell &cell) {
    quoted_ = false;
    SkipSpaces();
    if (at_ != end_ && *at_ == '"' && ReadQuoted(cell))
        return Ending();
    const char *const start = at_;
    while (at_ != end_ && *at_ != separator_ && *at_ != '\n')
        ++at_;
    const char *stop = at_;
    if (at_ == end_ || *at_ == '\n') {
        if (stop != start && stop[-1] == '\r')
            --stop;
        endOfLine_ = stop;
    }
    while (stop != start && IsSpace(stop[-1]))
        --stop;
    std::string_view text(start, std::size_t(stop - start));
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
        quoted_ = true;
    }
    cell = {text, NumberOf(text)};
    return Ending();
}

void CellReader::NextLine(std::span<const std::uint8_t> placeOf, std::size_t beyond, Cell *cells, LineShape &line) {
    startOfLine_ = at_;
    lineOfLine_ = line_;
    acrossLines_ = false;
    // Most cells are a short number or empty, and nothing else: read here
    // in one pass that values the digits on the way, straight into their
    // place. The place in the text is held in a local, which stores to the
    // cells cannot touch, so that it stays in a register. Nine digits
    // cannot overflow.
    const char *const end = end_;
    const char *at = at_;
    const std::uint8_t *const places = placeOf.data();
    const std::size_t width = placeOf.size();
    const char separator = separator_;
    std::size_t count = 0;
    bool blank = true;
    Cell later;
    for (;;) {
        Cell &cell = count < width ? cells[places[count]] : count == width ? cells[beyond] : later;
        ++count;
        const char *digit = at;
        std::uint32_t value = 0;
        for (; digit != end && unsigned(*digit - '0') < 10; ++digit)
            value = value * 10 + std::uint32_t(*digit - '0');
        const std::size_t length = std::size_t(digit - at);
        if (length <= 9) {
            if (digit != end && *digit == separator) {
                cell = {std::string_view(at, length), length ? std::int64_t(value) : Cell::NoNumber};
                blank = blank && length == 0;
                at = digit + 1;
                continue;
            }
            const char *after = digit;
            if (after != end && *after == '\r')
                ++after;
            if (after == end || *after == '\n') {
                cell = {std::string_view(at, length), length ? std::int64_t(value) : Cell::NoNumber};
                blank = blank && length == 0;
                endOfLine_ = digit;
                at = after == end ? end : after + 1;
                ++line_;
                break;
            }
        }
        at_ = at;
        const CellEnd ending = Next(cell);
        at = at_;
        blank = blank && !quoted_ && cell.Empty();
        if (ending != CellEnd::Separator)
            break;
    }
    at_ = at;
    line.cells = count;
    line.blank = blank;
}

Position CellReader::PositionOf(const char *at) const {
    if (!acrossLines_)
        return {lineOfLine_, int(at - startOfLine_) + 1};
    Position position{lineOfLine_, 1};
    const char *startOfItsLine = startOfLine_;
    for (const char *c = startOfLine_; c < at; ++c)
        if (*c == '\n') {
            ++position.line;
            startOfItsLine = c + 1;
        }
    position.column = int(at - startOfItsLine) + 1;
    return position;
}

} // namespace scene::text
