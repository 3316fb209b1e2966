// The output list with one line of 200 MB against one of 10 characters, offscreen, in the main
// window's size: the paste of the line from the clipboard, and then one typed character (at the
// line's start, where the most rows follow it), Ctrl+End and a repaint, each until the memo has
// painted; the ratios are to the short line in the same run.
#include <malloc.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "bench/paint_watch.h"
#include "ui/output_list/widget/memo.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/error_box.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration) {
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

// Words of the output's kind, joined by blanks, `units` UTF-16 units of them.
QString LineOfWords(qsizetype units) {
  static const char* const kWords[] = {"ITEM5-A", "alpha",    "ITEM128-A", "beta",
                                       "gamma",   "ITEM73-A", "delta",     "epsilon"};
  QString line;
  line.reserve(units);
  for (std::size_t word = 0; line.size() < units; ++word) {
    if (!line.isEmpty()) line += QLatin1Char(' ');
    line += QLatin1String(kWords[word % std::size(kWords)]);
  }
  line.truncate(units);
  return line;
}

struct Figures {
  double paste = 0;
  double typed = 0;
  double end = 0;
  double repaint = 0;
};

class Bench {
 public:
  Bench() {
    window_.resize(737, 400);
    memo_ = new TMemo(&window_, "Memo1", QRect(0, 168, 721, 209), *Application);
    memo_->installEventFilter(&watch_);
    window_.show();
    if (!QTest::qWaitForWindowExposed(&window_)) std::fprintf(stderr, "the window was not shown\n");
    memo_->setFocus();
    QCoreApplication::processEvents();
  }

  // Does `act` and takes events until the memo has painted after it; the milliseconds from the
  // start of `act`.
  double UntilPainted(const std::function<void()>& act) {
    const int paintsBefore = watch_.paints;
    const auto begin = Clock::now();
    act();
    const auto giveUp = Clock::now() + std::chrono::seconds(60);
    while (watch_.paints == paintsBefore && Clock::now() < giveUp) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return Milliseconds(Clock::now() - begin);
  }

  // The median of `times` runs of `act`.
  double Median(int times, const std::function<double()>& act) {
    std::vector<double> runs;
    for (int run = 0; run < times; ++run) runs.push_back(act());
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
  }

  Figures Measure(qsizetype units) {
    Figures figures;
    QGuiApplication::clipboard()->setText(LineOfWords(units));
    figures.paste = UntilPainted([&] { memo_->Paste(); });
    if (memo_->Store().Counts().utf16 != static_cast<std::uint64_t>(units)) {
      std::fprintf(stderr, "the paste did not give the line\n");
    }
    QGuiApplication::clipboard()->clear();
    const auto key = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
      return UntilPainted([&] { QTest::keyClick(memo_, key, modifiers); });
    };
    figures.typed = Median(5, [&] {
      key(Qt::Key_Home, Qt::ControlModifier);
      return UntilPainted([&] { QTest::keyClick(memo_, 'x'); });
    });
    figures.end = Median(5, [&] {
      key(Qt::Key_Home, Qt::ControlModifier);
      UntilPainted([&] { QTest::keyClick(memo_, 'y'); });
      return key(Qt::Key_End, Qt::ControlModifier);
    });
    figures.repaint = Median(5, [&] { return UntilPainted([&] { memo_->repaint(); }); });
    return figures;
  }

 private:
  QWidget window_;
  TMemo* memo_ = nullptr;
  PaintWatch watch_;
};

}  // namespace

int main(int, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication application(argv[0]);
  Application = &application;
  auto counting = std::make_unique<CountingPresenter>();
  CountingPresenter& presenter = *counting;
  application.SetErrorPresenter(std::move(counting));

  constexpr qsizetype kShort = 10;
  constexpr qsizetype kLong = 200 * 1000 * 1000;
  Figures shortLine;
  Figures longLine;
  {
    Bench bench;
    shortLine = bench.Measure(kShort);
  }
  malloc_trim(0);
  {
    Bench bench;
    longLine = bench.Measure(kLong);
  }

  std::printf("long_line_bench: one line of %lld characters against one of %lld\n",
              static_cast<long long>(kLong), static_cast<long long>(kShort));
  std::printf("  %-22s %12s %12s %10s %10s\n", "", "10 chars", "200 MB", "ratio", "goal");
  const auto row = [](const char* name, double small, double large, const char* goal) {
    std::printf("  %-22s %9.2f ms %9.2f ms %9.1fx %10s\n", name, small, large, large / small, goal);
  };
  row("paste of the line", shortLine.paste, longLine.paste, "< 2000 ms");
  row("one typed character", shortLine.typed, longLine.typed, "< 16 ms");
  row("Ctrl+End", shortLine.end, longLine.end, "< 16 ms");
  row("repaint", shortLine.repaint, longLine.repaint, "< 16 ms");
  if (presenter.boxes > 0) std::printf("  %d error boxes\n", presenter.boxes);
  return 0;
}
