// What the benchmarks of the real windows share: their clock in milliseconds, the wait for a
// paint, and an error presenter that counts the boxes instead of opening them and says what each
// would have shown.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <chrono>
#include <cstdio>
#include <functional>

#include "bench/paint_watch.h"
#include "ui/toolkit/error_box.h"

namespace window_bench {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// Does `act` and takes events until `watch` has seen a paint after it (two minutes at most); the
// milliseconds from the start of `act`.
inline double UntilPainted(const PaintWatch& watch, const std::function<void()>& act) {
  const int paintsBefore = watch.paints;
  const auto begin = Clock::now();
  act();
  const auto giveUp = Clock::now() + std::chrono::seconds(120);
  while (watch.paints == paintsBefore && Clock::now() < giveUp) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  return Milliseconds(Clock::now() - begin);
}

class CountingPresenter : public ErrorPresenter {
 public:
  int boxes = 0;
  void Present(const ErrorBox& box) override {
    ++boxes;
    std::fprintf(stderr, "error box: %s\n", qPrintable(box.text));
  }
};

}  // namespace window_bench
