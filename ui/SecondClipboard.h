#pragma once

#include "SecondEdits.h"

#include <QString>

#include <functional>
#include <optional>

// Where Copy Second puts a second and the paste commands find one: the
// system clipboard, as text other programs read and write, or a stand-in
// that a test gives the window.
struct SecondClipboard {
    std::function<QString()> text;
    std::function<void(const QString &)> setText;

    void Put(const scene::SecondFrames &second) const;
    // Nothing when the clipboard holds no second of a scene.
    std::optional<scene::SecondFrames> Take() const;
};

SecondClipboard SystemClipboard();
