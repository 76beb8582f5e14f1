#include "WindowLook.h"

namespace look {

QFont WindowFont() {
#ifdef Q_OS_WIN
    // Where Qt does not take the old bitmap font, its TrueType successor,
    // or Tahoma, which has the same metrics and is all Wine brings.
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma")});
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
