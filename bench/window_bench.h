// What the benchmarks of the real windows share: their clock in milliseconds, and an error
// presenter that counts the boxes instead of opening them and says what each would have shown.
#pragma once

#include <QString>
#include <chrono>
#include <cstdio>

#include "ui/toolkit/error_box.h"

namespace window_bench {

using Clock = std::chrono::steady_clock;

inline double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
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
