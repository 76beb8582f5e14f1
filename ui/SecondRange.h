#pragma once

// A stretch of whole seconds of a scene, first to last.
struct SecondRange {
    int first = 1;
    int last = 1;

    int Count() const { return last - first + 1; }
    friend bool operator==(const SecondRange &, const SecondRange &) = default;
};
