// Another program on the same X display, as the tests of what the output list gives to other
// programs need one: "drop-target X Y" shows a window at X, Y that takes a drop of text, prints
// where it stands ("ready LEFT TOP WIDTH HEIGHT") and then what was dropped ("dropped ACTION
// HEX", the text's UTF-8 bytes in hexadecimal) and ends; "read-primary" prints what the primary
// selection holds ("primary HEX", or "primary none") and ends. Each gives up after 30 seconds.
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

void Say(const QByteArray& line) {
  std::fputs((line + '\n').constData(), stdout);
  std::fflush(stdout);
}

class DropTarget : public QWidget {
 public:
  DropTarget() { setAcceptDrops(true); }

 protected:
  void showEvent(QShowEvent*) override {
    // Once the window manager has placed it, where it stands on the screen.
    QTimer::singleShot(500, this, [this] {
      const QPoint topLeft = mapToGlobal(QPoint(0, 0));
      Say(QByteArray("ready ") + QByteArray::number(topLeft.x()) + ' ' +
          QByteArray::number(topLeft.y()) + ' ' + QByteArray::number(width()) + ' ' +
          QByteArray::number(height()));
    });
  }
  void dragEnterEvent(QDragEnterEvent* event) override {
    if (event->mimeData()->hasText()) event->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* event) override {
    if (event->mimeData()->hasText()) event->acceptProposedAction();
  }
  void dropEvent(QDropEvent* event) override {
    event->acceptProposedAction();
    const char* action = event->dropAction() == Qt::MoveAction ? "move" : "copy";
    Say(QByteArray("dropped ") + action + ' ' + event->mimeData()->text().toUtf8().toHex());
    // The source hears the drop is done before this ends.
    QTimer::singleShot(500, qApp, &QCoreApplication::quit);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QStringList arguments = application.arguments();
  QTimer::singleShot(30000, &application, [] { QCoreApplication::exit(2); });
  if (arguments.value(1) == QLatin1String("drop-target")) {
    DropTarget target;
    target.setWindowTitle(QStringLiteral("drop target"));
    target.setGeometry(arguments.value(2).toInt(), arguments.value(3).toInt(), 300, 200);
    target.show();
    return application.exec();
  }
  if (arguments.value(1) == QLatin1String("read-primary")) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Selection);
    const QString text = data ? data->text() : QString();
    Say(text.isEmpty() ? QByteArray("primary none") : "primary " + text.toUtf8().toHex());
    return 0;
  }
  std::fputs("usage: x11_peer drop-target X Y | read-primary\n", stderr);
  return 2;
}
