// The program started through posix_spawn with its output and error on pipes read by poll, so
// that neither can fill up while the other is waited for.
#include "cli/tests/program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

// Runs a program once per call, captures what it prints and how it ended, and lets a test disturb
// the run by cutting the output short, sending a signal or reading slowly. Each public call
// ignores SIGPIPE, fixes one deadline, then goes through Start, Read and Wait in that order.
// Started carries the process id and the pipes' read ends between those steps, and ProgramRun
// gathers the text and the outcome. Wait has to come last, as it reaps the process and closes
// whatever descriptors are still open.
extern char** environ;

namespace cli_test {
namespace {

using Clock = std::chrono::steady_clock;

std::string ProgramPath() {
  const char* path = std::getenv("SERIESGEN_CLI");
  if (!path) throw std::runtime_error("SERIESGEN_CLI names no program");
  return path;
}

// A descriptor is open exactly while it is not -1; whoever closes one early must set it to -1, or
// Wait would close it a second time.
struct Started {
  pid_t pid = -1;
  int out = -1;  // -1 when the output goes to a file
  int err = -1;
};

Started Start(const std::vector<std::string>& arguments, const Output& output,
              bool ignoreBrokenPipe) {
  int outPipe[2] = {-1, -1};
  int errPipe[2];
  // Close-on-exec keeps the original pipe ends out of the program; the copies dup2 makes as its
  // output and error lack the flag and survive.
  if (pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output.file.empty()) {
    if (pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  } else {
    // Without O_CREAT the file must already exist, and it is not truncated.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.file.c_str(), O_WRONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

  // The test itself ignores the broken pipe's signal; the program gets it as asked.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, so SIGPIPE is put back to its default here unless
  // the caller wants the program to inherit the ignoring.
  if (!ignoreBrokenPipe) sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  const std::string program = ProgramPath();
  // The pointers borrow from strings that outlive the spawn. Any wrapper command comes first:
  // through {"prlimit", "--as=4194304"} gives prlimit, its option, the program, then the
  // arguments, and argv[0] is what gets looked up on the PATH.
  std::vector<char*> argv;
  for (const std::string& argument : output.through) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  Started started;
  const int failed =
      posix_spawnp(&started.pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent must drop its write ends, or Read would never see the end of the output.
  if (outPipe[1] >= 0) close(outPipe[1]);
  close(errPipe[1]);
  if (failed != 0) throw std::runtime_error("the program could not be started: " + program);
  started.out = outPipe[0];
  started.err = errPipe[0];
  return started;
}

// Reads what comes on the open descriptors until they close or the deadline passes; `outLimit`
// closes the output once that many bytes have come.
void Read(Started& started, ProgramRun& run, Clock::time_point deadline, std::size_t outLimit) {
  char buffer[65536];
  while (started.out >= 0 || started.err >= 0) {
    // poll skips a negative descriptor and leaves its revents at 0, so a closed stream needs no
    // special case.
    pollfd descriptors[2] = {{started.out, POLLIN, 0}, {started.err, POLLIN, 0}};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // On timeout the descriptors stay open for Wait to close.
    if (left.count() <= 0) return;
    if (poll(descriptors, 2, static_cast<int>(left.count())) < 0) continue;
    for (int which = 0; which < 2; ++which) {
      int& descriptor = which == 0 ? started.out : started.err;
      if (descriptor < 0 || descriptors[which].revents == 0) continue;
      std::string& text = which == 0 ? run.out : run.err;
      // Never asks for more than the limit leaves: with a limit of 100000, a full first read of
      // 65536 leaves at most 34464 for the next, so the text stops at exactly the limit.
      const std::size_t wanted =
          which == 0 ? std::min(sizeof buffer, outLimit - run.out.size()) : sizeof buffer;
      const ssize_t got = wanted == 0 ? 0 : read(descriptor, buffer, wanted);
      if (got > 0) text.append(buffer, static_cast<std::size_t>(got));
      if (got == 0 || (got < 0 && errno != EINTR) || (which == 0 && run.out.size() >= outLimit)) {
        close(descriptor);
        descriptor = -1;
      }
    }
  }
}

// Polls every 2 ms so that the deadline can be enforced. A program killed for lateness also gets a
// note in its error text, which tells it apart from one that died of SIGKILL otherwise.
void Wait(Started& started, ProgramRun& run, Clock::time_point deadline) {
  int status = 0;
  while (waitpid(started.pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(started.pid, SIGKILL);
      waitpid(started.pid, &status, 0);
      run.err += "[killed: no end before the deadline]";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  if (started.out >= 0) close(started.out);
  if (started.err >= 0) close(started.err);
}

ProgramRun Run(const std::vector<std::string>& arguments, const Output& output, std::size_t limit,
               bool ignoreBrokenPipe, int timeoutSeconds) {
  // Writing to a closed pipe must not end the test.
  signal(SIGPIPE, SIG_IGN);
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  Started started = Start(arguments, output, ignoreBrokenPipe);
  ProgramRun run;
  Read(started, run, deadline, limit);
  Wait(started, run, deadline);
  return run;
}

}  // namespace

ProgramRun RunProgramSignalled(const std::vector<std::string>& arguments, const Output& output,
                               std::size_t bytes, int signal, int pauseMilliseconds,
                               bool* endedInThePause, int timeoutSeconds) {
  ::signal(SIGPIPE, SIG_IGN);
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  Started started = Start(arguments, output, false);
  ProgramRun run;
  // The output is read on until its end once the signal is sent.
  char buffer[65536];
  // With `bytes` 0 the signal goes out at once, perhaps before the program has written anything.
  while (run.out.size() < bytes && Clock::now() < deadline) {
    const ssize_t got = read(started.out, buffer, sizeof buffer);
    if (got <= 0 && errno != EINTR) break;
    if (got > 0) run.out.append(buffer, static_cast<std::size_t>(got));
  }
  // The process is not reaped yet, so its id cannot have passed to another one even if it has
  // already ended.
  kill(started.pid, signal);
  std::this_thread::sleep_for(std::chrono::milliseconds(pauseMilliseconds));
  if (endedInThePause) {
    // Looked at, not reaped: Wait below takes the status.
    siginfo_t ended{};
    *endedInThePause =
        waitid(P_PID, static_cast<id_t>(started.pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        ended.si_pid == started.pid;
  }
  Read(started, run, deadline, std::string::npos);
  Wait(started, run, deadline);
  return run;
}

ProgramRun RunProgramReadSlowly(const std::vector<std::string>& arguments, std::size_t chunk,
                                int pauseMicroseconds, int timeoutSeconds) {
  ::signal(SIGPIPE, SIG_IGN);
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  Started started = Start(arguments, {}, false);
  ProgramRun run;
  std::vector<char> buffer(chunk);
  while (Clock::now() < deadline) {
    const ssize_t got = read(started.out, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    run.out.append(buffer.data(), static_cast<std::size_t>(got));
    std::this_thread::sleep_for(std::chrono::microseconds(pauseMicroseconds));
  }
  // Read then drains only the error pipe. If the loop stopped at the deadline, a program still
  // writing meets a broken pipe.
  close(started.out);
  started.out = -1;
  Read(started, run, deadline, std::string::npos);
  Wait(started, run, deadline);
  return run;
}

ProgramRun RunProgram(const std::vector<std::string>& arguments, const Output& output,
                      int timeoutSeconds) {
  return Run(arguments, output, std::string::npos, false, timeoutSeconds);
}

ProgramRun RunProgramClosingEarly(const std::vector<std::string>& arguments, std::size_t bytes,
                                  bool ignoreBrokenPipe, int timeoutSeconds) {
  return Run(arguments, {}, bytes, ignoreBrokenPipe, timeoutSeconds);
}

}  // namespace cli_test
