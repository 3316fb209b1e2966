// The session's end in the event loop: a SIGTERM is taken by the loop only once it runs, closes
// the main window there, and leaves the default action behind when the application goes.
#include <QApplication>
#include <QTest>
#include <csignal>
#include <memory>

#include "ui/platform/session_close.h"

namespace {

bool TermHasDefaultAction() {
  struct sigaction current {};
  ::sigaction(SIGTERM, nullptr, &current);
  return !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL;
}

}  // namespace

class SessionCloseTest : public QObject {
  Q_OBJECT

 private slots:
  void theLoopTakesTheSignalAndTheDefaultComesBack() {
    int argc = 1;
    char name[] = "session_close_test";
    char* argv[] = {name, nullptr};
    QVERIFY(TermHasDefaultAction());
    {
      const auto application = std::make_unique<QApplication>(argc, argv);
      int closes = 0;
      CloseOnTermination([&] { ++closes; });
      // Before the loop has run, the signal keeps its default action.
      QVERIFY(TermHasDefaultAction());
      QCoreApplication::processEvents();
      QVERIFY(!TermHasDefaultAction());

      ::raise(SIGTERM);
      QTRY_COMPARE_WITH_TIMEOUT(closes, 1, 5000);
      // Once taken, the deadline is off: the loop ends the run in order.
      QTest::qWait(2 * kTerminationDeadlineMilliseconds);
      ::raise(SIGTERM);
      QTRY_COMPARE_WITH_TIMEOUT(closes, 2, 5000);
    }
    QVERIFY(TermHasDefaultAction());
  }
};

// The test library's own handler of fatal signals would take SIGTERM's place.
int main(int argc, char** argv) {
  QStringList arguments;
  for (int index = 0; index < argc; ++index) arguments << QString::fromLocal8Bit(argv[index]);
  arguments.insert(1, QStringLiteral("-nocrashhandler"));
  SessionCloseTest tests;
  return QTest::qExec(&tests, arguments);
}
#include "session_close_test.moc"
