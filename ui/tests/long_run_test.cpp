// Series outputs that take long, through the real windows: the progress window and its cancel,
// input blocked while the output runs, a close request that ends the run, and the runs handed
// to the output list giving the lines the step-by-step algorithm gives.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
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

// The worked example with a count the window cannot finish before the test is done with it.
void EnterEndlessSeries(const QString& op, const QString& step) {
  EnterSeries({"ITEM", "5", "-A", 2, op, step, "2147483647"});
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

// Clicks "輸出" and, while the output runs, calls `during` each time the windows take events
// once the progress window shows, until it returns true (or the test gives up, which cancels).
// Gives whether `during` finished.
bool RunWhileProgressShows(const std::function<bool(LongRun&)>& during) {
  bool finished = false;
  QElapsedTimer clock;
  clock.start();
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    LongRun* run = LongRun::Active();
    if (!run || finished) return;
    if (clock.elapsed() > kGiveUpMilliseconds) {
      run->RequestCancel();
      return;
    }
    if (run->ProgressWindow()) finished = during(*run);
  });
  poll.start();
  QTest::mouseClick(Form1->Button4, Qt::LeftButton);
  return finished;
}

void ClickCancel(LongRun& run) {
  QTest::mouseClick(run.ProgressWindow()->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
}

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
    QTest::addColumn<bool>("runs");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("step");
    QTest::newRow("lines one by one, +") << false << "+"
                                         << "3";
    QTest::newRow("lines one by one, *") << false << "*"
                                         << "3";
  }

  void cancelKeepsWholeLinesAndTheStoredText() {
    QFETCH(bool, runs);
    QFETCH(QString, op);
    QFETCH(QString, step);
    Form1->FieldBinding().SetHandsOverRuns(runs);
    EnterEndlessSeries(op, step);
    QString progressText;
    const bool cancelled = RunWhileProgressShows([&](LongRun& run) {
      progressText = run.ProgressWindow()->findChild<QLabel*>("progressText")->text();
      ClickCancel(run);
      return true;
    });
    QVERIFY(cancelled);
    // The counts grouped as the user's locale groups digits.
    QVERIFY2(progressText.startsWith("已輸出 ") &&
                 progressText.endsWith(" / " + QLocale().toString(2147483647) + " 行"),
             qPrintable(progressText));
    QVERIFY(LongRun::Active() == nullptr);
    QVERIFY(boxes_->empty());

    // Whole lines, each ending with its break, and as many as the progress said at most.
    const output_list::TextStore& store = Form1->Memo1->Store();
    QVERIFY(store.EndsWithBreak());
    const std::uint64_t lines = store.LineCount() - 1;
    QVERIFY(lines > 0 && lines < 2147483647);
    const auto count = static_cast<engine::Integer>(lines);
    // The last line shows the value the series has there, and the selected cell's stored text
    // holds it.
    const engine::SeriesRun series(
        {"ITEM", "-A"}, op == "+" ? engine::SeriesOperator::Add : engine::SeriesOperator::Multiply,
        engine::ApplySeriesOperator(
            op == "+" ? engine::SeriesOperator::Add : engine::SeriesOperator::Multiply, 5,
            step.toInt()),
        step.toInt(), count);
    QCOMPARE(store.Line(lines - 1), series.LineAt(count - 1));
    QCOMPARE("ITEM" + MainTemplateRow.MemorizedText(2) + "-A", series.LineAt(count - 1));
    QCOMPARE(store.Size(), series.BytesBefore(count) + lines);
    // Byte for byte what an uninterrupted output of that many lines gives (its first million
    // where the cancel came later).
    constexpr std::uint64_t kCompared = 1000000;
    const std::uint64_t compared = std::min(lines, kCompared);
    const std::string expected = StepByStepResult("", QString::number(compared));
    QVERIFY(store.Text(0, store.LineStart(compared)) == expected);
  }

  // An odd "*" run reads its lengths on all cores before it is handed over, mostly within the
  // quiet time; after every slice the field binding asks the active run, so that a cancel
  // stops the reading there.
  void theReadingOfLengthsAsksTheActiveRun() {
    ControlFields& fields = Form1->FieldBinding();
    QVERIFY(!fields.LengthReadingCancelled(1 << 25, 2147483647));
    LongRun run;
    QVERIFY(!fields.LengthReadingCancelled(1 << 25, 2147483647));
    run.RequestCancel();
    QVERIFY(fields.LengthReadingCancelled(1 << 25, 2147483647));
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
    Form1->FieldBinding().SetHandsOverRuns(false);
    EnterEndlessSeries("+", "3");
    // Until the run has taken the request: a window not yet on the screen may miss a key.
    const bool asked = RunWhileProgressShows([&](LongRun& run) {
      QWidget* window = run.ProgressWindow();
      if (how == "button") ClickCancel(run);
      if (how == "escape") QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
      if (how == "close") window->close();
      return run.CancelRequested();
    });
    QVERIFY(asked);
    QVERIFY(LongRun::Active() == nullptr);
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
    Form1->FieldBinding().SetHandsOverRuns(false);
    EnterEndlessSeries("+", "3");
    Form2->show();
    const QString flags = Flags();
    const std::string memorized = MainTemplateRow.MemorizedText(1);
    PaintCounter paints;
    Form1->Edit1->installEventFilter(&paints);

    int paintsAfterAction = -1;
    QString startText, stepText, countText, memoTail;
    bool anotherOutputStarted = false;
    const bool done = RunWhileProgressShows([&](LongRun& run) {
      if (paintsAfterAction < 0) {
        LongRun* const first = &run;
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
            QTest::mouseClick(Form1->Button4, Qt::LeftButton);
            anotherOutputStarted = LongRun::Active() != first;
            break;
          case 7:
            Form1->Edit1->setText("changed");
            Form1->Button1->click();
            break;
        }
        startText = Form1->Edit19->text();
        stepText = Form1->Edit21->text();
        countText = Form2->Edit1->text();
        // The windows still paint: an update asked for now is painted at the next events.
        paintsAfterAction = paints.paints;
        Form1->Edit1->update();
        return false;
      }
      if (paints.paints == paintsAfterAction) return false;
      ClickCancel(run);
      return true;
    });
    QVERIFY(done);
    QCOMPARE(Flags(), flags);
    QCOMPARE(startText, QString("5"));
    QCOMPARE(stepText, QString("3"));
    QCOMPARE(countText, QString("2147483647"));
    QVERIFY(!anotherOutputStarted);
    QCOMPARE(MainTemplateRow.MemorizedText(1), memorized);
    QVERIFY(!Form1->Memo1->toPlainText().contains("typed"));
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
    Form1->FieldBinding().SetHandsOverRuns(false);
    EnterEndlessSeries("+", "3");
    const CloseDuringOutput outcome = RunClosingDuringOutput([&] {
      if (bySignal) {
        ::kill(::getpid(), SIGTERM);
      } else {
        Form1->close();
      }
    });
    QVERIFY(outcome.requested);
    QVERIFY(!outcome.endedByGuard);
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY(LongRun::Active() == nullptr);
    QVERIFY(Form1->isHidden());
    QVERIFY(boxes_->empty());
    // The run stopped after whole lines, far from its count.
    const std::string text = Form1->Memo1->toPlainText().toStdString();
    QVERIFY(!text.empty() && text.back() == '\n');
  }

  void runningOutOfCapacityKeepsWhatFitsAndTheTypedText_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("an open last line") << "typed";
    QTest::newRow("typed lines") << "typed\nlines\n";
  }

  // The output list's capacity comes from the address-space limit of the process: a window made
  // under a small one holds a small list, and an output of lines one by one runs into it.
  void runningOutOfCapacityKeepsWhatFitsAndTheTypedText() {
    QFETCH(QString, typed);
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
    const std::uint64_t capacity = Form1->Memo1->Store().Capacity();
    QVERIFY(capacity < (std::uint64_t{200} << 20));

    Form1->Memo1->setFocus();
    for (const QChar character : typed) {
      if (character == '\n') {
        QTest::keyClick(Form1->Memo1, Qt::Key_Return);
      } else {
        QTest::keyClicks(Form1->Memo1, QString(character));
      }
    }
    Form1->FieldBinding().SetHandsOverRuns(false);
    EnterEndlessSeries("+", "3");
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);

    QCOMPARE(boxes_->size(), std::size_t{1});
    QCOMPARE(boxes_->front().text, QString("Out of memory."));
    const output_list::TextStore& store = Form1->Memo1->Store();
    QVERIFY(store.StoredBytes() <= capacity);
    // What the user typed stays as typed, and after it whole lines of the series in order: the
    // first line of the series after the typed ones (after the break that ends an open line).
    const std::string typedText = typed.toStdString();
    const bool typedEndsWithBreak = typedText.back() == '\n';
    QCOMPARE(store.Text(0, typedText.size()), typedText);
    const std::uint64_t firstLine =
        std::count(typedText.begin(), typedText.end(), '\n') + (typedEndsWithBreak ? 0 : 1);
    QCOMPARE(store.EndsWithBreak(), typedEndsWithBreak);
    const std::uint64_t lines = store.LineCount() - firstLine - (typedEndsWithBreak ? 1 : 0);
    QVERIFY(lines > 1000);
    const auto count = static_cast<engine::Integer>(lines);
    const engine::SeriesRun series({"ITEM", "-A"}, engine::SeriesOperator::Add, 8, 3, count);
    QCOMPARE(store.Line(firstLine), series.LineAt(0));
    QCOMPARE(store.Line(firstLine + lines - 1), series.LineAt(count - 1));
    // The lines that fitted are one undo step, failure or not.
    Form1->Memo1->Undo();
    QCOMPARE(Form1->Memo1->toPlainText().toStdString(), typedText);
    // The program goes on: another output appends after the typed text.
    boxes_->clear();
    TypeInto(Form2->Edit1, "1");
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    QVERIFY(boxes_->empty());
    QCOMPARE(store.Text(0, typedText.size()), typedText);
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
    Form1->Memo1->setFocus();
    for (const QChar character : typedBefore) {
      if (character == '\n') {
        QTest::keyClick(Form1->Memo1, Qt::Key_Return);
      } else {
        QTest::keyClicks(Form1->Memo1, QString(character));
      }
    }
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
