// The error box as it stands on the screen: as high as its text where the screen holds it, wide
// enough for its caption, and captioned with nothing when the title is empty. Run offscreen and
// on the test X server, where the window manager lays out the title bar.
#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <functional>

#include "ui/tests/ui_test_support.h"
#include "ui/tests/x11_test_support.h"

namespace {

bool OnX11() {
  return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The text of a string property (_NET_WM_NAME, WM_NAME); `present` tells whether the window has it.
QByteArray TextProperty(QWidget* window, const char* property, bool* present) {
  const x11::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      x11::Connection(),
      xcb_get_property(x11::Connection(), 0, x11::WindowOf(window), x11::Atom(property),
                       XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
      nullptr));
  *present = reply && reply->type != XCB_ATOM_NONE;
  if (!*present) return {};
  return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                    xcb_get_property_value_length(reply.get()));
}

// Shows the box, lets `inspect` look at it once it is shown, laid out and (on X11) taken by the
// window manager, and closes it. False when it never came that far within ten seconds.
bool InspectShownBox(const ErrorBox& shown, const std::function<void(QMessageBox*)>& inspect) {
  bool inspected = false;
  int sightings = 0;
  QElapsedTimer waited;
  waited.start();
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    const bool managed = !OnX11() || !x11::Values(x11::WindowOf(box), "_NET_FRAME_EXTENTS").empty();
    if (box->isVisible() && managed && ++sightings == 2) {
      inspect(box);
      inspected = true;
    }
    if (inspected || waited.elapsed() > 10000) box->button(QMessageBox::Ok)->click();
  });
  poll.start(20);
  MessageBoxPresenter().Present(shown);
  return inspected;
}

// The names of the labels assistive technology finds showing in `accessible` and below it.
QStringList ShowingLabels(QAccessibleInterface* accessible) {
  QStringList labels;
  if (!accessible || accessible->state().invisible) return labels;
  if (accessible->role() == QAccessible::StaticText && !accessible->rect().isEmpty()) {
    // A label with a text interface (as flat review reads it) is read by it too.
    QAccessibleTextInterface* text = accessible->textInterface();
    if (text && text->text(0, -1) != accessible->text(QAccessible::Name)) {
      labels << "text " + text->text(0, -1);
    }
    labels << accessible->text(QAccessible::Name);
  }
  for (int child = 0; child < accessible->childCount(); ++child) {
    labels << ShowingLabels(accessible->child(child));
  }
  return labels;
}

}  // namespace

class ErrorBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void aLongTextShowsWholeWhereTheScreenHoldsIt_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("a 1000-character text quoted")
        << "'" + QString(1000, QLatin1Char('w')) + "' is not a valid integer value." << false;
    QTest::newRow("a megabyte") << QString(1 << 20, QLatin1Char('z')) + "." << true;
    QTest::newRow("5000 lines") << QString("ab\n").repeated(5000) + "end." << true;
  }

  void aLongTextShowsWholeWhereTheScreenHoldsIt() {
    QFETCH(QString, message);
    QFETCH(bool, scrolls);
    QString shownText;
    int scrollRange = -1;
    QRect boxFrame;
    QVERIFY(InspectShownBox({QStringLiteral("seriesgen"), message}, [&](QMessageBox* box) {
      auto* view = box->findChild<QPlainTextEdit*>("errorText");
      if (!view) return;
      shownText = view->toPlainText();
      scrollRange = view->verticalScrollBar()->maximum();
      boxFrame = box->frameGeometry();
    }));
    QCOMPARE(shownText, message);
    if (scrolls) {
      QVERIFY(scrollRange > 0);
    } else {
      QCOMPARE(scrollRange, 0);
    }
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    QVERIFY2(screen.contains(boxFrame), qPrintable(QString("%1x%2 at %3,%4")
                                                       .arg(boxFrame.width())
                                                       .arg(boxFrame.height())
                                                       .arg(boxFrame.x())
                                                       .arg(boxFrame.y())));
  }

  // A screen reader reads an alert's showing labels and its description: the message is one of
  // the labels, whole, however it is shown, and is read once (the description does not repeat
  // it).
  void theMessageIsSpoken_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("a conversion") << "'x' is not a valid integer value." << false;
    QTest::newRow("a division") << "Division by zero." << false;
    QTest::newRow("Chinese") << "設定輸出倍數。" << false;
    QTest::newRow("a 1000-character word quoted")
        << "'" + QString(1000, QLatin1Char('w')) + "' is not a valid integer value." << false;
    QTest::newRow("5000 lines, scrolled") << QString("ab\n").repeated(5000) + "end." << true;
    QTest::newRow("a scrolled megabyte") << QString((1 << 20) - 1, QLatin1Char('z')) + "." << true;
  }

  void theMessageIsSpoken() {
    QFETCH(QString, message);
    QFETCH(bool, scrolls);
    QStringList labels;
    QString description;
    int scrollRange = -1;
    QVERIFY(InspectShownBox({QStringLiteral("seriesgen"), message}, [&](QMessageBox* box) {
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
      labels = ShowingLabels(accessible);
      description = accessible ? accessible->text(QAccessible::Description) : QString();
      if (auto* view = box->findChild<QAbstractScrollArea*>("errorText")) {
        scrollRange = view->verticalScrollBar()->maximum();
      }
    }));
    QCOMPARE(scrollRange > 0, scrolls);
    QVERIFY2(labels.count(message) == 1, qPrintable(labels.join(" | ").left(200)));
    QCOMPARE(description, QString());
  }

  // The title bar holds the caption beside the window's icon and up to three buttons, each about
  // as wide as the bar is high, with margins: the room of six (the caption was cut without it).
  void aShortBoxIsWideEnoughForItsCaption_data() {
    QTest::addColumn<QString>("caption");
    QTest::newRow("the program's title") << "seriesgen";
    QTest::newRow("a longer title") << "Seriesgen-with-a-long-name";
  }

  void aShortBoxIsWideEnoughForItsCaption() {
    QFETCH(QString, caption);
    int width = 0, titleBarHeight = 0, captionWidth = 0;
    QVERIFY(InspectShownBox({caption, QStringLiteral("Out of memory.")}, [&](QMessageBox* box) {
      width = box->width();
      QFont titleFont = box->font();
      titleFont.setBold(true);
      captionWidth = QFontMetrics(titleFont).horizontalAdvance(caption);
      const auto extents = OnX11() ? x11::Values(x11::WindowOf(box), "_NET_FRAME_EXTENTS")
                                   : std::vector<std::uint32_t>{};
      titleBarHeight =
          extents.size() == 4 ? static_cast<int>(extents[2]) : QFontMetrics(titleFont).height();
    }));
    QVERIFY2(
        width >= captionWidth + 6 * titleBarHeight,
        qPrintable(QString("%1 < %2 + 6 * %3").arg(width).arg(captionWidth).arg(titleBarHeight)));
  }

  // The toolkit names a window with an empty title after the program; the box must not.
  void anEmptyCaptionIsEmptyOnTheScreen() {
    if (!OnX11()) QSKIP("the caption the window manager shows is an X11 property");
    QVERIFY(!QCoreApplication::applicationName().isEmpty());
    QByteArray netName = "unread", name = "unread";
    bool hasNetName = false, hasName = false;
    QVERIFY(InspectShownBox({QString(), QStringLiteral("Out of memory.")}, [&](QMessageBox* box) {
      netName = TextProperty(box, "_NET_WM_NAME", &hasNetName);
      name = TextProperty(box, "WM_NAME", &hasName);
    }));
    QVERIFY(hasNetName);
    QCOMPARE(netName, QByteArray());
    QVERIFY(hasName);
    QCOMPARE(name, QByteArray());
  }
};

SERIESGEN_UI_TEST_MAIN(ErrorBoxTest)
#include "error_box_test.moc"
