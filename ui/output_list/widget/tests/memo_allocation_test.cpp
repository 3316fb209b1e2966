// Memory running out inside each kind of edit of the output list, at every allocation in turn:
// the widget is driven as the toolkit drives it (its key handler, its guard), with every
// allocation of the test's thread from the Nth on failing, for every N until the edit is done
// without a failure. After each, the text is exactly the one before or the one after the edit,
// undo and redo give back exactly the texts that were, the caret and the selection are valid,
// the rows agree with the text, and a failed edit reached the guard as one report.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/failures.h"
#include "engine/series_run.h"
#include "engine/tests/failing_allocation.h"
#include "ui/guard/event_guard.h"
#include "ui/output_list/widget/memo.h"
#include "ui/tests/ui_test_support.h"

namespace {

// The guard the widget is handed, keeping what reaches it; its room is made beforehand, so that
// keeping a report needs no memory.
class RecordingGuard : public EventGuard {
 public:
  RecordingGuard() { reports_.reserve(1024); }
  void HandleEvent(FunctionRef<void()> work) noexcept override {
    try {
      work();
    } catch (...) {
      Keep(std::current_exception());
    }
  }
  void Post(std::exception_ptr failure) noexcept override { Keep(std::move(failure)); }

  std::size_t Reports() const { return reports_.size(); }
  std::exception_ptr Last() const { return reports_.empty() ? nullptr : reports_.back(); }

 private:
  void Keep(std::exception_ptr failure) noexcept {
    if (reports_.size() < reports_.capacity()) reports_.push_back(std::move(failure));
  }
  std::vector<std::exception_ptr> reports_;
};

// The widget with its key handler called as the toolkit calls it.
class KeyedMemo : public TMemo {
 public:
  using TMemo::TMemo;
  void Key(QKeyEvent& event) { keyPressEvent(&event); }
};

std::string Text(const TMemo& memo) {
  return memo.Store().Text(0, memo.Store().Size());
}

// A long line of words that wraps into many rows.
std::string Words(int count) {
  std::string line;
  for (int word = 0; word < count; ++word) line += "word" + std::to_string(word) + ' ';
  return line;
}

const std::string kStart = std::string(10000, 'a') + "XYZ" + std::string(5000, 'a') +
                           "\nl\u00e9gende\n" + Words(12000) + "\nend";
// Where the long line is: its middle.
const std::uint64_t kInLongLine = kStart.find("word6000 ");

// A memo with the text and a history of two steps (the text put in, then typing near its
// start), as a user leaves it.
struct Fixture {
  RecordingGuard guard;
  std::unique_ptr<KeyedMemo> memo;

  Fixture() {
    memo = std::make_unique<KeyedMemo>(nullptr, "Memo1", QRect(0, 0, 721, 209), guard);
    memo->ReplaceRange(0, 0, kStart);
    memo->SetSelection(5, 5);
    Type("tp");
  }

  void Type(const QString& text) {
    for (QChar character : text) {
      QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
      memo->Key(event);
    }
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    memo->Key(event);
  }
  void Guarded(const std::function<void(KeyedMemo&)>& work) {
    guard.HandleEvent([&] { work(*memo); });
  }
};

// The texts undo gives back from here, and then redo from there: the history as a user meets it.
// Leaves the memo at the end of its redo list.
std::vector<std::string> HistoryTexts(TMemo& memo) {
  std::vector<std::string> texts{Text(memo)};
  while (memo.CanUndo()) {
    memo.Undo();
    texts.push_back(Text(memo));
  }
  texts.push_back("redo:");
  while (memo.CanRedo()) {
    memo.Redo();
    texts.push_back(Text(memo));
  }
  return texts;
}

// The lines on screen and the caret's line.
std::vector<std::uint64_t> LinesSeen(const TMemo& memo) {
  std::vector<std::uint64_t> lines;
  for (std::uint64_t line = memo.FirstLineShown(); line <= memo.LastLineShown(); ++line) {
    lines.push_back(line);
  }
  lines.push_back(memo.Store().LineOf(memo.CaretOffset()));
  return lines;
}

// The rows of `lines` as [start, end) offsets, the first few hundred of each.
std::vector<std::pair<std::uint64_t, std::uint64_t>> Rows(const TMemo& memo,
                                                          const std::vector<std::uint64_t>& lines) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> rows;
  const output_list::TextStore& store = memo.Store();
  for (const std::uint64_t line : lines) {
    const std::uint64_t end = store.LineEnd(line);
    for (std::uint64_t at = store.LineStart(line);;) {
      const auto row = memo.RowBoundsAt(at);
      rows.push_back(row);
      if (row.second >= end || row.second <= at || rows.size() > 400) break;
      at = row.second;
    }
  }
  return rows;
}

bool OnCharacterBoundary(const TMemo& memo, std::uint64_t offset) {
  const output_list::TextStore& store = memo.Store();
  if (offset > store.Size()) return false;
  return store.OffsetAtUtf16(store.Utf16Before(offset)) == offset;
}

struct Edit {
  const char* name;
  std::function<void(Fixture&)> prepare;  // done before memory runs short
  std::function<void(Fixture&)> act;      // the edit itself
};

void TypeQ(Fixture& fixture) {
  fixture.Type("q");
}
void Paste(Fixture& fixture) {
  fixture.Key(Qt::Key_V, Qt::ControlModifier);
}
void Cut(Fixture& fixture) {
  fixture.Key(Qt::Key_X, Qt::ControlModifier);
}
void Move(Fixture& fixture) {
  fixture.Guarded([](KeyedMemo& memo) { memo.MoveRange(100, 5000, 12000); });
}
void ReplaceSelection(Fixture& fixture) {
  fixture.Type("Q");
}
void AssistiveReplacement(Fixture& fixture) {
  fixture.Guarded([](KeyedMemo& memo) { memo.ReplaceRange(10000, 30000, "NEW"); });
}
void Enter(Fixture& fixture) {
  fixture.Key(Qt::Key_Return);
}
void Undo(Fixture& fixture) {
  fixture.Key(Qt::Key_Z, Qt::ControlModifier);
}
void Redo(Fixture& fixture) {
  fixture.Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
}

void CaretAt(Fixture& fixture, std::uint64_t offset) {
  fixture.memo->SetSelection(offset, offset);
}
void LargeClipboard(Fixture& fixture) {
  std::string text;
  for (int line = 0; line < 4000; ++line) text += "pasted line " + std::to_string(line) + '\n';
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  CaretAt(fixture, 3000);
}

const std::vector<Edit>& Edits() {
  using Step = std::function<void(Fixture&)>;
  static const Step typeAt = [](Fixture& f) { CaretAt(f, 12000); };
  static const Step selectCut = [](Fixture& f) { f.memo->SetSelection(9000, 11000); };
  static const Step selectReplaced = [](Fixture& f) { f.memo->SetSelection(9990, 10010); };
  static const Step inLongLine = [](Fixture& f) { CaretAt(f, kInLongLine); };
  const auto then = [](Step first, Step second) {
    return [first, second](Fixture& f) {
      first(f);
      second(f);
    };
  };
  static const std::vector<Edit> edits = {
      {"typed character", typeAt, TypeQ},
      {"paste of a large text", LargeClipboard, Paste},
      {"cut", selectCut, Cut},
      {"drag-move within the list", nullptr, Move},
      {"replacement of a selection", selectReplaced, ReplaceSelection},
      {"replacement by an assistive technology", nullptr, AssistiveReplacement},
      {"Enter in the middle of a long line", inLongLine, Enter},
      {"undo of a typed character", then(typeAt, TypeQ), Undo},
      {"undo of a paste", then(LargeClipboard, Paste), Undo},
      {"undo of a cut", then(selectCut, Cut), Undo},
      {"undo of a drag-move", Move, Undo},
      {"undo of a replacement", then(selectReplaced, ReplaceSelection), Undo},
      {"undo of Enter", then(inLongLine, Enter), Undo},
      {"redo of a typed character", then(then(typeAt, TypeQ), Undo), Redo},
      {"redo of a paste", then(then(LargeClipboard, Paste), Undo), Redo},
      {"redo of a cut", then(then(selectCut, Cut), Undo), Redo},
      {"redo of a drag-move", then(Move, Undo), Redo},
      {"redo of a replacement", then(then(selectReplaced, ReplaceSelection), Undo), Redo},
      {"redo of Enter", then(then(inLongLine, Enter), Undo), Redo},
      {"line append", nullptr,
       [](Fixture& f) { f.Guarded([](KeyedMemo& memo) { memo.AppendLine("appended"); }); }},
      {"run append", nullptr,
       [](Fixture& f) {
         static const auto run = std::make_shared<const engine::SeriesRun>(
             std::vector<engine::Text>{"ITEM", "-A"}, engine::SeriesOperator::Add, 8, 3, 1000);
         f.Guarded([&](KeyedMemo& memo) { memo.AppendRun(run); });
       }},
      {"undo of an append", [](Fixture& f) { f.memo->AppendLine("appended"); }, Undo},
  };
  return edits;
}

// What a fresh fixture shows after `edit` is prepared, and after it is also done.
struct Outcome {
  std::string text;
  std::vector<std::string> history;
};

Outcome Observe(const Edit& edit, bool done) {
  Fixture fixture;
  if (edit.prepare) edit.prepare(fixture);
  if (done) edit.act(fixture);
  Outcome outcome{Text(*fixture.memo), {}};
  outcome.history = HistoryTexts(*fixture.memo);
  return outcome;
}

}  // namespace

class MemoAllocationTest : public QObject {
  Q_OBJECT

 private slots:
  void everyEditIsWholeOrNotAtAll_data() {
    QTest::addColumn<int>("edit");
    for (std::size_t at = 0; at < Edits().size(); ++at) {
      QTest::newRow(Edits()[at].name) << static_cast<int>(at);
    }
  }

  void everyEditIsWholeOrNotAtAll() {
    QFETCH(int, edit);
    const Edit& tried = Edits()[static_cast<std::size_t>(edit)];
    const Outcome before = Observe(tried, false);
    const Outcome after = Observe(tried, true);
    QVERIFY2(before.text != after.text, "the edit changes the text");
    int failedEdits = 0;
    for (long allowed = 0;; ++allowed) {
      QVERIFY2(allowed < 20000, "the edit never ran without a failure");
      Fixture fixture;
      if (tried.prepare) tried.prepare(fixture);
      const std::size_t reportsBefore = fixture.guard.Reports();
      failing_allocation::FailAfter(allowed);
      tried.act(fixture);
      failing_allocation::Stop();
      const bool failed = failing_allocation::Failed();
      const TMemo& memo = *fixture.memo;
      const std::string text = Text(memo);
      const QByteArray where = QByteArray("with allocation ") + QByteArray::number(allowed + 1) +
                               " failing and every one after it";
      const bool isBefore = text == before.text;
      QVERIFY2(isBefore || text == after.text,
               where + ": the text is neither the one before nor the one after the edit");
      const std::size_t reports = fixture.guard.Reports() - reportsBefore;
      if (isBefore) {
        ++failedEdits;
        QVERIFY2(reports == 1, where + ": the failed edit reached the guard as " +
                                   QByteArray::number(qulonglong(reports)) + " reports");
      } else {
        QVERIFY2(reports <= 1, where + ": more than one report");
      }
      QVERIFY2(OnCharacterBoundary(memo, memo.CaretOffset()), where + ": the caret");
      QVERIFY2(OnCharacterBoundary(memo, memo.AnchorOffset()), where + ": the anchor");
      // The rows kept agree with the rows of a list given the same text afresh.
      RecordingGuard freshGuard;
      TMemo fresh(nullptr, "Memo1", QRect(0, 0, 721, 209), freshGuard);
      fresh.ReplaceRange(0, 0, text);
      const std::vector<std::uint64_t> lines = LinesSeen(memo);
      QVERIFY2(Rows(memo, lines) == Rows(fresh, lines),
               where + ": the rows do not agree with the text");
      QVERIFY2(HistoryTexts(*fixture.memo) == (isBefore ? before : after).history,
               where + ": undo and redo do not give back the texts that were");
      if (!failed) break;
    }
    QVERIFY2(failedEdits > 0, "no allocation failure ever stopped the edit");
  }

  void pastingTheTextIntoItselfStaysWithinTheCapacity_data() {
    QTest::addColumn<bool>("run");
    QTest::newRow("a run of 2147483647 lines") << true;
    QTest::newRow("a short typed text") << false;
  }

  // The list's own text, all of it, pasted at its end again and again (as the primary selection
  // pastes it with the middle button): each paste doubles the text or is refused with
  // "Out of memory." and the text kept, and what the list holds stays within a small multiple of
  // its capacity however many pieces the text is made of.
  void pastingTheTextIntoItselfStaysWithinTheCapacity() {
    QFETCH(bool, run);
    constexpr std::uint64_t kCapacity = std::uint64_t{64} << 20;
    constexpr std::uint64_t kAllowance = std::uint64_t{64} << 20;
    const std::uint64_t baseline = failing_allocation::LiveBytes();
    RecordingGuard guard;
    auto memo =
        std::make_unique<KeyedMemo>(nullptr, "Memo1", QRect(0, 0, 721, 209), guard, kCapacity);
    if (run) {
      memo->AppendRun(std::make_shared<const engine::SeriesRun>(
          std::vector<engine::Text>{"ITEM", "-A"}, engine::SeriesOperator::Multiply, 9, 3,
          2147483647));
    } else {
      for (const char* typed : {"a", "b", "c"}) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
        memo->Key(event);
      }
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      memo->Key(enter);
    }
    const output_list::TextStore& store = memo->Store();
    const std::string firstLine = store.Line(0);
    const std::string lastLine = store.Line(store.LineCount() - 1);
    int refused = 0;
    std::uint64_t most = 0;
    for (int paste = 0; paste < 30; ++paste) {
      const std::uint64_t size = store.Size();
      const std::uint64_t lines = store.LineCount();
      memo->SelectAll();
      const std::size_t reports = guard.Reports();
      // As the primary selection takes it: the copy itself may be beyond the capacity.
      guard.HandleEvent(
          [&] { QGuiApplication::clipboard()->setMimeData(memo->SelectionMimeData()); });
      if (guard.Reports() == reports) {
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        memo->Key(end);
        QKeyEvent pasteKey(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        memo->Key(pasteKey);
      }
      if (store.Size() == size) {
        ++refused;
        QCOMPARE(guard.Reports(), reports + 1);
        try {
          std::rethrow_exception(guard.Last());
        } catch (const engine::EOutOfMemory& failure) {
          QCOMPARE(QString(failure.what()), QString("Out of memory"));
        } catch (...) {
          QFAIL("the paste was refused by another failure than running out of memory");
        }
        QCOMPARE(store.LineCount(), lines);
      } else {
        QCOMPARE(store.Size(), 2 * size);
        QCOMPARE(guard.Reports(), reports);
        // The last line of the text before joins the first of the copy, which ends as it did.
        QCOMPARE(store.LineCount(), 2 * lines - 1);
        if (lines > 1) QCOMPARE(store.Line(store.LineCount() - 1), lastLine);
      }
      if (lines > 1) QCOMPARE(store.Line(0), firstLine);
      QGuiApplication::clipboard()->clear();
      const std::uint64_t held = failing_allocation::LiveBytes() - baseline;
      most = std::max(most, held);
      const std::uint64_t text = std::min(store.Size(), kCapacity);
      QVERIFY2(held <= 4 * (text + kAllowance),
               qPrintable(
                   QString("after paste %1 the list holds %2 MiB").arg(paste + 1).arg(held >> 20)));
    }
    // A run's text is far beyond what any capacity holds when its pieces double 30 times.
    if (run) QVERIFY2(refused > 0, "no paste ever reached the capacity");
    qInfo("at most %llu MiB held; %d of 30 pastes refused", qulonglong(most >> 20), refused);
  }
};

SERIESGEN_UI_TEST_MAIN(MemoAllocationTest)
#include "memo_allocation_test.moc"
