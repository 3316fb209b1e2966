#include "ui/platform/session_close.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <ctime>

namespace {

// What the signal handler uses: it may only write to a descriptor and set a timer. The event loop
// reads the other end of the pair; the timer is the deadline, and it sends SIGTERM once more,
// which the handler knows by its origin.
int terminationPipe[2] = {-1, -1};
timer_t deadline{};
volatile std::sig_atomic_t requested = 0;

void EndAsKilled() {
  ::signal(SIGTERM, SIG_DFL);
  ::raise(SIGTERM);
}

void OnTerminationSignal(int, siginfo_t* origin, void*) {
  if (origin->si_code == SI_TIMER) {
    EndAsKilled();
    return;
  }
  if (requested) return;  // the deadline runs from the first request
  requested = 1;
  const char byte = 1;
  if (::write(terminationPipe[1], &byte, 1) != 1) {
    EndAsKilled();
    return;
  }
  itimerspec once{};
  once.it_value.tv_sec = kTerminationDeadlineMilliseconds / 1000;
  once.it_value.tv_nsec = kTerminationDeadlineMilliseconds % 1000 * 1000000;
  if (::timer_settime(deadline, 0, &once, nullptr) != 0) EndAsKilled();
}

void Disarm() {
  const itimerspec never{};
  ::timer_settime(deadline, 0, &never, nullptr);
}

// The reading end in the event loop; its end, with the application object, gives SIGTERM its
// default action back and releases what the handler used.
class TerminationListener : public QSocketNotifier {
 public:
  TerminationListener(std::function<void()> closeMainWindow, QObject* application)
      : QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, application),
        close_(std::move(closeMainWindow)) {
    connect(this, &QSocketNotifier::activated, this, [this] {
      char byte;
      [[maybe_unused]] const auto read = ::read(terminationPipe[0], &byte, 1);
      // The loop has taken the request: it ends the run in order, and a request after this one
      // counts its deadline afresh.
      Disarm();
      requested = 0;
      close_();
    });
  }

  ~TerminationListener() override {
    ::signal(SIGTERM, SIG_DFL);
    Disarm();
    ::timer_delete(deadline);
    ::close(terminationPipe[0]);
    ::close(terminationPipe[1]);
    terminationPipe[0] = terminationPipe[1] = -1;
    requested = 0;
  }

  // From the event loop's first round on, SIGTERM comes here.
  void Listen() {
    struct sigaction action {};
    action.sa_sigaction = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
  }

 private:
  std::function<void()> close_;
};

}  // namespace

void CloseOnTermination(std::function<void()> closeMainWindow) {
  QObject* application = QCoreApplication::instance();
  if (!application || terminationPipe[0] >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, terminationPipe) != 0) return;
  // A full pipe must never block the handler.
  ::fcntl(terminationPipe[1], F_SETFL, ::fcntl(terminationPipe[1], F_GETFL) | O_NONBLOCK);
  sigevent expiry{};
  expiry.sigev_notify = SIGEV_SIGNAL;
  expiry.sigev_signo = SIGTERM;
  if (::timer_create(CLOCK_MONOTONIC, &expiry, &deadline) != 0) {
    ::close(terminationPipe[0]);
    ::close(terminationPipe[1]);
    terminationPipe[0] = terminationPipe[1] = -1;
    return;  // without a deadline the request could wait for good: SIGTERM keeps killing
  }
  auto* listener = new TerminationListener(std::move(closeMainWindow), application);
  QMetaObject::invokeMethod(
      listener, [listener] { listener->Listen(); }, Qt::QueuedConnection);
}
