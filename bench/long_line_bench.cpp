// The output list with one line of 200 MB against one of 10 characters, offscreen, in the main
// window's size: the paste of the line from the clipboard, and then one typed character (at the
// line's start, where the most rows follow it), Ctrl+End and a repaint, each until the memo has
// painted; the ratios are to the short line in the same run. Then lines of other shapes (Chinese
// without blanks, Chinese mixed with Latin and digits, emoji with modifiers and combining marks,
// blanks only), each beside a line of ASCII words of the same length in the same run: the
// paste, keys at the line's start and in its middle, a double click, a repaint, a resize (and
// when the line's own rows, found between events after it, are painted), and Enter in the
// middle with its undo and redo.
#include <malloc.h>

#include <QApplication>
#include <QClipboard>
#include <QRandomGenerator>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "bench/paint_watch.h"
#include "bench/window_bench.h"
#include "ui/output_list/widget/memo.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/error_box.h"

namespace {

using window_bench::Clock;
using window_bench::CountingPresenter;
using window_bench::Milliseconds;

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

// Pseudo-random tokens of `tokens`, in the same order every run, `units` UTF-16 units of them.
QString LineOfTokens(qsizetype units, const std::vector<QString>& tokens) {
  QRandomGenerator random(20261226);
  QString line;
  line.reserve(units + 16);
  while (line.size() < units) line += tokens[random.bounded(static_cast<int>(tokens.size()))];
  line.truncate(units);
  return line;
}

QString ChineseWithoutBlanks(qsizetype units) {
  return LineOfTokens(units, {"請直接", "在要作", "修改的", "格子上", "輸入", "新的", "內容", "。",
                              "，", "中文", "資料", "系列", "數值", "運算子", "長度", "讀取"});
}

QString ChineseLatinAndDigits(qsizetype units) {
  return LineOfTokens(units, {"中文", "ITEM5-A ", "資料", "3.14 ", "alpha ", "系列", "2147483647 ",
                              "格子", "，", "beta-7 ", "。", "42"});
}

QString EmojiAndMarks(qsizetype units) {
  return LineOfTokens(units, {"👍🏽", "e\u0301", "👨‍👩‍👧", "a\u0308\u0301", "🇯🇵",
                              " ", "👋🏿", "n\u0303", "✌🏼", " "});
}

QString BlanksOnly(qsizetype units) {
  return QString(units, QLatin1Char(' '));
}

// The UTF-8 bytes of `line`'s first `units` units.
std::uint64_t Utf8Bytes(const QString& line, qsizetype units) {
  std::uint64_t bytes = 0;
  for (qsizetype unit = 0; unit < units; ++unit) {
    const char16_t code = line[unit].unicode();
    bytes += code < 0x80                    ? 1
             : code < 0x800                 ? 2
             : QChar::isHighSurrogate(code) ? 4
             : QChar::isLowSurrogate(code)  ? 0
                                            : 3;
  }
  return bytes;
}

struct Figures {
  double paste = 0;
  double pasteSettled = 0;
  double typed = 0;
  double end = 0;
  double repaint = 0;
  double backspace = 0;
  double wordLeft = 0;
  double wordRight = 0;
  double doubleClick = 0;
  double resize = 0;
  double settled = 0;
  double enter = 0;
  double undo = 0;
  double redo = 0;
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
    return window_bench::UntilPainted(watch_, act);
  }

  // Takes events until the memo shows its lines in their own rows and has painted them (ten
  // minutes at most); the milliseconds from `begin` to that paint.
  double UntilSettled(Clock::time_point begin) {
    const auto giveUp = begin + std::chrono::minutes(10);
    // The rows found are painted after the last time they were seen unsettled.
    auto unsettled = begin;
    while (Clock::now() < giveUp && (!memo_->RowsSettled() || watch_.lastPaint < unsettled)) {
      if (!memo_->RowsSettled()) unsettled = Clock::now();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return Milliseconds(watch_.lastPaint - begin);
  }

  // The median of `times` runs of `act`.
  double Median(int times, const std::function<double()>& act) {
    std::vector<double> runs;
    for (int run = 0; run < times; ++run) runs.push_back(act());
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
  }

  Figures Measure(qsizetype units) { return Measure(LineOfWords(units), 5, false); }

  // The figures of `line`, each the median of `times` runs; with `all`, those of keys in the
  // middle, the mouse, the resize and Enter too.
  Figures Measure(const QString& line, int times, bool all) {
    Figures figures;
    QGuiApplication::clipboard()->setText(line);
    // Deep in a long line, what is shown at once is laid out from an anchor near its end; its
    // own rows are found between events and painted when found.
    const auto pasted = Clock::now();
    figures.paste = UntilPainted([&] { memo_->Paste(); });
    figures.pasteSettled = UntilSettled(pasted);
    if (memo_->Store().Counts().utf16 != static_cast<std::uint64_t>(line.size())) {
      std::fprintf(stderr, "the paste did not give the line\n");
    }
    QGuiApplication::clipboard()->clear();
    const auto key = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
      return UntilPainted([&] { QTest::keyClick(memo_, key, modifiers); });
    };
    figures.typed = Median(times, [&] {
      key(Qt::Key_Home, Qt::ControlModifier);
      return UntilPainted([&] { QTest::keyClick(memo_, 'x'); });
    });
    figures.end = Median(times, [&] {
      key(Qt::Key_Home, Qt::ControlModifier);
      UntilPainted([&] { QTest::keyClick(memo_, 'y'); });
      return key(Qt::Key_End, Qt::ControlModifier);
    });
    figures.repaint = Median(times, [&] { return UntilPainted([&] { memo_->repaint(); }); });
    if (!all) return figures;

    figures.backspace = Median(times, [&] {
      key(Qt::Key_Home, Qt::ControlModifier);
      UntilPainted([&] { QTest::keyClick(memo_, 'z'); });
      return key(Qt::Key_Backspace, Qt::NoModifier);
    });
    // The middle of the line, typed text before it included.
    const qsizetype typed = 2 * times;
    qsizetype middle = line.size() / 2;
    if (line[middle].isLowSurrogate()) ++middle;
    const std::uint64_t offset = typed + Utf8Bytes(line, middle);
    const auto toMiddle = [&] {
      UntilPainted([&] {
        memo_->SetSelection(offset, offset);
        memo_->ShowOffset(offset);
      });
    };
    figures.wordLeft = Median(times, [&] {
      toMiddle();
      return key(Qt::Key_Left, Qt::ControlModifier);
    });
    figures.wordRight = Median(times, [&] {
      toMiddle();
      return key(Qt::Key_Right, Qt::ControlModifier);
    });
    figures.doubleClick = Median(times, [&] {
      toMiddle();
      const QPoint point = memo_->CharacterRect(offset).center();
      return UntilPainted([&] { QTest::mouseDClick(memo_, Qt::LeftButton, {}, point); });
    });
    int narrower = 0;
    figures.resize = Median(times, [&] {
      toMiddle();
      const QSize size = memo_->size();
      const int change = ++narrower % 2 == 1 ? -40 : 40;
      return UntilPainted([&] { memo_->resize(size.width() + change, size.height()); });
    });
    // The line's own rows, found between events after a resize deep in it, are painted when found.
    figures.settled = Median(times, [&] {
      toMiddle();
      const QSize size = memo_->size();
      const int change = ++narrower % 2 == 1 ? -40 : 40;
      const auto resized = Clock::now();
      memo_->resize(size.width() + change, size.height());
      return UntilSettled(resized);
    });
    if (memo_->size().width() != 721) memo_->resize(721, memo_->size().height());
    std::vector<double> enters;
    std::vector<double> undos;
    std::vector<double> redos;
    for (int run = 0; run < times; ++run) {
      toMiddle();
      enters.push_back(key(Qt::Key_Return, Qt::NoModifier));
      undos.push_back(UntilPainted([&] { memo_->Undo(); }));
      redos.push_back(UntilPainted([&] { memo_->Redo(); }));
      UntilPainted([&] { memo_->Undo(); });
    }
    const auto median = [](std::vector<double> runs) {
      std::sort(runs.begin(), runs.end());
      return runs[runs.size() / 2];
    };
    figures.enter = median(enters);
    figures.undo = median(undos);
    figures.redo = median(redos);
    return figures;
  }

 private:
  QWidget window_;
  TMemo* memo_ = nullptr;
  PaintWatch watch_;
};

}  // namespace

// With an argument, only the tables whose name holds it: "words" for the first, or a shape's name.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication application(argv[0]);
  Application = &application;
  // A steady caret: its blinking would repaint while the benchmark waits for the list to be quiet.
  QApplication::setCursorFlashTime(0);
  auto counting = std::make_unique<CountingPresenter>();
  CountingPresenter& presenter = *counting;
  application.SetErrorPresenter(std::move(counting));

  const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  const auto wanted = [&](const char* table) {
    return only.isEmpty() || QString::fromUtf8(table).contains(only, Qt::CaseInsensitive);
  };
  constexpr qsizetype kShort = 10;
  constexpr qsizetype kLong = 200 * 1000 * 1000;
  Figures shortLine;
  Figures longLine;
  if (wanted("ASCII words")) {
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
      std::printf("  %-22s %9.2f ms %9.2f ms %9.1fx %10s\n", name, small, large, large / small,
                  goal);
    };
    row("paste of the line", shortLine.paste, longLine.paste, "< 1000 ms");
    row("its own rows found", shortLine.pasteSettled, longLine.pasteSettled, "later");
    row("one typed character", shortLine.typed, longLine.typed, "< 16 ms");
    row("Ctrl+End", shortLine.end, longLine.end, "< 16 ms");
    row("repaint", shortLine.repaint, longLine.repaint, "< 16 ms");
    std::fflush(stdout);
  }

  // Each shape as a line of 200 MB of UTF-8, beside ASCII words of as many UTF-16 units.
  struct Shape {
    const char* name;
    QString (*make)(qsizetype);
  };
  const Shape shapes[] = {
      {"Chinese without blanks", ChineseWithoutBlanks},
      {"Chinese, Latin, digits", ChineseLatinAndDigits},
      {"emoji and marks", EmojiAndMarks},
      {"blanks only", BlanksOnly},
  };
  const std::pair<const char*, double Figures::*> figures[] = {
      {"paste of the line", &Figures::paste},
      {"its own rows found", &Figures::pasteSettled},
      {"typed at the start", &Figures::typed},
      {"Backspace at the start", &Figures::backspace},
      {"Ctrl+End", &Figures::end},
      {"Ctrl+Left in the middle", &Figures::wordLeft},
      {"Ctrl+Right in the middle", &Figures::wordRight},
      {"double click", &Figures::doubleClick},
      {"repaint", &Figures::repaint},
      {"resize", &Figures::resize},
      {"its own rows found", &Figures::settled},
      {"Enter in the middle", &Figures::enter},
      {"its undo", &Figures::undo},
      {"its redo", &Figures::redo},
  };
  for (const Shape& shape : shapes) {
    if (!wanted(shape.name)) continue;
    // The shape's lines hold their tokens in the same proportions at any length.
    const QString sample = shape.make(1 << 16);
    const double bytesAUnit =
        static_cast<double>(Utf8Bytes(sample, sample.size())) / static_cast<double>(sample.size());
    const auto units = static_cast<qsizetype>(static_cast<double>(kLong) / bytesAUnit);
    Figures words;
    Figures shaped;
    {
      Bench bench;
      words = bench.Measure(LineOfWords(units), 3, true);
    }
    malloc_trim(0);
    {
      Bench bench;
      shaped = bench.Measure(shape.make(units), 3, true);
    }
    malloc_trim(0);
    std::printf("long_line_bench: one line of %s against ASCII words, %lld UTF-16 units each\n",
                shape.name, static_cast<long long>(units));
    std::printf("  %-26s %12s %12s %10s %10s\n", "", "ASCII words", shape.name, "ratio", "goal");
    for (const auto& [name, figure] : figures) {
      const double small = words.*figure;
      const double large = shaped.*figure;
      std::printf("  %-26s %9.2f ms %9.2f ms %9.1fx %10s\n", name, small, large, large / small,
                  figure == &Figures::paste                                         ? "< 1000 ms"
                  : figure == &Figures::settled || figure == &Figures::pasteSettled ? "later"
                                                                                    : "< 16 ms");
    }
    std::fflush(stdout);
  }
  if (presenter.boxes > 0) std::printf("  %d error boxes\n", presenter.boxes);
  return 0;
}
