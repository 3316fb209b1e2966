// The application's icon as the windows carry it: every drawn size, and on X11 every size in the
// main window's _NET_WM_ICON, from which the desktop takes the one it shows.
#include <QApplication>
#include <QIcon>
#include <QTest>

#include "ui/tests/ui_test_support.h"
#include "ui/tests/x11_test_support.h"

namespace {

const QList<int> kDrawnSizes = {16, 24, 32, 48, 64, 128, 256};

// The sizes in a _NET_WM_ICON property: width, height and then width * height pixels, in turn.
QList<int> NetWmIconSizes(xcb_window_t window) {
  // Read whole: the 256-pixel picture alone is 65536 values.
  const x11::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      x11::Connection(),
      xcb_get_property(x11::Connection(), 0, window, x11::Atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL,
                       0, 1 << 20),
      nullptr));
  if (!reply || reply->format != 32) return {};
  const auto* first = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  const std::vector<std::uint32_t> values(first,
                                          first + xcb_get_property_value_length(reply.get()) / 4);
  QList<int> sizes;
  for (std::size_t at = 0; at + 2 <= values.size();) {
    const std::uint32_t width = values[at], height = values[at + 1];
    if (width != height) return {};
    sizes << static_cast<int>(width);
    at += 2 + std::size_t{width} * height;
  }
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

}  // namespace

class ApplicationIconTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QVERIFY(StartWindows()); }
  void cleanup() { EndWindows(); }

  void everyWindowHasEveryDrawnSize() {
    for (QWidget* window : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(Form2)}) {
      const QIcon icon = window->windowIcon();
      for (const int size : kDrawnSizes) {
        // Drawn at that size, not scaled from another one.
        QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
                 qPrintable(QString("%1 lacks %2").arg(window->objectName()).arg(size)));
        QCOMPARE(icon.pixmap(QSize(size, size)).size(), QSize(size, size));
      }
    }
  }

  void theDesktopIsGivenEverySize() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("_NET_WM_ICON is X11's");
    const xcb_window_t window = x11::WindowOf(Form1);
    QList<int> sizes;
    QVERIFY(QTest::qWaitFor([&] { return !(sizes = NetWmIconSizes(window)).isEmpty(); }));
    QCOMPARE(sizes, kDrawnSizes);
  }
};

SERIESGEN_UI_TEST_MAIN(ApplicationIconTest)
#include "application_icon_test.moc"
