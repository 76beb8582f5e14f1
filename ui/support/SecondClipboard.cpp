/*
 * Carries seconds to and from a clipboard as text, through two replaceable functions. Both must be
 * set before use, since calling an empty std::function throws.
 */
#include "SecondClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

void SecondClipboard::Put(const std::string &seconds) const { setText(QString::fromStdString(seconds)); }

std::optional<scene::SecondsBlock> SecondClipboard::Take() const {
    return scene::SecondsFromText(text().toStdString());
}

SecondClipboard SystemClipboard() {
    return {[] { return QGuiApplication::clipboard()->text(); },
            [](const QString &text) { QGuiApplication::clipboard()->setText(text); }};
}
