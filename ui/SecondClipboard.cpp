/*
 * Turns a second into text and back through whichever two text functions the struct holds;
 * SystemClipboard supplies the pair that uses the application's clipboard.
 */
#include "SecondClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

void SecondClipboard::Put(const scene::SecondFrames &second) const {
    setText(QString::fromStdString(scene::SecondAsText(second)));
}

std::optional<scene::SecondFrames> SecondClipboard::Take() const { return scene::SecondFromText(text().toStdString()); }

SecondClipboard SystemClipboard() {
    return {[] { return QGuiApplication::clipboard()->text(); },
            [](const QString &text) { QGuiApplication::clipboard()->setText(text); }};
}
