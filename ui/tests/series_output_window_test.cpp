// Series outputs through the real windows: the longest one added at once, the output list's
// capacity reached by pasting, and the runs handed to the output list giving the lines the
// step-by-step algorithm gives.
#include <sys/resource.h>
#include <unistd.h>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <fstream>

#include "engine/integer_text.h"
#include "engine/memory_fields.h"
#include "engine/series_operator.h"
#include "engine/series_output.h"
#include "engine/series_run.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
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

std::uint64_t AddressSpaceUsed() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

class SeriesOutputWindowTest : public QObject {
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

  // The longest series of all, the worked example by "*" 3 to the largest count, is added at
  // once: its last line and a line in its middle show the values of 5 * 3^n.
  void theLongestSeriesIsAddedAtOnce() {
    EnterSeries({"ITEM", "5", "-A", 2, "*", "3", "2147483647"});
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    QVERIFY(boxes_->empty());
    const output_list::TextStore& store = Form1->Memo1->Store();
    QCOMPARE(store.LineCount(), std::uint64_t{2147483647} + 1);
    const auto valueAt = [](std::uint64_t line) {
      std::uint32_t value = 5;
      std::uint32_t power = 3;
      // 5 * 3^(line + 1) modulo 2^32, by squaring.
      for (std::uint64_t exponent = line + 1; exponent > 0; exponent >>= 1) {
        if (exponent & 1) value *= power;
        power *= power;
      }
      return "ITEM" + std::to_string(static_cast<std::int32_t>(value)) + "-A";
    };
    for (const std::uint64_t line :
         {std::uint64_t{0}, std::uint64_t{1073741823}, std::uint64_t{2147483646}}) {
      QCOMPARE(store.Line(line), valueAt(line));
    }
    QCOMPARE("ITEM" + MainTemplateRow.MemorizedText(2) + "-A", valueAt(2147483646));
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

int main(int argc, char** argv) {
  TApplication application(argv[0]);
  Application = &application;
  SeriesOutputWindowTest tests;
  return QTest::qExec(&tests, argc, argv);
}
#include "series_output_window_test.moc"
