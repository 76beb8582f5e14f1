// Reads the real screen for the window test: prints the first y in a column
// of screen pixels whose colour matches, or nothing if none does.
// Usage: screen_probe X FROM_Y TO_Y R,G,B
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[]) {
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const QStringList rgb = arguments.value(4).split(QLatin1Char(','));
    if (arguments.size() != 5 || rgb.size() != 3) {
        std::fprintf(stderr, "usage: screen_probe X FROM_Y TO_Y R,G,B\n");
        return 2;
    }
    const int x = arguments[1].toInt();
    const int from = arguments[2].toInt();
    const int to = arguments[3].toInt();
    const QColor wanted(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt());
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    for (int y = from; y <= to && y < screen.height(); ++y)
        if (screen.pixelColor(x, y) == wanted) {
            std::printf("%d\n", y);
            return 0;
        }
    return 1;
}
