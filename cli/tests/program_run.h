// Runs the real seriesgen-cli with arguments and gives what it wrote and how it ended.
#pragma once

#include <string>
#include <vector>

namespace cli_test {

struct ProgramRun {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or -1 when a signal ended it
  int signal = 0;   // the signal that ended it, or 0
};

// Where the program's standard output goes: a pipe read to its end, or a file opened for it.
struct Output {
  std::string file;  // empty: a pipe
  // A program that starts the real one with its arguments after these, such as
  // {"prlimit", "--as=8000000"}; empty: the program is started itself.
  std::vector<std::string> through;
};

// Runs the program (its path in the SERIESGEN_CLI environment variable) and waits for its end,
// at most `timeoutSeconds`, after which it is killed and the run reported as a failure.
ProgramRun RunProgram(const std::vector<std::string>& arguments, const Output& output = {},
                      int timeoutSeconds = 60);

// Reads the first `bytes` of the program's output, closes the pipe and waits for the end.
ProgramRun RunProgramClosingEarly(const std::vector<std::string>& arguments, std::size_t bytes,
                                  bool ignoreBrokenPipe, int timeoutSeconds = 60);

// Reads the first `bytes` of the program's output, sends it `signal`, waits `pauseMilliseconds`
// without reading, and reads on to the end. `endedInThePause` tells whether the program had
// ended by then.
ProgramRun RunProgramSignalled(const std::vector<std::string>& arguments, const Output& output,
                               std::size_t bytes, int signal, int pauseMilliseconds = 0,
                               bool* endedInThePause = nullptr, int timeoutSeconds = 60);

// Reads the program's output through a pipe `chunk` bytes at a time, pausing `pauseMicroseconds`
// after each read, to its end.
ProgramRun RunProgramReadSlowly(const std::vector<std::string>& arguments, std::size_t chunk,
                                int pauseMicroseconds, int timeoutSeconds = 60);

}  // namespace cli_test
