#include "WindowLook.h"

namespace look {

QFont WindowFont() {
#ifdef Q_OS_WIN
    // The TrueType successor of the old bitmap dialog font, drawn with its
    // metrics, or Tahoma, no wider and all that Wine brings. Not the bitmap
    // font itself: Qt files its sizes by cell height but asks Windows for
    // that as character height, and so draws the next size up, too wide for
    // the captions.
    QFont font;
    font.setFamilies({QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma")});
    font.setPointSize(8);
#else
    // Windows' own dialog font does not exist here; this one is as high and
    // about as wide, so that every caption fits where it would there.
    QFont font(QStringLiteral("DejaVu Sans Condensed"));
    font.setPixelSize(11);
#endif
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont WithPixelSize(QFont font, int pixels, bool bold) {
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace look
