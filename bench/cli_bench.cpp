// seriesgen-cli against the tools one would reach for instead, side by side in one run: the
// worked example at 10,000,000 lines into /dev/null and through a pipe beside yes, awk and seq
// writing the same bytes; all 2147483647 lines into /dev/null; the peak memory; and every
// operator against "+"; into a pipe against a vmsplice and a write of the same bytes made
// beforehand. Each command runs under sh, best of three runs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/series_run.h"

// Times shell commands and prints the figures as a table in four parts, (a) to (d). Command
// strings go through Best, which repeats RunOnce and merges the results into one Timing;
// ReadyBufferIntoCat fills a Timing too, but feeds cat from memory instead of running a shell. The
// SeriesRun built in main supplies the byte count, the last value and the ready bytes, so the
// rival tools and the pipe floor are given matching work. Part (d) has to stay last, because its
// large buffer would count towards the peak memory of children started after it.
extern char** environ;

namespace {

struct Timing {
  // Large enough that std::min replaces it with the first real measurement; it stays as it is when
  // nothing could be started.
  double seconds = 1e9;
  long peakKibibytes = 0;  // of the shell's process, which the last command replaces
  int status = -1;
};

Timing RunOnce(const std::string& command) {
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  const auto begin = std::chrono::steady_clock::now();
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    return {};
  }
  int status = 0;
  rusage usage{};
  // wait4 rather than waitpid, since it also hands back the resource usage of this one child.
  wait4(pid, &status, 0, &usage);
  Timing timing;
  timing.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  timing.peakKibibytes = usage.ru_maxrss;
  // Follows the shell's convention for a command killed by a signal: SIGKILL, number 9, gives 137.
  timing.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return timing;
}

Timing Best(const std::string& command, int runs = 3) {
  Timing best;
  for (int run = 0; run < runs; ++run) {
    const Timing timing = RunOnce(command);
    if (timing.status != 0) std::printf("    (status %d: %s)\n", timing.status, command.c_str());
    // The three fields merge differently: the shortest time, as the least disturbed run, the
    // highest peak, as a bound, and the status of the last run.
    best.seconds = std::min(best.seconds, timing.seconds);
    best.peakKibibytes = std::max(best.peakKibibytes, timing.peakKibibytes);
    best.status = timing.status;
  }
  return best;
}

std::string Series(const std::string& program, const char* op, const char* step, long count) {
  // exec puts the program in the shell's place, so the measured peak is its own. The quotes keep
  // the shell from expanding * into file names, and the -- lets -A pass as an argument rather than
  // an option.
  return "exec " + program + " -c2 -o '" + op + "' -s " + step + " -n " + std::to_string(count) +
         " -- ITEM 5 -A";
}

void Print(const char* what, const Timing& timing) {
  std::printf("  %-46s %9.3f s  peak %6.1f MiB\n", what, timing.seconds,
              timing.peakKibibytes / 1024.0);
}

// The floor of a pipe: `bytes` made beforehand, handed to `cat >/dev/null` by vmsplice or
// copied by write, from the start of cat to its end, as a pipe of seriesgen-cli is timed.
Timing ReadyBufferIntoCat(const std::vector<char>& bytes, bool splice) {
  Timing best;
  for (int run = 0; run < 3; ++run) {
    const auto begin = std::chrono::steady_clock::now();
    int ends[2];
    // Close-on-exec keeps cat from inheriting the writing end, which would stop it from ever
    // seeing the end of its input. The copy made by adddup2 stays open in cat.
    if (pipe2(ends, O_CLOEXEC) != 0) return best;
    (void)fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"cat", nullptr};
    pid_t pid = 0;
    const int failed =
        posix_spawnp(&pid, "cat", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With only cat holding the reading end, a write fails if cat has gone, instead of blocking on
    // a full pipe.
    close(ends[0]);
    if (failed != 0) return best;
    std::size_t done = 0;
    // Either call may take only part of the bytes, so each round goes on from `done`. vmsplice
    // maps the pages into the pipe without copying them, so the buffer must stay unchanged until
    // cat has read it.
    while (done < bytes.size()) {
      iovec piece{const_cast<char*>(bytes.data() + done), bytes.size() - done};
      const ssize_t sent =
          splice ? vmsplice(ends[1], &piece, 1, 0) : write(ends[1], piece.iov_base, piece.iov_len);
      if (sent <= 0) break;
      done += static_cast<std::size_t>(sent);
    }
    // Must come before waitpid: cat ends only once the last writing end is closed.
    close(ends[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    best.seconds =
        std::min(best.seconds,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    best.status = done == bytes.size() && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = argc > 1 ? argv[1] : "build/bin/seriesgen-cli";
  constexpr long kLines = 10000000;
  const engine::SeriesRun worked({"ITEM", "-A"}, engine::SeriesOperator::Add, 8, 3, kLines);
  // BytesBefore leaves out the line breaks, so one is added for each line: 76,296,313 digits,
  // 60,000,000 letters and dashes and 10,000,000 breaks make 146,296,313 bytes.
  const std::string bytes = std::to_string(worked.BytesBefore(kLines) + kLines);
  // 8 + 3 * 9,999,999 = 30,000,005, the inclusive upper limit for awk and seq, which gives them
  // exactly kLines lines.
  const std::string last = std::to_string(worked.ValueAt(kLines - 1));

  std::printf("(a) the worked example, %ld lines, %s bytes\n", kLines, bytes.c_str());
  // substr(5) in the piped variant below drops the leading "exec ", which is only of use when the
  // program is the shell's sole command.
  const Timing toNull = Best(Series(program, "+", "3", kLines) + " >/dev/null");
  const Timing toPipe =
      Best(Series(program, "+", "3", kLines).substr(5) + " | head -c " + bytes + " >/dev/null");
  // yes repeats one line of 15 bytes with its break, as long as the longest lines of the example;
  // head cuts the stream at the same byte count.
  const Timing yes = Best("yes ITEM12345678-A | head -c " + bytes + " >/dev/null");
  const Timing awk = Best("awk 'BEGIN { for (i = 8; i <= " + last +
                          "; i += 3) print \"ITEM\" i \"-A\" }' >/dev/null");
  const Timing seq = Best("seq -f 'ITEM%.0f-A' 8 3 " + last + " >/dev/null");
  Print("seriesgen-cli >/dev/null", toNull);
  Print("seriesgen-cli | head -c BYTES >/dev/null", toPipe);
  Print("yes ITEM12345678-A | head -c BYTES >/dev/null", yes);
  Print("awk, a loop printing the lines", awk);
  Print("seq -f 'ITEM%.0f-A' 8 3 ...", seq);
  std::printf(
      "  ratios: into /dev/null %.2fx yes | head, through the pipe %.2fx yes | head;\n"
      "          awk %.1fx and seq %.1fx seriesgen-cli through the pipe\n",
      toNull.seconds / yes.seconds, toPipe.seconds / yes.seconds, awk.seconds / toPipe.seconds,
      seq.seconds / toPipe.seconds);

  std::printf("(b) all 2147483647 lines of the worked example into /dev/null\n");
  const Timing largest = Best(Series(program, "+", "3", 2147483647) + " >/dev/null", 1);
  Print("seriesgen-cli -n 2147483647 >/dev/null", largest);

  std::printf("(c) every operator, %ld lines into /dev/null, against \"+\"\n", kLines);
  const struct {
    const char* op;
    const char* step;
  } operators[] = {{"+", "3"}, {"-", "7"},  {"*", "3"}, {"*", "-7"},
                   {"*", "2"}, {"*", "-1"}, {"/", "2"}, {"/", "-1"}};
  double plus = 0;
  // Takes in only the runs into /dev/null, where exec makes the figure that of the program alone.
  long peak = std::max(toNull.peakKibibytes, largest.peakKibibytes);
  for (const auto& [op, step] : operators) {
    const Timing timing = Best(Series(program, op, step, kLines) + " >/dev/null");
    // The first entry becomes the reference for all ratios, so "+" must stay at the head of the
    // table.
    if (plus == 0) plus = timing.seconds;
    peak = std::max(peak, timing.peakKibibytes);
    std::printf("  \"%s\" %-3s %9.3f s  %5.2fx \"+\"  peak %6.1f MiB\n", op, step, timing.seconds,
                timing.seconds / plus, timing.peakKibibytes / 1024.0);
  }
  std::printf("peak memory of seriesgen-cli at any count: %.1f MiB\n", peak / 1024.0);
  std::printf("(d) into a pipe to cat >/dev/null, against the same bytes made beforehand\n");
  // Last, and seriesgen-cli first: a child's peak memory counts what its parent held when it
  // was started.
  const Timing intoCat = Best(Series(program, "+", "3", kLines).substr(5) + " | cat >/dev/null");
  // Room for the worst case, every line as long as the longest plus its break: 15 * 10,000,000
  // bytes. WriteLines returns the end of what it wrote, and the resize cuts the buffer to that.
  std::vector<char> ready(worked.LongestLineBytes() * kLines + kLines);
  ready.resize(
      static_cast<std::size_t>(worked.WriteLines(ready.data(), 0, kLines, "\n") - ready.data()));
  const Timing spliced = ReadyBufferIntoCat(ready, true);
  const Timing written = ReadyBufferIntoCat(ready, false);
  ready = {};
  Print("seriesgen-cli | cat >/dev/null", intoCat);
  // Printed without Print, as ReadyBufferIntoCat records no peak memory.
  std::printf("  %-46s %9.3f s\n", "vmsplice of the ready bytes | cat >/dev/null", spliced.seconds);
  std::printf("  %-46s %9.3f s\n", "write of the ready bytes | cat >/dev/null", written.seconds);
  std::printf("  ratios: %.2fx the vmsplice floor, %.2fx the write of a ready buffer\n",
              intoCat.seconds / spliced.seconds, intoCat.seconds / written.seconds);

  // The goals are only printed for the reader to compare; the exit status does not depend on them.
  std::printf(
      "goals: within 2x yes | head for the same bytes (so at least 10x awk, 20x seq); all "
      "2147483647 lines under 15 s; under 16 MiB; every operator within 2x \"+\"; into cat within "
      "1.5x the vmsplice floor\n");
  return 0;
}
