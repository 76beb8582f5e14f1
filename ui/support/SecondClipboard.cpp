#include "SecondClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

void SecondClipboard::Put(const scene::FrameBuffer &scene, scene::SecondSpan seconds) const {
    setText(QString::fromStdString(scene::SecondsAsText(scene, seconds.first, seconds.last)));
}

std::optional<scene::SecondsBlock> SecondClipboard::Take() const {
    return scene::SecondsFromText(text().toStdString());
}

SecondClipboard SystemClipboard() {
    return {[] { return QGuiApplication::clipboard()->text(); },
            [](const QString &text) { QGuiApplication::clipboard()->setText(text); }};
}
