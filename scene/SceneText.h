#pragma once

#include "scene/FrameBuffer.h"

#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace scene {

// A scene as text a person can read and edit in a spreadsheet: one record
// per frame with the frame, its second and slot, outputs 1 to 8 (0/1 for
// switches, the level for outputs 3 and 4), the end-of-scene mark, and a
// single stray mark bit, which the other columns cannot say. Importing an
// export gives back every byte of the frames.
enum class TextFormat { Csv, Json };

struct ExportOptions {
    TextFormat format = TextFormat::Csv;
    bool allFrames = false; // otherwise only the frames that hold anything
    // Only the frames of these seconds, every one of them whatever allFrames
    // says: whole seconds are what the clipboard text of seconds needs.
    std::optional<SecondSpan> seconds;
};

// Throws std::out_of_range when the seconds are not 1 <= first <= last <= LastSecond.
void ExportText(const FrameBuffer &scene, std::ostream &out, const ExportOptions &options);

// Bad text: where it is and what was expected there.
class TextImportError final : public std::runtime_error {
public:
    TextImportError(int line, int column, const std::string &message);
    int Line() const { return line_; }
    int Column() const { return column_; }
    const std::string &Message() const { return message_; }

private:
    int line_;
    int column_;
    std::string message_;
};

// JSON if the text starts with "{", CSV otherwise.
TextFormat GuessTextFormat(std::string_view text);

// Replaces the scene with the text's frames; frames the text does not list
// are zero. On a TextImportError the scene is left as it was.
void ImportText(std::string_view text, TextFormat format, FrameBuffer &scene);

} // namespace scene
