// The scene as JSON: an object whose "frames" array holds a record an
// object.
#include "scene/SceneTextRecords.h"

#include <nlohmann/json.hpp>

#include <iterator>
#include <optional>

namespace scene::text {

namespace {

// The JSON text is parsed twice, record by record, and never held as a
// tree: a tree costs many times the text's size (one record with millions
// of keys, a list of millions of numbers). The messages are those a parse
// into a tree gives, found in the same order: bad syntax anywhere first,
// then the shape of the whole, then the records one by one, each record's
// keys in the order they sort, the last of a key given twice counting; but
// a record's value that the parser takes as a double is quoted as written.

using Json = nlohmann::json;

Position PositionOf(std::string_view text, std::size_t offset) {
    Position at;
    for (std::size_t i = 0; i < std::min(offset, text.size()); ++i) {
        if (text[i] == '\n') {
            ++at.line;
            at.column = 1;
        } else {
            ++at.column;
        }
    }
    return at;
}

// The brackets of the text that open lists and objects, found by a scan
// that skips strings; in text the parser takes, they are those it finds.
class Brackets final {
public:
    explicit Brackets(std::string_view text) : text_(text) {}

    // The offset of the next opening bracket and the depth it opens, 1 for
    // the outermost; npos past the last.
    std::size_t NextOpening(int &depth) {
        for (; at_ < text_.size(); ++at_) {
            const char c = text_[at_];
            if (inString_) {
                if (c == '\\')
                    ++at_;
                else if (c == '"')
                    inString_ = false;
            } else if (c == '"') {
                inString_ = true;
            } else if (c == '{' || c == '[') {
                depth = ++depth_;
                return at_++;
            } else if (c == '}' || c == ']') {
                --depth_;
            }
        }
        return std::string_view::npos;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    int depth_ = 0;
    bool inString_ = false;
};

// The offset of the closing quote of the string that opens at start, or
// the text's size where none closes it.
std::size_t StringClose(std::string_view text, std::size_t start) {
    std::size_t at = start + 1;
    for (; at < text.size() && text[at] != '"'; ++at)
        if (text[at] == '\\')
            ++at;
    return std::min(at, text.size());
}

// The offset past the number that starts at start, as far as the parser
// reads it: while the text still fits a number's form.
std::size_t NumberEnd(std::string_view text, std::size_t start) {
    std::size_t at = start;
    const auto skip = [&](std::string_view these) {
        if (at < text.size() && these.find(text[at]) != std::string_view::npos)
            ++at;
    };
    const auto skipDigits = [&] {
        while (at < text.size() && unsigned(text[at] - '0') < 10)
            ++at;
    };
    skip("-");
    if (at < text.size() && text[at] == '0')
        ++at;
    else
        skipDigits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        skipDigits();
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        skip("+-");
        skipDigits();
    }
    return at;
}

// Refuses, before any parse, what would make the parser take many times the
// text's size; the message names the first such place, even in text that is
// bad elsewhere:
// - nesting deeper than a record's value can need (a value given as a list
//   is still read, to be refused with its own message);
// - a number or a string longer than any a scene's text needs, which the
//   parser would hold whole, twice, and quote whole in its message. The
//   longest needed is a key written all in escapes: "stray_mark_bit" as
//   \u0073... is 84 bytes; a value that counts is a whole number of at most
//   ten digits. A longer token is refused anyway unless it is a value the
//   import ignores (in an earlier "frames", the first of a key given twice),
//   which no one writes on purpose; the bound leaves ample room above 84 and
//   keeps what the parser holds small.
// Strings are read as the bracket scan reads them, so the nesting refused
// is the same.
void RefuseWhatNoSceneHolds(std::string_view text) {
    constexpr int deepestNesting = 4; // the object, "frames", a record, a list as a value
    constexpr std::size_t longestToken = 1000;
    int depth = 0;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '"') {
            const std::size_t close = StringClose(text, at);
            if (close - at - 1 > longestToken)
                Fail(PositionOf(text, at),
                     "a string of " + std::to_string(close - at - 1) +
                         " bytes, longer than any key or value of a scene: " + Shown(text.substr(at)));
            at = close + 1;
        } else if (c == '-' || unsigned(c - '0') < 10) {
            const std::size_t end = NumberEnd(text, at);
            if (end - at > longestToken)
                Fail(PositionOf(text, at),
                     "a number of " + std::to_string(end - at) +
                         " characters, longer than any value of a scene: " + Shown(text.substr(at)));
            at = end;
        } else {
            if ((c == '{' || c == '[') && ++depth > deepestNesting)
                Fail(PositionOf(text, at), "nested deeper than a scene's text can be: a record's values are numbers");
            if (c == '}' || c == ']')
                --depth;
            ++at;
        }
    }
}

// Where each record starts, for messages: the parser keeps no positions, so
// records are found again by the scan, one object opening inside the
// top-level object's lists after another, counting lines and columns on
// from the last.
class RecordPlaces final {
public:
    explicit RecordPlaces(std::string_view text) : text_(text), brackets_(text) {}

    // The place of the next record; where the scan finds no more, the last.
    Position Next() {
        int depth = 0;
        std::size_t found;
        while ((found = brackets_.NextOpening(depth)) != std::string_view::npos &&
               !(depth == 3 && text_[found] == '{')) {
        }
        if (found == std::string_view::npos)
            return at_;
        const Position step = PositionOf(text_.substr(counted_), found - counted_);
        at_ = step.line > 1 ? Position{at_.line + step.line - 1, step.column}
                            : Position{at_.line, at_.column + step.column - 1};
        counted_ = found;
        return at_;
    }

private:
    std::string_view text_;
    Brackets brackets_;
    Position at_;
    std::size_t counted_ = 0;
};

// A parse error where the parser stopped: it counts the characters read,
// so the place is that of the last one.
[[noreturn]] void FailParse(std::string_view text, std::size_t position, const nlohmann::detail::exception &error) {
    const std::string reason = error.what();
    const auto syntax = reason.find("syntax error");
    const auto kind = reason.find("] "); // after "[json.exception.out_of_range.406]"
    Fail(PositionOf(text, position > 0 ? position - 1 : 0), syntax != std::string::npos ? reason.substr(syntax)
                                                            : kind != std::string::npos ? reason.substr(kind + 2)
                                                                                        : reason);
}

// A message shows 24 characters of a key or value; kept to 32 bytes, cut
// where a character starts, long keys and strings still show the same and
// sort the same as far as that shows.
constexpr std::size_t LongestKept = 32;

std::string Shortened(std::string_view text) {
    std::size_t cut = std::min(text.size(), LongestKept);
    while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return std::string(text.substr(0, cut));
}

// Keeps the key that sorts first.
void KeepFirst(std::optional<std::string> &first, std::string_view key) {
    std::string kept = Shortened(key);
    if (!first || kept < *first)
        first = std::move(kept);
}

// The first pass: the syntax of the whole text, and the shape of the
// top-level object.
class Outline final {
public:
    explicit Outline(std::string_view text) : text_(text) {}

    bool null() { return Value(); }
    bool boolean(bool) { return Value(); }
    bool number_integer(Json::number_integer_t) { return Value(); }
    bool number_unsigned(Json::number_unsigned_t) { return Value(); }
    bool number_float(Json::number_float_t, const std::string &) { return Value(); }
    bool string(std::string &) { return Value(); }
    bool binary(Json::binary_t &) { return Value(); }
    bool start_object(std::size_t) {
        if (depth_ == 0)
            isObject = true;
        Value();
        ++depth_;
        return true;
    }
    bool start_array(std::size_t) {
        Value(true);
        ++depth_;
        return true;
    }
    bool end_object() {
        --depth_;
        return true;
    }
    bool end_array() {
        --depth_;
        return true;
    }
    bool key(std::string &key) {
        if (depth_ != 1)
            return true;
        framesNext_ = key == "frames";
        if (framesNext_)
            ++framesKeys;
        else
            KeepFirst(unknownKey, key);
        return true;
    }
    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &error) {
        FailParse(text_, position, error);
    }

    bool isObject = false;
    std::optional<std::string> unknownKey; // of the top-level object, the one that sorts first
    int framesKeys = 0;                    // the last counts
    bool framesIsArray = false;            // the last "frames"

private:
    bool Value(bool list = false) {
        if (depth_ == 1 && framesNext_) {
            framesIsArray = list;
            framesNext_ = false;
        }
        return true;
    }

    std::string_view text_;
    int depth_ = 0;
    bool framesNext_ = false; // the next value is that of "frames"
};

// What a record gave for a column, kept as far as a message shows it.
struct ColumnValue {
    enum class Kind { Missing, Null, Number, Other };
    Kind kind = Kind::Missing;
    Json::number_unsigned_t number = 0; // Number
    Json shown;                         // Other: the value, or the start of a long one
    std::string written;                // Other, a number the parser takes as a double: the start of its text
};

// Lists and objects given as a value are kept to the entries a message can
// show: the first entries of a list, the keys of an object that sort first.
constexpr std::size_t EntriesKept = 16;

// The columns in the order their names sort: a parsed object lists its keys so.
constexpr std::array<int, ColumnCount> ColumnsByName = [] {
    std::array<int, ColumnCount> columns{};
    for (int column = 0; column < ColumnCount; ++column)
        columns[column] = column;
    std::sort(columns.begin(), columns.end(), [](int a, int b) { return ColumnNames[a] < ColumnNames[b]; });
    return columns;
}();

// The second pass: the records of the last "frames" list, each checked and
// added to the scene as it ends.
class RecordReader final {
public:
    RecordReader(std::string_view text, int framesKeys, SceneBuilder &builder)
        : text_(text), places_(text), framesKeys_(framesKeys), builder_(builder) {}

    bool null() { return Scalar(Json()); }
    bool boolean(bool value) { return Scalar(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return Scalar(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) {
        if (inFrames_ && depth_ == RecordDepth && column_ >= 0) {
            Column() = {ColumnValue::Kind::Number, value, {}, {}};
            return true;
        }
        return Scalar(Json(value));
    }
    bool number_float(Json::number_float_t value, const std::string &written) {
        // A double rounds a number with many digits past recognition.
        if (inFrames_ && depth_ == RecordDepth && column_ >= 0) {
            Column() = {ColumnValue::Kind::Other, 0, {}, Shortened(written)};
            return true;
        }
        return Scalar(Json(value));
    }
    bool string(std::string &value) { return Scalar(Json(Shortened(value))); }
    bool binary(Json::binary_t &) { return true; }
    bool start_object(std::size_t) { return Open(Json::object()); }
    bool start_array(std::size_t) {
        if (depth_ == 1 && framesNext_) {
            inFrames_ = true;
            framesNext_ = false;
        }
        return Open(Json::array());
    }
    bool end_object() {
        if (--depth_ == FramesDepth && inFrames_)
            EndRecord();
        return true;
    }
    bool end_array() {
        if (--depth_ == 1)
            inFrames_ = false;
        return true;
    }
    bool key(std::string &key) {
        if (depth_ == 1) {
            framesNext_ = key == "frames" && ++framesSeen_ == framesKeys_;
        } else if (depth_ == RecordDepth && inFrames_) {
            const auto found = std::find(ColumnNames.begin(), ColumnNames.end(), key);
            column_ = found == ColumnNames.end() ? -1 : int(found - ColumnNames.begin());
            if (column_ < 0)
                KeepFirst(unknownKey_, key);
        } else if (depth_ == ValueDepth && inFrames_ && column_ >= 0) {
            entryKey_ = Shortened(key);
        }
        return true;
    }
    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &error) {
        FailParse(text_, position, error);
    }

private:
    static constexpr int FramesDepth = 2; // inside the "frames" list
    static constexpr int RecordDepth = 3; // inside a record
    static constexpr int ValueDepth = 4;  // inside a list or object given as a record's value

    ColumnValue &Column() { return columns_[std::size_t(column_)]; }

    bool Scalar(Json value) {
        if (inFrames_ && depth_ == FramesDepth)
            NotARecord();
        else if (inFrames_ && depth_ == RecordDepth && column_ >= 0)
            Column() = {value.is_null() ? ColumnValue::Kind::Null : ColumnValue::Kind::Other, 0, std::move(value), {}};
        else if (inFrames_ && depth_ == ValueDepth && column_ >= 0)
            AddEntry(std::move(value));
        return true;
    }

    bool Open(Json empty) {
        if (inFrames_ && depth_ == FramesDepth) {
            if (!empty.is_object())
                NotARecord();
            StartRecord();
        } else if (inFrames_ && depth_ == RecordDepth && column_ >= 0) {
            Column() = {ColumnValue::Kind::Other, 0, std::move(empty), {}};
        }
        ++depth_;
        return true;
    }

    void AddEntry(Json value) {
        Json &shown = Column().shown;
        if (shown.is_array()) {
            if (shown.size() < EntriesKept)
                shown.push_back(std::move(value));
            return;
        }
        shown[entryKey_] = std::move(value);
        if (shown.size() > EntriesKept)
            shown.erase(std::prev(shown.end()));
    }

    std::string Which() const { return "record " + std::to_string(records_); }

    [[noreturn]] void NotARecord() {
        ++records_;
        Fail(places_.Next(), Which() + " is not an object, expected {\"frame\": ...}");
    }

    void StartRecord() {
        ++records_;
        at_ = places_.Next();
        columns_.fill({});
        unknownKey_.reset();
        column_ = -1;
    }

    void EndRecord() {
        const auto failUnknown = [&] {
            Fail(at_, Which() + ": unknown key " + Shown(*unknownKey_) +
                          ", expected frame, second, slot, out1 to out8, end or stray_mark_bit");
        };
        Fields values;
        for (const int column : ColumnsByName) {
            const std::string_view name = ColumnNames[column];
            if (unknownKey_ && std::string_view(*unknownKey_) < name)
                failUnknown();
            const ColumnValue &value = columns_[column];
            if (value.kind == ColumnValue::Kind::Other)
                Fail(at_, Which() + ": " + std::string(name) + " is " +
                              Shown(value.written.empty() ? value.shown.dump() : value.written) +
                              ", expected a whole number");
            if (value.kind != ColumnValue::Kind::Number)
                continue;
            if (value.number > 0xFFFFFFFFu)
                Fail(at_, Which() + ": " + std::string(name) + " is " + Shown(Json(value.number).dump()) +
                              ", a number far too large");
            values.Set(column, unsigned(value.number));
        }
        if (unknownKey_)
            failUnknown();
        builder_.Add(values, Places{at_});
    }

    std::string_view text_;
    RecordPlaces places_;
    const int framesKeys_;
    SceneBuilder &builder_;
    int depth_ = 0;
    int framesSeen_ = 0;
    bool framesNext_ = false; // the next value is that of the last "frames"
    bool inFrames_ = false;   // within the last "frames" list
    int records_ = 0;
    Position at_; // of the current record
    std::array<ColumnValue, ColumnCount> columns_;
    std::optional<std::string> unknownKey_; // the one that sorts first
    int column_ = -1;                       // of the record's current key, -1 for an unknown one
    std::string entryKey_;                  // of an object given as a value
};

} // namespace

void PutJsonRecord(TextWriter &text, const Fields &fields) {
    text.Put('{');
    for (int column = 0; column < ColumnCount; ++column) {
        if (column == StrayMarkBit && !fields.Given(column))
            continue;
        if (column > 0)
            text.Put(", ");
        text.Put('"');
        text.Put(ColumnNames[column]);
        text.Put("\": ");
        if (fields.Given(column))
            text.PutNumber(fields[column]);
        else
            text.Put("null");
    }
    text.Put('}');
}

void ImportJson(std::string_view text, SceneBuilder &builder) {
    RefuseWhatNoSceneHolds(text);
    Outline outline(text);
    Json::sax_parse(text.begin(), text.end(), &outline);
    const Position top = PositionOf(text, std::min(text.size(), text.find_first_not_of(" \t\r\n")));
    if (!outline.isObject)
        Fail(top, "expected an object with a \"frames\" array");
    if (outline.unknownKey)
        Fail(top, "unknown key " + Shown(*outline.unknownKey) + ", expected only \"frames\"");
    if (!outline.framesIsArray)
        Fail(top, "expected an object with a \"frames\" array");
    RecordReader records(text, outline.framesKeys, builder);
    Json::sax_parse(text.begin(), text.end(), &records);
}

} // namespace scene::text
