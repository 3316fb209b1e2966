// A start-up that cannot complete ends with its reason on standard error, never with a hang or an
// abort: the toolkit's fatal messages and a thread it could not start end it at once (the toolkit
// waits for such a thread for good), and a deadline ends any other start-up that does not reach
// an event loop.
#pragma once

#include <string>

// While it lives, and until an event loop has taken the application object's events. One at a
// time; made before the application object, since the toolkit can fail while that is made.
class StartUpGuard {
 public:
  // Each reason is written as "<programName>: cannot start: <reason>", and the process ends with
  // the status 1.
  explicit StartUpGuard(const std::string& programName);
  ~StartUpGuard();
  StartUpGuard(const StartUpGuard&) = delete;
  StartUpGuard& operator=(const StartUpGuard&) = delete;

  // Ends the guard as soon as an event loop runs: the main window's, or the error box of a
  // start-up that failed in order. Needs the application object.
  void EndWhenTheLoopRuns();

  // How long the start-up may take before it is given up.
  static constexpr unsigned kDeadlineSeconds = 20;
};
