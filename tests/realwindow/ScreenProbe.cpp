// Reads the real screen for the window tests.
//   screen_probe first X FROM_Y TO_Y R,G,B
//     prints the first y in a column of pixels whose colour matches; fails if none does
//   screen_probe colours X Y WIDTH HEIGHT
//     prints each colour found in the rectangle as R,G,B, one a line, sorted
//   screen_probe where X Y WIDTH HEIGHT R,G,B
//     prints the centre of the pixels of the rectangle whose colour matches
//     as X Y; fails if none does
//   screen_probe fingerprint X Y WIDTH HEIGHT
//     prints a number that changes with any pixel of the rectangle, to tell
//     whether it shows what it showed at another moment
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStringList>

#include <cstdio>
#include <optional>
#include <set>
#include <tuple>

namespace {

int Usage() {
    std::fprintf(
        stderr,
        "usage: screen_probe first X FROM_Y TO_Y R,G,B | colours X Y WIDTH HEIGHT | where X Y WIDTH HEIGHT R,G,B |"
        " fingerprint X Y WIDTH HEIGHT\n");
    return 2;
}

QImage Screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

std::optional<QColor> ColourOf(const QString &text) {
    const QStringList rgb = text.split(QLatin1Char(','));
    if (rgb.size() != 3)
        return std::nullopt;
    return QColor(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt());
}

} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const bool where = arguments.size() == 7 && arguments[1] == QLatin1String("where");
    if (arguments.size() != 6 && !where)
        return Usage();
    const int x = arguments[2].toInt();
    if (arguments[1] == QLatin1String("first")) {
        const std::optional<QColor> wanted = ColourOf(arguments[5]);
        if (!wanted)
            return Usage();
        const QImage screen = Screen();
        for (int y = arguments[3].toInt(); y <= arguments[4].toInt() && y < screen.height(); ++y)
            if (screen.pixelColor(x, y) == *wanted) {
                std::printf("%d\n", y);
                return 0;
            }
        return 1;
    }
    const QImage area = Screen()
                            .copy(x, arguments[3].toInt(), arguments[4].toInt(), arguments[5].toInt())
                            .convertToFormat(QImage::Format_RGB32);
    if (where) {
        const std::optional<QColor> wanted = ColourOf(arguments[6]);
        if (!wanted)
            return Usage();
        QRect found;
        for (int y = 0; y < area.height(); ++y)
            for (int column = 0; column < area.width(); ++column)
                if (area.pixelColor(column, y) == *wanted)
                    found |= QRect(column, y, 1, 1);
        if (found.isEmpty())
            return 1;
        std::printf("%d %d\n", x + (found.left() + found.right()) / 2,
                    arguments[3].toInt() + (found.top() + found.bottom()) / 2);
        return 0;
    }
    if (arguments[1] == QLatin1String("fingerprint")) {
        std::printf("%zu\n", std::size_t(qHashBits(area.constBits(), std::size_t(area.sizeInBytes()))));
        return 0;
    }
    if (arguments[1] == QLatin1String("colours")) {
        std::set<std::tuple<int, int, int>> colours;
        for (int y = 0; y < area.height(); ++y)
            for (int column = 0; column < area.width(); ++column) {
                const QColor colour = area.pixelColor(column, y);
                colours.insert({colour.red(), colour.green(), colour.blue()});
            }
        for (const auto &[red, green, blue] : colours)
            std::printf("%d,%d,%d\n", red, green, blue);
        return 0;
    }
    return Usage();
}
