/*
 * Ends a start-up that fails or stalls with one line on standard error and status 1. The
 * constructor prepares the texts, then installs a toolkit message handler and a SIGALRM deadline,
 * which work from the globals here. EndGuard undoes both, called from the event loop through a
 * queued call or from the destructor, whichever comes first.
 */
#include "ui/platform/startup_guard.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

// What the handlers below need: they run where nothing may be allocated (a signal) or where the
// toolkit is in the middle of failing (its messages), so it is prepared beforehand.
char programName[256] = "";
char deadlineLine[512] = "";
QtMessageHandler previousHandler = nullptr;
bool guarding = false;

[[noreturn]] void EndStartUp(const QString& reason) {
  std::fprintf(stderr, "%s: cannot start: %s\n", programName, reason.toLocal8Bit().constData());
  std::fflush(stderr);
  ::_exit(1);
}

void OnToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  static const QString kThreadFailure = QStringLiteral("QThread::start: Thread creation error");
  // Only the first line of a fatal message is kept, so the reason stays on one line.
  if (type == QtFatalMsg) EndStartUp(message.section(QLatin1Char('\n'), 0, 0));
  if (message.startsWith(kThreadFailure)) {
    // "QThread::start: Thread creation error (Resource temporarily unavailable)"
    EndStartUp(QStringLiteral("the toolkit could not start a thread") +
               message.mid(kThreadFailure.size()));
  }
  previousHandler(type, context, message);
}

void OnDeadline(int) {
  [[maybe_unused]] const auto written =
      ::write(STDERR_FILENO, deadlineLine, std::strlen(deadlineLine));
  ::_exit(1);
}

void EndGuard() {
  // The second of the two callers stops here, so it cannot cancel a later alarm or replace a later
  // message handler.
  if (!guarding) return;
  guarding = false;
  ::alarm(0);
  std::signal(SIGALRM, SIG_DFL);
  qInstallMessageHandler(previousHandler);
}

}  // namespace

StartUpGuard::StartUpGuard(const std::string& name) {
  // A name of 300 bytes is cut to 255, leaving room for the terminator; the deadline line then
  // takes 319 bytes of its 512, newline included.
  const auto length = std::min(name.size(), sizeof programName - 1);
  std::memcpy(programName, name.data(), length);
  programName[length] = '\0';
  std::snprintf(deadlineLine, sizeof deadlineLine,
                "%s: cannot start: the start-up did not complete within %u seconds\n", programName,
                kDeadlineSeconds);
  previousHandler = qInstallMessageHandler(OnToolkitMessage);
  struct sigaction action {};
  action.sa_handler = OnDeadline;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGALRM, &action, nullptr);
  ::alarm(kDeadlineSeconds);
  guarding = true;
}

StartUpGuard::~StartUpGuard() {
  EndGuard();
}

void StartUpGuard::EndWhenTheLoopRuns() {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [] { EndGuard(); }, Qt::QueuedConnection);
}
