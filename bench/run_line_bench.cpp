// Series lines of many megabytes (a cell that holds a long text): a run of two such lines
// appended to the output list until it has painted, then Ctrl+End, against the same two lines
// appended as stored text in the same run. The run's lines are read in the parts the layout asks
// for, so the ratio stays near 1 at any length.
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/paint_watch.h"
#include "bench/window_bench.h"
#include "engine/series_run.h"
#include "ui/output_list/widget/memo.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/error_box.h"

namespace {

using window_bench::Clock;
using window_bench::CountingPresenter;
using window_bench::Milliseconds;

// Words of the output's kind joined by blanks, `bytes` of them.
std::string Words(std::size_t bytes) {
  static const char* const kWords[] = {"ITEM5-A", "alpha", "ITEM128-A", "beta", "gamma"};
  std::string text;
  text.reserve(bytes);
  for (std::size_t word = 0; text.size() < bytes; ++word) {
    if (!text.empty()) text += ' ';
    text += kWords[word % std::size(kWords)];
  }
  text.resize(bytes);
  return text;
}

struct Figures {
  double append = 0;
  double end = 0;
};

// The output list in the main window's size, offscreen, fed by `append`; the milliseconds until
// it has painted the lines, and then Ctrl+End until it has painted again.
Figures Measure(const std::function<void(TMemo&)>& append) {
  QWidget window;
  window.resize(737, 400);
  auto* memo = new TMemo(&window, "Memo1", QRect(0, 168, 721, 209), *Application);
  PaintWatch watch;
  memo->installEventFilter(&watch);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) std::fprintf(stderr, "the window was not shown\n");
  memo->setFocus();
  QCoreApplication::processEvents();
  const auto untilPainted = [&](const std::function<void()>& act) {
    return window_bench::UntilPainted(watch, act);
  };
  Figures figures;
  figures.append = untilPainted([&] { append(*memo); });
  figures.end = untilPainted([&] { QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier); });
  return figures;
}

}  // namespace

int main(int, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication application(argv[0]);
  Application = &application;
  auto counting = std::make_unique<CountingPresenter>();
  CountingPresenter& presenter = *counting;
  application.SetErrorPresenter(std::move(counting));

  std::printf("run_line_bench: two series lines of a long cell, as a run against as stored text\n");
  std::printf("  %-10s %-10s %12s %12s %8s %8s\n", "line", "", "stored", "run", "ratio", "goal");
  for (const std::size_t megabytes : {1, 4, 16}) {
    const auto run = std::make_shared<const engine::SeriesRun>(
        std::vector<engine::Text>{Words(megabytes << 20), ""}, engine::SeriesOperator::Add, 5, 3,
        2);
    const Figures stored = Measure([&](TMemo& memo) {
      TMemo::AppendGroup group(memo);
      memo.AppendLine(run->LineAt(0));
      memo.AppendLine(run->LineAt(1));
    });
    const Figures asRun = Measure([&](TMemo& memo) {
      TMemo::AppendGroup group(memo);
      memo.AppendRun(run);
    });
    const auto row = [&](const char* what, double a, double b) {
      std::printf("  %4zu MB    %-10s %9.2f ms %9.2f ms %7.2fx %8s\n", megabytes, what, a, b, b / a,
                  "< 2x");
    };
    row("appended", stored.append, asRun.append);
    row("Ctrl+End", stored.end, asRun.end);
  }
  if (presenter.boxes > 0) std::printf("  %d error boxes\n", presenter.boxes);
  return 0;
}
