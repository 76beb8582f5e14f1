#pragma once

#include "scene/SecondsText.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>

// Where Copy puts the selected seconds and the paste commands find them: the
// system clipboard, as text other programs and spreadsheets read and write,
// or a stand-in that a test gives the window.
struct SecondClipboard {
    std::function<QString()> text;
    std::function<void(const QString &)> setText;

    // Seconds as the editing session copies them.
    void Put(const std::string &seconds) const;
    // Nothing when the clipboard holds no seconds of a scene.
    std::optional<scene::SecondsBlock> Take() const;
};

SecondClipboard SystemClipboard();
