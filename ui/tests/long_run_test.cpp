// Series outputs through the real windows: the progress window of the longest one and its cancel,
// input blocked while it runs, a close request that ends it, the output list's capacity reached by
// pasting, and the runs handed to the output list giving the lines the step-by-step algorithm
// gives.
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>

#include "engine/integer_text.h"
#include "engine/memory_fields.h"
#include "engine/series_operator.h"
#include "engine/series_output.h"
#include "engine/series_run.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/long_run.h"
#include "ui/tests/ui_test_support.h"

namespace {

struct Series {
  QString cell1, cell2, cell3;
  int selectedCell;  // 0: none
  QString op, step, count;
};

void TypeInto(QLineEdit* field, const QString& text) {
  field->clear();
  QTest::keyClicks(field, text);
}

// Types the series in as a user would: the three cells memorized, the cell selected, the
// operator, the step and the count.
void EnterSeries(const Series& series) {
  TypeInto(Form1->Edit1, series.cell1);
  TypeInto(Form1->Edit2, series.cell2);
  TypeInto(Form1->Edit3, series.cell3);
  QTest::mouseClick(Form1->Button1, Qt::LeftButton);
  if (series.selectedCell > 0) {
    QTest::mouseClick(Form1->Cell(series.selectedCell), Qt::LeftButton);
  } else {
    // With no cell selected the start is whatever the start field holds.
    TypeInto(Form1->Edit19, series.cell2);
  }
  TypeInto(Form1->Edit20, series.op);
  TypeInto(Form1->Edit21, series.step);
  TypeInto(Form2->Edit1, series.count);
}

void TypeIntoMemo(const QString& text) {
  Form1->Memo1->setFocus();
  for (const QChar character : text) {
    if (character == '\n') {
      QTest::keyClick(Form1->Memo1, Qt::Key_Return);
    } else {
      QTest::keyClicks(Form1->Memo1, QString(character));
    }
  }
}

// What the step-by-step algorithm makes of the series typed in, on texts in memory, after the
// output list's text `before`.
std::string StepByStepResult(const std::string& before, const QString& count) {
  engine::MemoryFields fields;
  for (int cell = 1; cell <= engine::kCellCount; ++cell) {
    fields.Cell(cell) = Form1->Cell(cell)->text().toStdString();
  }
  engine::TemplateRow row;
  row.Memorize(fields);
  fields.start = Form1->Edit19->text().toStdString();
  for (int cell = 1; cell <= engine::kCellCount; ++cell) {
    if (MainTemplateRow.ModifyFlag(cell) == 1) row.SelectCell(cell, fields);
  }
  fields.start = Form1->Edit19->text().toStdString();
  fields.operatorText = Form1->Edit20->text().toStdString();
  fields.step = Form1->Edit21->text().toStdString();
  fields.count = count.toStdString();
  // The memory fields end lines with CR LF; the output list with LF.
  fields.output.clear();
  engine::OutputSeries(row, fields);
  std::string lines;
  for (std::size_t at = 0; at < fields.output.size(); ++at) {
    if (fields.output.compare(at, 2, "\r\n") == 0) {
      lines += '\n';
      ++at;
    } else {
      lines += fields.output[at];
    }
  }
  if (before.empty() || before.back() == '\n') return before + lines;
  // After an open last line the first break comes before the first line, and the last line
  // has none.
  return before + "\n" + lines.substr(0, lines.size() - 1);
}

// Clicks "輸出" and calls `during` from inside the output once its progress window shows (see
// ProgressWatch). Gives whether it was called.
bool RunWhileProgressShows(const std::function<void(QWidget*)>& during) {
  const ProgressWatch watch(during);
  QTest::mouseClick(Form1->Button4, Qt::LeftButton);
  return watch.Called();
}

// Whether the progress window's cancel button has been clicked, by the user or by the window's
// Escape and close, since the watch was made.
class CancelWatch {
 public:
  explicit CancelWatch(QWidget* progressWindow) {
    QObject::connect(CancelButton(progressWindow), &QPushButton::clicked, &context_,
                     [this] { clicked_ = true; });
  }
  bool Clicked() const { return clicked_; }

 private:
  QObject context_;
  bool clicked_ = false;
};

std::uint64_t AddressSpaceUsed() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// Calls `hidden` as the watched window hides, before it goes.
class HideWatch : public QObject {
 public:
  explicit HideWatch(std::function<void()> hidden) : hidden_(std::move(hidden)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) hidden_();
    return false;
  }

 private:
  std::function<void()> hidden_;
};

}  // namespace

class LongRunTest : public QObject {
  Q_OBJECT

 private:
  std::vector<ErrorBox>* boxes_ = nullptr;

 private slots:
  void init() {
    MainTemplateRow = engine::TemplateRow();
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    boxes_ = &RecordErrorBoxes();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
  }

  void cleanup() { Application->DestroyForms(); }

  void cancelKeepsWholeLinesAndTheStoredText_data() {
    QTest::addColumn<QString>("typedBefore");
    QTest::newRow("an empty list") << QString();
    QTest::newRow("an open last line before") << "typed";
    QTest::newRow("a typed line before") << "typed\n";
  }

  void cancelKeepsWholeLinesAndTheStoredText() {
    QFETCH(QString, typedBefore);
    EnterLongSeries();
    TypeIntoMemo(typedBefore);
    QString progressText;
    const bool cancelled = RunWhileProgressShows([&](QWidget* progressWindow) {
      progressText = progressWindow->findChild<QLabel*>("progressText")->text();
      QTest::mouseClick(CancelButton(progressWindow), Qt::LeftButton);
    });
    QVERIFY(cancelled);
    // The counts grouped as the user's locale groups digits.
    QVERIFY2(progressText.startsWith("已輸出 ") &&
                 progressText.endsWith(" / " + QLocale().toString(2147483647) + " 行"),
             qPrintable(progressText));
    QVERIFY(!Application->InputHeld());
    QVERIFY(!ProgressWindow());
    QVERIFY(boxes_->empty());

    // What was typed, then whole lines of the series, as many as were read at most.
    const output_list::TextStore& store = Form1->Memo1->Store();
    const std::string typed = typedBefore.toStdString();
    QCOMPARE(store.Text(0, typed.size()), typed);
    const bool openLine = !typed.empty() && typed.back() != '\n';
    const std::uint64_t firstLine =
        std::count(typed.begin(), typed.end(), '\n') + (openLine ? 1 : 0);
    QCOMPARE(store.EndsWithBreak(), !openLine);
    const std::uint64_t lines = store.LineCount() - firstLine - (openLine ? 0 : 1);
    QVERIFY(lines > 0 && lines < 2147483647);
    const auto count = static_cast<engine::Integer>(lines);
    // The last line shows the value the series has there, and the selected cell's stored text
    // holds it.
    const engine::SeriesRun series({"ITEM", "-A"}, engine::SeriesOperator::Multiply, 15, 3, count);
    QCOMPARE(store.Line(firstLine + lines - 1), series.LineAt(count - 1));
    QCOMPARE("ITEM" + MainTemplateRow.MemorizedText(2) + "-A", series.LineAt(count - 1));
    QCOMPARE(store.Size(), typed.size() + series.BytesBefore(count) + lines);
    // Byte for byte what an uninterrupted output of that many lines gives (its first million).
    constexpr std::uint64_t kCompared = 1000000;
    const std::uint64_t compared = std::min(lines, kCompared);
    const std::string expected = StepByStepResult(typed, QString::number(compared));
    QVERIFY(store.Text(0, expected.size()) == expected);
  }

  // A screen reader announces the progress window as a dialog with its title and its text, reads
  // its bar by name and value, is told of a change at most every few hundred milliseconds, hears
  // how many lines a cancel kept, and finds the focus back where it was.
  void theProgressWindowIsADialogAScreenReaderReads() {
    EnterLongSeries();
    // A keyboard user's "輸出": the button focused, then Space.
    Form1->activateWindow();
    Form1->Button4->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), Form1->Button4);
    QAccessible::Role role = QAccessible::NoRole;
    QString name, barName, focusedWindow;
    double barValue = -1;
    QStringList texts;        // the window's texts in turn
    QList<qint64> changedAt;  // when each showed, in ms after the window
    QElapsedTimer shown;
    qint64 shownFor = 0;
    QWidget* window = nullptr;
    const auto seeText = [&](QWidget* progressWindow) {
      const QString text = progressWindow->findChild<QLabel*>("progressText")->text();
      if (texts.isEmpty() || texts.back() != text) {
        texts << text;
        changedAt << shown.elapsed();
      }
    };
    // The text the window shows last, as it goes.
    HideWatch hidden([&] { seeText(window); });
    QTimer poll;
    poll.setInterval(0);
    poll.callOnTimeout([&] {
      QWidget* progressWindow = ProgressWindow();
      if (!progressWindow) return;
      if (!window) {
        window = progressWindow;
        window->installEventFilter(&hidden);
        shown.start();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(progressWindow);
        role = accessible->role();
        name = accessible->text(QAccessible::Name);
        auto* bar = progressWindow->findChild<QProgressBar*>();
        QAccessibleInterface* barAccessible = QAccessible::queryAccessibleInterface(bar);
        barName = barAccessible->text(QAccessible::Name);
        barValue = barAccessible->valueInterface()->currentValue().toDouble();
      }
      seeText(progressWindow);
      // Once the count has changed twice the user stops it.
      if (texts.size() >= 3 && !shownFor) {
        shownFor = shown.elapsed();
        // The window took the focus, so that its cancel button is announced.
        if (QApplication::focusWidget()) {
          focusedWindow = QApplication::focusWidget()->window()->objectName();
        }
        CancelButton(progressWindow)->click();
      }
    });
    // On one core, as a small machine runs it: long enough for the count to change a few times.
    cpu_set_t cores;
    QCOMPARE(sched_getaffinity(0, sizeof cores, &cores), 0);
    cpu_set_t oneCore;
    CPU_ZERO(&oneCore);
    for (int core = 0; core < CPU_SETSIZE; ++core) {
      if (CPU_ISSET(core, &cores)) {
        CPU_SET(core, &oneCore);
        break;
      }
    }
    QCOMPARE(sched_setaffinity(0, sizeof oneCore, &oneCore), 0);
    poll.start();
    QTest::keyClick(Form1->Button4, Qt::Key_Space);
    poll.stop();
    QCOMPARE(sched_setaffinity(0, sizeof cores, &cores), 0);
    QVERIFY(window);
    QCOMPARE(role, QAccessible::Dialog);
    QCOMPARE(name, QString("輸出中"));
    QCOMPARE(focusedWindow, QString("progressWindow"));
    QCOMPARE(barName, QString("輸出進度"));
    QVERIFY(barValue >= 0 && barValue <= 1000);
    QVERIFY2(texts.size() == 4, qPrintable(texts.join(" | ")));
    QVERIFY(texts.front().startsWith("已輸出 "));
    // The count changes at most every 250 ms (the poll sees a change a little late, never early).
    for (qsizetype change = 1; change + 1 < texts.size(); ++change) {
      QVERIFY2(
          changedAt[change] - changedAt[change - 1] >= 240,
          qPrintable(QString("%1 ms, then %2").arg(changedAt[change - 1]).arg(changedAt[change])));
    }
    const std::uint64_t kept = Form1->Memo1->Store().LineCount() - 1;
    QCOMPARE(texts.back(),
             "已取消，保留 " + QLocale().toString(static_cast<qulonglong>(kept)) + " 行");
    QVERIFY(!ProgressWindow());
    QTRY_COMPARE(QApplication::focusWidget(), Form1->Button4);
    QVERIFY(boxes_->empty());
  }

  void theProgressWindowCancels_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("its cancel button") << "button";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("its close") << "close";
  }

  // Each way a progress dialog's user stops it stops the run after whole lines.
  void theProgressWindowCancels() {
    QFETCH(QString, how);
    EnterLongSeries();
    bool taken = false;
    const bool asked = RunWhileProgressShows([&](QWidget* progressWindow) {
      const CancelWatch cancel(progressWindow);
      // Until the window has taken it: a window not yet on the screen may miss a key.
      taken = QTest::qWaitFor(
          [&] {
            if (how == "button") QTest::mouseClick(CancelButton(progressWindow), Qt::LeftButton);
            if (how == "escape") QTest::keyClick(progressWindow->windowHandle(), Qt::Key_Escape);
            if (how == "close") progressWindow->close();
            return cancel.Clicked();
          },
          kGiveUpMilliseconds);
    });
    QVERIFY(asked);
    QVERIFY(taken);
    QVERIFY(!Application->InputHeld());
    QVERIFY(!ProgressWindow());
    QVERIFY(boxes_->empty());
    const output_list::TextStore& store = Form1->Memo1->Store();
    QVERIFY(store.EndsWithBreak());
    QVERIFY(store.LineCount() - 1 > 0 && store.LineCount() - 1 < 2147483647);
  }

  void inputIsBlockedWhileTheOutputRuns_data() {
    QTest::addColumn<int>("action");
    QTest::newRow("a press on a cell") << 0;
    QTest::newRow("a click on 記憶, through the window") << 1;
    QTest::newRow("a click on 記憶") << 2;
    QTest::newRow("typing into the step field") << 3;
    QTest::newRow("typing into the count field") << 4;
    QTest::newRow("typing into the output list") << 5;
    QTest::newRow("a click on 輸出") << 6;
    QTest::newRow("a press by assistive technology on 記憶") << 7;
  }

  void inputIsBlockedWhileTheOutputRuns() {
    QFETCH(int, action);
    EnterLongSeries();
    Form2->show();
    const QString flags = Flags();
    const std::string memorized = MainTemplateRow.MemorizedText(1);
    PaintCounter paints;
    Form1->Edit1->installEventFilter(&paints);

    bool painted = false;
    QString startText, stepText, countText;
    std::uint64_t textDuringTheOutput = 0;
    const bool done = RunWhileProgressShows([&](QWidget* progressWindow) {
      switch (action) {
        case 0:
          QTest::mouseClick(Form1->Edit5, Qt::LeftButton);
          break;
        case 1:
          QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, {},
                            Form1->Button1->mapTo(Form1, Form1->Button1->rect().center()));
          break;
        case 2:
          Form1->Edit1->setText("changed");
          QTest::mouseClick(Form1->Button1, Qt::LeftButton);
          break;
        case 3:
          QTest::keyClicks(Form1->Edit21, "9");
          break;
        case 4:
          QTest::keyClicks(Form2->Edit1, "9");
          break;
        case 5:
          QTest::keyClicks(Form1->Memo1, "typed");
          break;
        case 6:
          // Another output would have appended its lines by now: this one hands its lines
          // over only at its end.
          QTest::mouseClick(Form1->Button4, Qt::LeftButton);
          break;
        case 7:
          Form1->Edit1->setText("changed");
          Form1->Button1->click();
          break;
      }
      startText = Form1->Edit19->text();
      stepText = Form1->Edit21->text();
      countText = Form2->Edit1->text();
      textDuringTheOutput = Form1->Memo1->Store().Size();
      // The windows still paint: an update asked for now is painted while the output runs.
      const int paintsAfterAction = paints.paints;
      Form1->Edit1->update();
      painted =
          QTest::qWaitFor([&] { return paints.paints > paintsAfterAction; }, kGiveUpMilliseconds);
      QTest::mouseClick(CancelButton(progressWindow), Qt::LeftButton);
    });
    QVERIFY(done);
    QVERIFY(painted);
    QCOMPARE(Flags(), flags);
    QCOMPARE(startText, QString("5"));
    QCOMPARE(stepText, QString("3"));
    QCOMPARE(countText, QString("2147483647"));
    QCOMPARE(textDuringTheOutput, std::uint64_t{0});
    QCOMPARE(MainTemplateRow.MemorizedText(1), memorized);
    QCOMPARE(Form1->Memo1->Store().Line(0), std::string("ITEM15-A"));
    QVERIFY(boxes_->empty());
    // Once the output has ended, the windows take input again.
    QTest::mouseClick(Form1->Edit5, Qt::LeftButton);
    QCOMPARE(MainTemplateRow.ModifyFlag(5), 1);
  }

  void aCloseRequestDuringARunEndsTheProgramWithZero_data() {
    QTest::addColumn<bool>("bySignal");
    QTest::newRow("the title bar's close") << false;
    QTest::newRow("the session's end request") << true;
  }

  void aCloseRequestDuringARunEndsTheProgramWithZero() {
    QFETCH(bool, bySignal);
    EnterLongSeries();
    bool taken = false;
    const CloseDuringOutput outcome = RunClosingDuringOutput([&] {
      if (bySignal) {
        ::kill(::getpid(), SIGTERM);
      } else {
        Form1->close();
      }
      // The session's end request comes through the event loop, as the window manager's does.
      taken = QTest::qWaitFor([] { return Form1->isHidden(); }, kGiveUpMilliseconds);
    });
    QVERIFY(outcome.requested);
    QVERIFY(taken);
    QVERIFY(!outcome.endedByGuard);
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY(!Application->InputHeld());
    QVERIFY(Form1->isHidden());
    QVERIFY(boxes_->empty());
    // The run stopped after whole lines, far from its count.
    const output_list::TextStore& store = Form1->Memo1->Store();
    QVERIFY(store.EndsWithBreak());
    QVERIFY(store.LineCount() - 1 > 0 && store.LineCount() - 1 < 2147483647);
  }

  void aFullOutputListTakesRunsButNoStoredText_data() {
    QTest::addColumn<bool>("endsWithBreak");
    QTest::newRow("pasted lines") << true;
    QTest::newRow("an open last line") << false;
  }

  // The output list's capacity comes from the address-space limit of the process: a window made
  // under a small one holds a small list, which a paste fills. A run costs no stored text, so a
  // full list takes a whole series after a break; the break an open last line needs does not
  // fit, and nothing of the series is added. Either way what was pasted stays as it was.
  void aFullOutputListTakesRunsButNoStoredText() {
    QFETCH(bool, endsWithBreak);
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer's shadow memory takes the address space a small limit would leave");
#endif
    Application->DestroyForms();
    rlimit limit{};
    QVERIFY(::getrlimit(RLIMIT_AS, &limit) == 0);
    const rlimit unchanged = limit;
    limit.rlim_cur = AddressSpaceUsed() + (std::uint64_t{400} << 20);
    QVERIFY(::setrlimit(RLIMIT_AS, &limit) == 0);
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    QVERIFY(::setrlimit(RLIMIT_AS, &unchanged) == 0);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    const output_list::TextStore& store = Form1->Memo1->Store();
    const std::uint64_t capacity = store.Capacity();
    QVERIFY(capacity < (std::uint64_t{200} << 20));

    // Pasted to the last byte: lines of a hundred bytes, the last one open or ended.
    std::string pasted(capacity, 'p');
    for (std::uint64_t end = 99; end < capacity; end += 100) pasted[end] = '\n';
    pasted.back() = endsWithBreak ? '\n' : 'p';
    const auto pastedBreaks =
        static_cast<std::uint64_t>(std::count(pasted.begin(), pasted.end(), '\n'));
    QApplication::clipboard()->setText(QString::fromStdString(pasted));
    pasted.clear();
    pasted.shrink_to_fit();
    Form1->Memo1->setFocus();
    QTest::keyClick(Form1->Memo1, Qt::Key_V, Qt::ControlModifier);
    QApplication::clipboard()->clear();
    QVERIFY(boxes_->empty());
    QCOMPARE(store.Size(), capacity);
    QCOMPARE(store.StoredBytes(), capacity);
    const std::string tail = store.Text(capacity - 200, capacity);
    // Not a byte more, typed or pasted.
    QTest::keyClicks(Form1->Memo1, "x");
    QCOMPARE(boxes_->size(), std::size_t{1});
    QCOMPARE(boxes_->front().text, QString("Out of memory."));
    QCOMPARE(store.Size(), capacity);
    boxes_->clear();

    EnterSeries({"ITEM", "5", "-A", 2, "+", "3", "2147483647"});
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    QCOMPARE(store.Text(capacity - 200, capacity), tail);
    QVERIFY(store.StoredBytes() <= capacity);
    if (endsWithBreak) {
      QVERIFY(boxes_->empty());
      QCOMPARE(store.LineCount(), pastedBreaks + 2147483647 + 1);
      const engine::SeriesRun series({"ITEM", "-A"}, engine::SeriesOperator::Add, 8, 3, 2147483647);
      QCOMPARE(store.Line(pastedBreaks), series.LineAt(0));
      QCOMPARE(store.Line(store.LineCount() - 2), series.LineAt(2147483646));
      QCOMPARE("ITEM" + MainTemplateRow.MemorizedText(2) + "-A", series.LineAt(2147483646));
    } else {
      QCOMPARE(boxes_->size(), std::size_t{1});
      QCOMPARE(boxes_->front().text, QString("Out of memory."));
      QCOMPARE(store.Size(), capacity);
      QCOMPARE(MainTemplateRow.MemorizedText(2), std::string("5"));
    }
    // The program goes on: the list emptied, an output appends its lines to it.
    boxes_->clear();
    Form1->Memo1->setFocus();
    QTest::keyClick(Form1->Memo1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Form1->Memo1, Qt::Key_Delete);
    QVERIFY(store.Empty());
    TypeInto(Form2->Edit1, "1");
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    QVERIFY(boxes_->empty());
    QCOMPARE(store.Line(0), std::string("ITEM8-A"));
  }

  void runsGiveTheStepByStepResult_data() {
    QTest::addColumn<Series>("series");
    QTest::addColumn<QString>("typedBefore");
    const QString none;
    QTest::newRow("+ 3, count 3") << Series{"ITEM", "5", "-A", 2, "+", "3", "3"} << none;
    QTest::newRow("+ wraps") << Series{"", "2147483640", "", 2, "+", "3", "7"} << none;
    QTest::newRow("- 7, count 1000") << Series{"a", "-5", "b", 2, "-", "7", "1000"} << none;
    QTest::newRow("- wraps") << Series{"", "-2147483640", "", 2, "-", "5", "9"} << none;
    QTest::newRow("* 3, count 1000") << Series{"x", "5", "y", 2, "*", "3", "1000"} << none;
    QTest::newRow("* 2 reaches 0") << Series{"", "7", "", 2, "*", "2", "40"} << none;
    QTest::newRow("* -1 cycles") << Series{"", "7", "", 2, "*", "-1", "5"} << none;
    QTest::newRow("* 0") << Series{"", "7", "!", 2, "*", "0", "4"} << none;
    QTest::newRow("/ 2 reaches 0") << Series{"", "1000", "", 2, "/", "2", "20"} << none;
    QTest::newRow("/ -1 cycles") << Series{"", "-9", "", 2, "/", "-1", "6"} << none;
    QTest::newRow("/ 1") << Series{"", "-9", "", 2, "/", "1", "3"} << none;
    QTest::newRow("step 0") << Series{"", "4", "", 2, "+", "0", "5"} << none;
    QTest::newRow("no cell selected") << Series{"A", "5", "C", 0, "+", "3", "4"} << none;
    QTest::newRow("cell 3 selected") << Series{"A", "B", "10", 3, "-", "1", "4"} << none;
    QTest::newRow("an open last line before")
        << Series{"ITEM", "5", "-A", 2, "+", "3", "5"} << "typed";
    QTest::newRow("a typed line before")
        << Series{"ITEM", "5", "-A", 2, "*", "-3", "5"} << "typed\n";
    QTest::newRow("empty lines before") << Series{"", "5", "", 2, "+", "3", "3"} << "\n\n";
  }

  void runsGiveTheStepByStepResult() {
    QFETCH(Series, series);
    QFETCH(QString, typedBefore);
    EnterSeries(series);
    TypeIntoMemo(typedBefore);
    const std::string expected = StepByStepResult(typedBefore.toStdString(), series.count);
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    QVERIFY(boxes_->empty());
    QCOMPARE(Form1->Memo1->toPlainText().toStdString(), expected);
  }
};

// The test's own crash handler would take the session's end request that one test sends.
int main(int argc, char** argv) {
  TApplication application(argv[0]);
  Application = &application;
  LongRunTest tests;
  QStringList arguments;
  for (int argument = 0; argument < argc; ++argument) arguments << argv[argument];
  arguments << "-nocrashhandler";
  return QTest::qExec(&tests, arguments);
}
#include "long_run_test.moc"
