/*
 * Writes a scene out as CSV or JSON and builds one back from such text. Export walks the frames in
 * order, turns each into the Fields both formats share and hands them to that format's record
 * writer through one TextWriter. Import runs the other way: the chosen parser feeds records to a
 * SceneBuilder, whose finished scene then replaces the caller's.
 */
#include "SceneText.h"

#include "scene/SceneTextRecords.h"

namespace scene {

TextImportError::TextImportError(int line, int column, const std::string &message)
    : std::runtime_error(std::to_string(line) + ":" + std::to_string(column) + ": " + message), line_(line),
      column_(column), message_(message) {}

namespace text {

void Fail(Position at, const std::string &message) { throw TextImportError(at.line, at.column, message); }

// Scenes are mostly empty, so empty stretches are skipped eight bytes at a time.
int NextFrameInUse(std::span<const std::uint8_t, BufferBytes> bytes, int frame) {
    std::size_t at = std::size_t(frame - 1) * sizeof(FrameRecord);
    for (std::uint64_t word = 0; at + sizeof word <= bytes.size(); at += sizeof word) {
        std::memcpy(&word, bytes.data() + at, sizeof word);
        if (word != 0)
            break;
    }
    // The word loop stops at the first word with a bit set, or where fewer than eight bytes
    // remain; this loop then finds the exact byte. Words don't line up with records, so the frame
    // comes from the byte's offset: with records of three bytes, offset 8 gives 8 / 3 + 1 = 3.
    while (at < bytes.size() && bytes[at] == 0)
        ++at;
    return at < bytes.size() ? std::max(frame, int(at / sizeof(FrameRecord)) + 1) : FrameCount + 1;
}

// Appended piece by piece: GCC 12 at -O3 warns wrongly (-Wrestrict) about
// the same text built with operator+. A quoted cell of CSV may hold line
// ends, which would break the message's one line.
std::string Shown(std::string_view text) {
    constexpr std::size_t longest = 24;
    std::size_t length = std::min(text.size(), longest);
    // Cuts before a line end, be it "\n" or "\r\n", so the text "ab\r\ncd" is shown as 'ab...'.
    if (const std::size_t newline = text.substr(0, length).find('\n'); newline != std::string_view::npos)
        length = newline > 0 && text[newline - 1] == '\r' ? newline - 1 : newline;
    std::string shown = "'";
    shown.append(text.substr(0, length));
    shown.append(length < text.size() ? "...'" : "'");
    return shown;
}

} // namespace text

using namespace text;

void ExportText(const FrameBuffer &scene, std::ostream &out, const ExportOptions &options) {
    if (const auto &seconds = options.seconds;
        seconds && !(1 <= seconds->first && seconds->first <= seconds->last && seconds->last <= LastSecond))
        throw std::out_of_range("seconds " + std::to_string(seconds->first) + " to " + std::to_string(seconds->last) +
                                " are not a span within 1 to " + std::to_string(LastSecond));
    const bool csv = options.format == TextFormat::Csv;
    TextWriter text(out);
    if (csv)
        PutCsvHeader(text);
    else
        text.Put("{\"frames\": [");
    bool first = true;
    const auto bytes = scene.Bytes();
    const bool everyFrame = options.allFrames || options.seconds;
    const int lastFrame = options.seconds ? FrameOf(options.seconds->last, SlotsPerSecond) : FrameCount;
    for (int frame = options.seconds ? FrameOf(options.seconds->first, 1) : 1; frame <= lastFrame; ++frame) {
        // Jumps over empty frames by moving the loop's own counter; the FrameCount + 1 returned
        // when nothing is left ends the loop.
        if (!everyFrame && (frame = NextFrameInUse(bytes, frame)) > lastFrame)
            break;
        // Put checks no bounds, so this must come before every record.
        text.MakeRoomForARecord();
        const Fields fields = FieldsOf(scene.Frame(frame), frame);
        if (csv) {
            PutCsvRecord(text, fields);
        } else {
            text.Put(first ? "\n" : ",\n");
            PutJsonRecord(text, fields);
        }
        first = false;
    }
    if (!csv)
        text.Put("\n]}\n");
    // TextWriter does not flush when destroyed; without this the last block would be lost.
    text.Flush();
}

TextFormat GuessTextFormat(std::string_view text) {
    // Text that is empty or all white space finds no start and counts as CSV.
    const auto start = text.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos && text[start] == '{' ? TextFormat::Json : TextFormat::Csv;
}

void ImportText(std::string_view text, TextFormat format, FrameBuffer &scene) {
    SceneBuilder builder;
    if (format == TextFormat::Csv)
        ImportCsv(text, builder);
    else
        ImportJson(text, builder);
    // Reached only when the whole text parsed, since errors leave by exception while the records
    // are still in the builder's own scene.
    scene.Swap(builder.Scene());
}

} // namespace scene
