// Saves what the X server shows of one window, or of the whole screen, as a PNG: the screenshot
// script's camera, and a way to look at what a test of the real program left on screen.
//   screen_grab OUTPUT.png [WINDOW-ID]
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s OUTPUT.png [WINDOW-ID]\n", argv[0]);
    return 2;
  }
  int toolkitArguments = 1;
  QGuiApplication application(toolkitArguments, argv);
  bool valid = true;
  const WId window = argc == 3 ? QByteArray(argv[2]).toULongLong(&valid, 0) : 0;
  if (!valid) {
    std::fprintf(stderr, "%s: not a window id: %s\n", argv[0], argv[2]);
    return 2;
  }
  const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(window);
  if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "%s: could not grab or save %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
