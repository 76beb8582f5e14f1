#pragma once

#include <array>

namespace scene {

// The decimal text of every number below 1000 in four bytes, the last one
// holding its length: the values of a frame other than its number and
// second are written with one copy, not with branches on how many digits
// they have, which levels of every length keep sending the wrong way.
class SmallNumbers final {
public:
    static constexpr unsigned Count = 1000;

    constexpr SmallNumbers() : text_{} {
        for (unsigned value = 0; value < Count; ++value) {
            std::array<char, 4> &entry = text_[value];
            const unsigned length = value < 10 ? 1 : value < 100 ? 2 : 3;
            for (unsigned digit = 0, rest = value; digit < length; ++digit, rest /= 10)
                entry[length - 1 - digit] = char('0' + rest % 10);
            entry[3] = char(length);
        }
    }
    // Copies four bytes; the number's own are the first Length(value).
    const char *Text(unsigned value) const { return text_[value].data(); }
    unsigned Length(unsigned value) const { return unsigned(text_[value][3]); }

private:
    std::array<std::array<char, 4>, Count> text_;
};

inline constexpr SmallNumbers smallNumbers;

} // namespace scene
