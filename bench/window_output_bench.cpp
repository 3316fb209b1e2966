// Series output through the real main window, offscreen, driven through its controls with the
// worked example (ITEM, 5, -A; cell 2; "+"; step 3): the time from the click on "輸出" until
// the event loop is idle and the memo has painted, against the engine's own time for the same
// series into memory; the memo's bytes per line and the process's memory growth; runs of up to
// 2147483647 lines; the latency of keys at the end of large memos, one of them ten million
// stored lines pasted; and every operator at the
// largest count, on one pinned core and on all, which must end (completed, cancelled or "Out of
// memory.") and never crash.
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/one_core.h"
#include "bench/paint_watch.h"
#include "bench/window_bench.h"
#include "bench/worked_example.h"
#include "engine/memory_fields.h"
#include "engine/series_output.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/output_list/widget/memo.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/error_box.h"

namespace {

using window_bench::Clock;
using window_bench::Milliseconds;

// Resident memory now (not the peak), in bytes.
double ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  double pages = 0;
  double resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

double Mebibytes(double bytes) {
  return bytes / (1024.0 * 1024.0);
}

class CountingPresenter : public ErrorPresenter {
 public:
  std::vector<QString> texts;
  void Present(const ErrorBox& box) override { texts.push_back(box.text); }
};
CountingPresenter* presenter = nullptr;

PaintWatch* paintWatch = nullptr;

// Makes fresh windows, the memory of the last ones given back first.
void NewWindows() {
  Application->DestroyForms();
  MainTemplateRow = engine::TemplateRow();
  malloc_trim(0);
  Application->CreateForm(Form1);
  Application->CreateForm(Form2);
  Form1->show();
  if (!QTest::qWaitForWindowExposed(Form1)) std::fprintf(stderr, "the main window was not shown\n");
  paintWatch = new PaintWatch;
  paintWatch->setParent(Form1);
  Form1->Memo1->installEventFilter(paintWatch);
  QCoreApplication::processEvents();
}

void TypeInto(QLineEdit* field, const QString& text) {
  field->clear();
  QTest::keyClicks(field, text);
}

void EnterSeries(const QString& op, const QString& step, const QString& count) {
  TypeInto(Form1->Edit1, "ITEM");
  TypeInto(Form1->Edit2, "5");
  TypeInto(Form1->Edit3, "-A");
  QTest::mouseClick(Form1->Button1, Qt::LeftButton);
  QTest::mouseClick(Form1->Edit2, Qt::LeftButton);
  TypeInto(Form1->Edit20, op);
  TypeInto(Form1->Edit21, step);
  TypeInto(Form2->Edit1, count);
  QCoreApplication::processEvents();
}

// Does `act` and takes events until the memo has painted after it and the loop is idle; gives
// the milliseconds from the start of `act`.
double UntilPainted(const std::function<void()>& act) {
  const auto begin = Clock::now();
  window_bench::UntilPainted(*paintWatch, act);
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return Milliseconds(Clock::now() - begin);
}

double ClickOutput() {
  return UntilPainted([] { QTest::mouseClick(Form1->Button4, Qt::LeftButton); });
}

double KeyLatency(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  return UntilPainted([&] { QTest::keyClick(Form1->Memo1, key, modifiers); });
}

double TypeLatency(char character) {
  return UntilPainted([&] { QTest::keyClick(Form1->Memo1, character); });
}

// The engine alone: the same series into texts in memory, in a fresh output.
double EngineMilliseconds(long long count) {
  engine::MemoryFields fields;
  engine::TemplateRow row;
  EnterWorkedExample(fields, row, std::to_string(count));
  const auto begin = Clock::now();
  engine::OutputSeries(row, fields);
  return Milliseconds(Clock::now() - begin);
}

// The last line of the text: the one before the empty line after the final break.
std::string LastLine() {
  const output_list::TextStore& store = Form1->Memo1->Store();
  const std::uint64_t lines = store.LineCount();
  return store.Line(store.EndsWithBreak() && lines > 1 ? lines - 2 : lines - 1);
}

struct WindowFigures {
  double milliseconds = 0;
  double storedBytesPerLine = 0;
  double growthBytes = 0;
  std::uint64_t textBytes = 0;
};

WindowFigures WindowOutput(long long count) {
  NewWindows();
  EnterSeries("+", "3", QString::number(count));
  const double before = ResidentBytes();
  WindowFigures figures;
  figures.milliseconds = ClickOutput();
  figures.growthBytes = ResidentBytes() - before;
  const output_list::TextStore& store = Form1->Memo1->Store();
  figures.textBytes = store.Size();
  figures.storedBytesPerLine =
      static_cast<double>(store.StoredBytes()) / static_cast<double>(count);
  return figures;
}

// The engine's text of the worked example in the output list's line breaks.
std::string EngineText(long long count) {
  engine::MemoryFields fields;
  engine::TemplateRow row;
  EnterWorkedExample(fields, row, std::to_string(count));
  engine::OutputSeries(row, fields);
  std::string text;
  text.reserve(fields.output.size());
  for (const char byte : fields.output) {
    if (byte != '\r') text += byte;
  }
  return text;
}

void PartA() {
  std::printf("(a) window against engine, worked example\n");
  std::printf("%12s %10s %10s %9s %12s %12s %12s\n", "lines", "window ms", "engine ms", "ratio",
              "stored B/ln", "text B/ln", "growth B/ln");
  for (const long long count : {1000000LL, 10000000LL}) {
    const double engine = EngineMilliseconds(count);
    const WindowFigures window = WindowOutput(count);
    const double lines = static_cast<double>(count);
    std::printf("%12lld %10.1f %10.1f %9.4f %12.2f %12.2f %12.2f\n", count, window.milliseconds,
                engine, window.milliseconds / engine, window.storedBytesPerLine,
                static_cast<double>(window.textBytes) / lines, window.growthBytes / lines);
    std::fflush(stdout);
  }
  // Ten million stored lines, pasted as a user would paste them from another program.
  std::printf("(c) latency at the end of a 10M-line memo (stored lines)\n");
  NewWindows();
  const double before = ResidentBytes();
  QApplication::clipboard()->setText(QString::fromStdString(EngineText(10000000LL)));
  malloc_trim(0);
  Form1->Memo1->setFocus();
  const double paste =
      UntilPainted([] { QTest::keyClick(Form1->Memo1, Qt::Key_V, Qt::ControlModifier); });
  QApplication::clipboard()->clear();
  malloc_trim(0);
  const output_list::TextStore& store = Form1->Memo1->Store();
  std::printf("    paste of %llu bytes       %8.2f ms, stored %.2f B/ln, growth %.2f B/ln\n",
              static_cast<unsigned long long>(store.Size()), paste,
              static_cast<double>(store.StoredBytes()) / 1e7, (ResidentBytes() - before) / 1e7);
  KeyLatency(Qt::Key_Home, Qt::ControlModifier);
  std::printf("    Ctrl+End                 %8.2f ms\n",
              KeyLatency(Qt::Key_End, Qt::ControlModifier));
  std::printf("    one typed character      %8.2f ms\n", TypeLatency('x'));
  std::printf("    select all + copy        %8.2f ms\n", UntilPainted([] {
                QTest::keyClick(Form1->Memo1, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(Form1->Memo1, Qt::Key_C, Qt::ControlModifier);
              }));
  std::fflush(stdout);
}

void PartB() {
  std::printf("(b) the worked example as runs\n");
  std::printf("%12s %10s %12s\n", "lines", "window ms", "growth KiB");
  for (const long long count : {1000000LL, 100000000LL, 2147483647LL}) {
    NewWindows();
    EnterSeries("+", "3", QString::number(count));
    const double before = ResidentBytes();
    const double milliseconds = ClickOutput();
    std::printf("%12lld %10.2f %12.1f\n", count, milliseconds, (ResidentBytes() - before) / 1024.0);
    std::fflush(stdout);
  }
  Form1->Memo1->setFocus();
  KeyLatency(Qt::Key_Home, Qt::ControlModifier);
  const double end = KeyLatency(Qt::Key_End, Qt::ControlModifier);
  std::printf("    Ctrl+End %.2f ms; last line %s; stored text of cell 2 %s\n", end,
              LastLine().c_str(), MainTemplateRow.MemorizedText(2).c_str());
  std::printf("(c) latency in the 2147483647-line run\n");
  const std::uint64_t middle = Form1->Memo1->Store().LineStart(1073741823);
  Form1->Memo1->SetSelection(middle, middle);
  QCoreApplication::processEvents();
  std::printf("    a character in the middle %8.2f ms\n", TypeLatency('x'));
  KeyLatency(Qt::Key_End, Qt::ControlModifier);
  std::printf("    a character at the end    %8.2f ms\n", TypeLatency('y'));
  std::fflush(stdout);
}

void PartD() {
  const OneCore oneCore;
  std::printf(
      "(d) every operator at count 2147483647, clicked until painted, on one core (cpu %d, "
      "pinned) and on all %d, against \"+\" (run as it ends: completed, cancelled at 60 s, or "
      "the error box; goal under 500 ms on one core and 100 ms on all)\n",
      oneCore.Core(), oneCore.Cores());
  const struct {
    const char* op;
    const char* step;
  } series[] = {{"+", "3"}, {"-", "7"},  {"*", "3"}, {"*", "-7"},
                {"*", "2"}, {"*", "-1"}, {"/", "2"}, {"/", "-1"}};
  double reference[2] = {0, 0};
  for (const auto& [op, step] : series) {
    double milliseconds[2] = {0, 0};
    std::uint64_t lines = 0;
    double growth = 0;
    for (const int pinned : {1, 0}) {
      NewWindows();
      presenter->texts.clear();
      EnterSeries(op, step, "2147483647");
      // A run still going after a minute is cancelled, as a user would.
      QTimer cancel;
      cancel.setSingleShot(true);
      QObject::connect(&cancel, &QTimer::timeout, [] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
          if (window->objectName() == "progressWindow" && window->isVisible()) {
            window->findChild<QPushButton*>("cancelButton")->click();
          }
        }
      });
      cancel.start(60000);
      const double before = ResidentBytes();
      if (pinned) oneCore.Pin();
      milliseconds[pinned] = ClickOutput();
      oneCore.Release();
      lines = Form1->Memo1->Store().LineCount() - 1;
      growth = ResidentBytes() - before;
    }
    if (std::string_view(op) == "+") {
      reference[0] = milliseconds[0];
      reference[1] = milliseconds[1];
    }
    std::printf(
        "    \"%s\" %-3s one core %8.1f ms (%5.2fx \"+\"), all %8.1f ms (%5.2fx \"+\") %12llu "
        "lines, growth %8.1f MiB, %s\n",
        op, step, milliseconds[1], milliseconds[1] / reference[1], milliseconds[0],
        milliseconds[0] / reference[0], static_cast<unsigned long long>(lines), Mebibytes(growth),
        presenter->texts.empty() ? "no error box"
                                 : qPrintable("error box: " + presenter->texts.front()));
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication application(argv[0]);
  Application = &application;
  auto counting = std::make_unique<CountingPresenter>();
  presenter = counting.get();
  application.SetErrorPresenter(std::move(counting));
  const std::string parts = argc > 1 ? argv[1] : "abd";
  if (parts.find('a') != std::string::npos) PartA();
  if (parts.find('b') != std::string::npos) PartB();
  if (parts.find('d') != std::string::npos) PartD();
  std::printf(
      "goals: at 10M lines the window at most 1.5x the engine; a pasted 10M-line memo at most"
      " the text's bytes + 16 B a line; runs under 50 ms and 1 MB, every operator's under 500 ms"
      " on one core; each latency under 16 ms\n");
  application.DestroyForms();
  return 0;
}
