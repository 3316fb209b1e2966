// The output list's widget driven as a user drives it: appends, typing and deleting, the caret
// and the selection across wrapped rows, the mouse and the wheel, undo, the clipboard, the
// context menu, input methods and the focus.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QTextCharFormat>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

#include "engine/failures.h"
#include "engine/series_run.h"
#include "ui/output_list/widget/fallback_reports.h"
#include "ui/output_list/widget/memo.h"
#include "ui/output_list/widget/text_conversion.h"
#include "ui/tests/ui_test_support.h"
#include "ui/toolkit/form.h"

namespace {

using Lines = QStringList;

// The output list's rule for one line at a time, written out plainly.
std::string AppendedByRule(std::string text, const Lines& lines) {
  // The two branches differ in where the break goes, and that decides whether the last line stays
  // open. From "typed", the lines B and C give "typed\nB" and then "typed\nB\nC", still open at
  // the end. From "typed\n" they give "typed\nB\n" and "typed\nB\nC\n". Written apart from the
  // widget, so the append tests compare it with a second working of the same rule.
  for (const QString& line : lines) {
    if (text.empty() || text.back() == '\n') {
      text += line.toStdString() + '\n';
    } else {
      text += '\n' + line.toStdString();
    }
  }
  return text;
}

// Keys as a user presses them: "{Shift+Left}" is one key with its modifiers, any other character
// is typed as it stands.
void Press(QWidget* widget, const QString& keys) {
  // Both branches must move `at` forward: one past the closing brace, or past one typed unit. A
  // '{' in `keys` starts a named key and needs its '}', so a brace itself cannot be typed through
  // this helper.
  for (qsizetype at = 0; at < keys.size();) {
    if (keys[at] == QLatin1Char('{')) {
      // For "{Ctrl+Z}c" the opening brace is at 0 and `end` is 7, so the name taken is the six
      // characters "Ctrl+Z" and the loop goes on at 8 with the 'c'. The name must be one that
      // QKeySequence can parse, and just its first combination is used.
      const qsizetype end = keys.indexOf(QLatin1Char('}'), at);
      const QKeyCombination key = QKeySequence::fromString(keys.mid(at + 1, end - at - 1))[0];
      QTest::keyClick(widget, key.key(), key.keyboardModifiers());
      at = end + 1;
    } else {
      // Sent as the platform sends a typed character, whatever its script.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(keys[at]));
      // sendEvent returns after the widget has handled the event, so a check placed right after
      // Press sees the edited text. One UTF-16 unit goes into one event, which is why the tests
      // type characters that take a single unit, such as 中.
      QApplication::sendEvent(widget, &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(keys[at]));
      QApplication::sendEvent(widget, &release);
      ++at;
    }
  }
}

// Copies the whole store into one string, so it suits texts that fit the memo's capacity. A test
// whose text is larger reads it in stretches through Store().Read instead.
std::string Text(const TMemo* memo) {
  return memo->Store().Text(0, memo->Store().Size());
}

// Despite the name, the x is one pixel inside the left edge and only the y is in the middle. A
// click there lands on the offset the box was asked for; in the horizontal middle of a letter it
// could as well land on the offset after it.
QPoint Centre(const QRect& box) {
  return {box.left() + 1, box.center().y()};
}

}  // namespace

// The next line another program prints, taking events meanwhile so that this one can answer
// what it asks; empty when none comes within `milliseconds`.
QByteArray NextLine(QProcess& program, int milliseconds) {
  // A program that has ended stops the wait at once, yet a line it printed before ending is still
  // returned, because canReadLine is asked again after the loop. The deadline is looked at between
  // waits, so the call may overrun it by about one wait.
  QDeadlineTimer deadline(milliseconds);
  while (!program.canReadLine() && !deadline.hasExpired() &&
         program.state() != QProcess::NotRunning) {
    // qWait runs the event loop, which both fills the process's read buffer and lets this program
    // answer requests for its selection or drag data. A blocking wait here would leave both
    // programs waiting for each other.
    QTest::qWait(20);
  }
  // Trimming takes off the line break, so that callers can split the answer on blanks and compare
  // its last field exactly.
  return program.canReadLine() ? program.readLine().trimmed() : QByteArray();
}

// Qt Test runs init before and cleanup after each test function and each of its data rows, so a
// row starts with a fresh, empty, focused memo. A slot named like a test with _data appended fills
// the table that the test reads with QFETCH. Offsets in the tables are bytes of the stored UTF-8,
// except where a toolkit query counts UTF-16 units.
class MemoTest : public QObject {
  Q_OBJECT

 private:
  // Not owned: it points at the list that RecordErrorBoxes hands out, set again in init. Tests
  // that expect a failure count its entries, the others require it to be empty.
  std::vector<ErrorBox>* boxes_ = nullptr;
  // Owns the two edit boxes and the memo as child widgets, so deleting it deletes them too. It is
  // null between tests, which makes the delete at the start of MakeMemo harmless.
  QWidget* window_ = nullptr;
  // The focus neighbours before and after the memo exist for the Tab tests, which need somewhere
  // for the focus to come from and go to.
  QLineEdit* before_ = nullptr;
  TMemo* memo_ = nullptr;
  QLineEdit* after_ = nullptr;

  // Makes a fresh memo of the designed size between two edit boxes, with `capacity`.
  void MakeMemo(std::uint64_t capacity = UINT64_MAX, QSize size = {721, 209}) {
    // init has already made a memo, so a test that wants another capacity calls MakeMemo again and
    // the first window goes here with its children. A pointer or a store reference taken before
    // that call is no longer valid.
    delete window_;
    window_ = new QWidget;
    // The font is set on the window alone: child widgets inherit it, and looksAsTheOtherEditBoxes
    // checks that the memo takes it over unchanged.
    window_->setFont(DesignedFont());
    // The three children are made in the order before_, memo_, after_, because Qt's default tab
    // order follows the order of creation. Making them in another order would break
    // tabMovesTheFocusOn.
    before_ = new QLineEdit(window_);
    before_->setGeometry(0, 0, 100, 19);
    // Application is the guard here, so a failure inside a handler ends up as a recorded error box
    // in boxes_. The memo starts at y 24, below the first edit box, which is 19 high.
    memo_ = new TMemo(window_, "Memo1", QRect(0, 24, size.width(), size.height()), *Application,
                      capacity);
    after_ = new QLineEdit(window_);
    // The memo ends at 24 plus its height, so 30 leaves a gap of 6 pixels: with the designed
    // height of 209 the last edit box starts at 239.
    after_->setGeometry(0, 30 + size.height(), 100, 19);
    window_->resize(size.width() + 10, size.height() + 60);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    window_->activateWindow();
    // Only a widget in the active window reports hasFocus, so the focus is given after the
    // activation has gone through. The caret and Tab tests depend on it.
    QVERIFY(QTest::qWaitForWindowActive(window_));
    memo_->setFocus();
  }

  // Replaces whatever the list holds through ReplaceRange, so the call is itself a step in the
  // undo history; aFailingAppendKeepsTheHistory counts on that. The caret is set afterwards
  // because `caret` is an offset in the new text.
  void SetText(const std::string& text, std::uint64_t caret) {
    memo_->ReplaceRange(0, memo_->Store().Size(), text);
    memo_->SetSelection(caret, caret);
  }

  // A line of numbered words long enough to wrap into many rows.
  static std::string Words(int count) {
    // Blanks stand between the words and none at the end, so the line's size is the offset just
    // after its last word. Numbering starts at 100, which keeps the first 900 words at seven
    // letters: Words(150) is 150 * 7 + 149 = 1199 bytes. Every word begins with "word", and
    // homeAndEndOfARow uses that to recognise the start of a row.
    std::string line;
    for (int word = 0; word < count; ++word) {
      if (word > 0) line += ' ';
      line += "word" + std::to_string(100 + word);
    }
    return line;
  }

 private slots:
  // The box list is fetched before the memo is made, so that a failure while making it would be
  // recorded too.
  void init() {
    boxes_ = &RecordErrorBoxes();
    MakeMemo();
  }

  // Runs after a failed test as well. The pointer is cleared so that the delete in the next
  // MakeMemo does not free the same window twice.
  void cleanup() {
    delete window_;
    window_ = nullptr;
  }

  void looksAsTheOtherEditBoxes() {
    QVERIFY(memo_->findChildren<QScrollBar*>().isEmpty());
    QCOMPARE(memo_->focusPolicy(), Qt::StrongFocus);
    QVERIFY(memo_->testAttribute(Qt::WA_InputMethodEnabled));
    QCOMPARE(memo_->font(), DesignedFont());
    const QImage picture = memo_->grab().toImage();
    // The corners (0, 0) and (720, 208) are the first and last pixels of the designed 721 by 209
    // box, so they show the border. The point in the middle shows the background, since the list
    // is empty.
    QCOMPARE(picture.pixel(0, 0), SystemColor(TColor::clWindowText).rgb());
    QCOMPARE(picture.pixel(720, 208), SystemColor(TColor::clWindowText).rgb());
    QCOMPARE(picture.pixel(360, 100), SystemColor(TColor::clWindow).rgb());
  }

  void appendsFollowTheRule_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<bool>("batched");
    const struct {
      const char* name;
      const char* start;
    } starts[] = {{"empty", ""},
                  {"ending in a break", "typed\n"},
                  {"an open last line", "typed"},
                  {"empty lines", "\n\n"},
                  {"empty lines and an open one", "\n\nx"}};
    const struct {
      const char* name;
      Lines lines;
    } series[] = {{"one line", {"B"}},
                  {"three lines", {"B", "C", "D"}},
                  {"an empty line inside", {"B", "", "C"}},
                  {"an empty line first", {"", "B"}},
                  {"only empty lines", {"", ""}}};
    // Five starts, five series and two ways of appending make 50 rows. A row's name is put
    // together from the three parts, so a failure says which combination broke.
    for (const auto& start : starts) {
      for (const auto& lines : series) {
        for (bool batched : {false, true}) {
          QTest::addRow("%s, %s, %s", start.name, lines.name, batched ? "batched" : "one by one")
              << QString(start.start) << lines.lines << batched;
        }
      }
    }
  }

  // Appends the same lines singly or inside one BeginAppends and EndAppends pair; both must give
  // the text that AppendedByRule works out. The caret starts at 0, so finding it at the end
  // afterwards shows that the append moved it.
  void appendsFollowTheRule() {
    QFETCH(QString, start);
    QFETCH(Lines, lines);
    QFETCH(bool, batched);
    SetText(start.toStdString(), 0);
    if (batched) memo_->BeginAppends();
    for (const QString& line : lines) memo_->AppendLine(line.toStdString());
    if (batched) memo_->EndAppends();
    // With the start "typed" and the lines B, "" and C the expected text grows from "typed\nB" to
    // "typed\nB\n" and then "typed\nB\nC\n": the empty line closes the open one, and from there
    // the break follows the line instead of preceding it.
    const std::string expected = AppendedByRule(start.toStdString(), lines);
    QCOMPARE(Text(memo_), expected);
    QCOMPARE(memo_->toPlainText(), QString::fromStdString(expected));
    QCOMPARE(memo_->CaretOffset(), expected.size());
    QVERIFY(!memo_->HasSelection());
    // Line numbers count from 0, so the last line is LineCount() - 1. After a closing break that
    // is the empty line behind it.
    QCOMPARE(memo_->LastLineShown(), memo_->Store().LineCount() - 1);
  }

  void runsFollowTheRule_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("count");
    const struct {
      const char* name;
      const char* start;
    } starts[] = {{"empty", ""},
                  {"ending in a break", "typed\n"},
                  {"an open last line", "typed"},
                  {"empty lines", "\n\n"}};
    for (const auto& start : starts) {
      // One line and three lines differ for an open start: with one, the run has just the break
      // before it, while three also need the breaks between the run's own lines.
      for (int count : {1, 3}) {
        QTest::addRow("%s, %d lines", start.name, count) << QString(start.start) << count;
      }
    }
  }

  // A series held as its rule reads exactly as its lines appended one by one.
  void runsFollowTheRule() {
    QFETCH(QString, start);
    QFETCH(int, count);
    SetText(start.toStdString(), 0);
    // The run's lines are made from the two pieces with a number between them, starting at 8 and
    // growing by 3: ITEM8-A, ITEM11-A, ITEM14-A.
    const auto run = std::make_shared<const engine::SeriesRun>(
        std::vector<engine::Text>{"ITEM", "-A"}, engine::SeriesOperator::Add, 8, 3, count);
    Lines lines;
    // The expected lines come from the run's own LineAt, so the test is about how the memo holds
    // and joins a run, not about the numbering itself.
    for (int line = 0; line < count; ++line) lines << QString::fromStdString(run->LineAt(line));
    memo_->AppendRun(run);
    const std::string expected = AppendedByRule(start.toStdString(), lines);
    QCOMPARE(Text(memo_), expected);
    QCOMPARE(memo_->CaretOffset(), expected.size());
    // A run is one undo step, including the break put in before it, so a single undo gives back
    // the start exactly.
    Press(memo_, "{Ctrl+Z}");
    QCOMPARE(memo_->toPlainText(), start);
  }

  // The largest count: its end is reached, shown and edited at once, and typing into its middle
  // splits it.
  void theLargestRun() {
    const auto run = std::make_shared<const engine::SeriesRun>(
        std::vector<engine::Text>{"ITEM", "-A"}, engine::SeriesOperator::Add, 5 + 3, 3, 2147483647);
    memo_->AppendRun(run);
    const output_list::TextStore& store = memo_->Store();
    // Each of the 2147483647 lines ends in a break, and the empty line after the last one counts
    // as well, which makes 2147483648. The count no longer fits a signed 32-bit integer.
    QCOMPARE(store.LineCount(), std::uint64_t{2147483648});
    Press(memo_, "{Ctrl+Home}{Ctrl+End}");
    QCOMPARE(memo_->CaretOffset(), store.Size());
    QCOMPARE(memo_->LastLineShown(), std::uint64_t{2147483647});
    QCOMPARE(store.Line(2147483646), std::string("ITEM-2147483646-A"));
    const std::uint64_t middle = store.LineStart(1000000000) + 2;
    memo_->SetSelection(middle, middle);
    QVERIFY(!memo_->CharacterRect(middle).isEmpty());
    // The typed x makes the memo part the run at this place, and Down then leaves the edited line.
    // The lines on both sides must still read as the rule gives them, so an error of one line in
    // either part would show below.
    Press(memo_, "x{Down}");
    QCOMPARE(store.Line(1000000000), std::string("ITxEM-1294967288-A"));
    QCOMPARE(store.Line(999999999), std::string("ITEM-1294967291-A"));
    QCOMPARE(store.Line(1000000001), std::string("ITEM-1294967285-A"));
    QCOMPARE(store.LineOf(memo_->CaretOffset()), std::uint64_t{1000000001});
    QCOMPARE(store.LineCount(), std::uint64_t{2147483648});
  }

  // The rule followed through a batch: "A" and B give "A\nB", the empty line closes it to
  // "A\nB\n", and C then goes in with its break after it. Without the empty line the text would
  // stay open at its end.
  void anEmptyLineAppendedAfterAnOpenLastLineEndsIt() {
    SetText("A", 0);
    memo_->BeginAppends();
    for (const char* line : {"B", "", "C"}) memo_->AppendLine(line);
    memo_->EndAppends();
    QCOMPARE(Text(memo_), std::string("A\nB\nC\n"));
  }

  void appendingShowsTheEnd() {
    memo_->SetSelection(0, 0);
    memo_->BeginAppends();
    for (int line = 0; line < 5000; ++line) memo_->AppendLine("line " + std::to_string(line));
    memo_->EndAppends();
    QCOMPARE(memo_->CaretOffset(), memo_->Store().Size());
    // The 5000 lines have the numbers 0 to 4999, and the empty line after the last break is number
    // 5000. The first line shown must be above 4980 because the box is too low for twenty rows.
    QCOMPARE(memo_->LastLineShown(), std::uint64_t{5000});
    QVERIFY(memo_->FirstLineShown() > 4980);
    QVERIFY(!memo_->CharacterRect(memo_->CaretOffset()).isEmpty());
  }

  // Carets are byte offsets before and after the keys. A Chinese character takes three bytes, so
  // in 中文 the offset 3 is between the two characters and 6 is the end.
  void editing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCaret");
    QTest::newRow("typing into nothing") << "" << 0 << "abc"
                                         << "abc" << 3;
    QTest::newRow("typing in the middle") << "hello world" << 5 << ","
                                          << "hello, world" << 6;
    // Typed at offset 3, the new character takes three bytes of its own and leaves the caret at 6,
    // before 文.
    QTest::newRow("typing chinese") << "中文" << 3 << "字"
                                    << "中字文" << 6;
    QTest::newRow("enter splits the line") << "ab" << 1 << "{Return}"
                                           << "a\nb" << 2;
    QTest::newRow("keypad enter too") << "ab" << 1 << "{Enter}"
                                      << "a\nb" << 2;
    QTest::newRow("shift enter too") << "ab" << 1 << "{Shift+Return}"
                                     << "a\nb" << 2;
    // Tab is for moving the focus, so the text must stay as it was; where the focus goes is
    // checked in tabMovesTheFocusOn.
    QTest::newRow("tab is never typed") << "ab" << 2 << "{Tab}"
                                        << "ab" << 2;
    QTest::newRow("backspace") << "abc" << 2 << "{Backspace}"
                               << "ac" << 1;
    QTest::newRow("backspace joins lines") << "a\nb" << 2 << "{Backspace}"
                                           << "ab" << 1;
    QTest::newRow("backspace at the start") << "ab" << 0 << "{Backspace}"
                                            << "ab" << 0;
    // The letter takes one byte and the combining accent two, so the caret starts at 3. Backspace
    // takes the accent and leaves the letter, whereas Delete, in a row further down, takes the
    // letter and its accent together.
    QTest::newRow("backspace takes an accent alone") << QString("e\u0301") << 3 << "{Backspace}"
                                                     << "e" << 1;
    QTest::newRow("backspace takes a whole chinese character") << "中文" << 6 << "{Backspace}"
                                                               << "中" << 3;
    QTest::newRow("delete") << "abc" << 1 << "{Delete}"
                            << "ac" << 1;
    QTest::newRow("delete joins lines") << "a\nb" << 1 << "{Delete}"
                                        << "ab" << 1;
    QTest::newRow("delete at the end") << "ab" << 2 << "{Delete}"
                                       << "ab" << 2;
    QTest::newRow("delete takes a whole grapheme") << QString("e\u0301x") << 0 << "{Delete}"
                                                   << "x" << 0;
    // Backward the word alone goes and the blank before it stays, leaving "one ". Forward, in the
    // next row, the blank after the word goes with it, so that "two" is left at the start.
    QTest::newRow("ctrl backspace takes the word before") << "one two" << 7 << "{Ctrl+Backspace}"
                                                          << "one " << 4;
    QTest::newRow("ctrl delete takes the word and the blanks after")
        << "one two" << 0 << "{Ctrl+Delete}"
        << "two" << 0;
    QTest::newRow("typing replaces the selection") << "hello" << 5 << "{Shift+Home}x"
                                                   << "x" << 1;
    QTest::newRow("backspace takes the selection")
        << "hello world" << 11 << "{Ctrl+Shift+Left}{Backspace}"
        << "hello " << 6;
    // Shift+Down from offset 0 selects up to the same column one line lower, that is "a" and its
    // break, so a whole line disappears.
    QTest::newRow("delete takes the selection") << "a\nb\nc" << 0 << "{Shift+Down}{Delete}"
                                                << "b\nc" << 0;
    QTest::newRow("enter replaces the selection") << "abc" << 0 << "{Shift+Right}{Return}"
                                                  << "\nbc" << 1;
  }

  // Checks the text and the caret after the keys. The keys that can do nothing, such as Backspace
  // at offset 0 or Delete at the end, must do so without an error box.
  void editing() {
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    QFETCH(int, expectedCaret);
    SetText(text.toStdString(), caret);
    Press(memo_, keys);
    QCOMPARE(memo_->toPlainText(), expected);
    QCOMPARE(memo_->CaretOffset(), std::uint64_t(expectedCaret));
    QVERIFY(boxes_->empty());
  }

  void changesAreReported_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("keys");
    // The last change: where, the bytes taken out and the bytes put in.
    QTest::addColumn<QList<qulonglong>>("change");
    using Change = QList<qulonglong>;
    QTest::newRow("typing") << "ab" << 1 << "中" << Change{1, 0, 3};
    QTest::newRow("enter") << "ab" << 1 << "{Return}" << Change{1, 0, 1};
    QTest::newRow("backspace over a break") << "a\nb" << 2 << "{Backspace}" << Change{1, 1, 0};
    // The selection runs over both characters and the break, 3 + 3 + 1 = 7 bytes, and one byte
    // goes in. Replacing a selection is reported as one change, not as a removal followed by an
    // insertion.
    QTest::newRow("typing over a selection")
        << "中文\nx" << 0 << "{Shift+Down}y" << Change{0, 7, 1};
    // The two typed characters are one undo step of 1 + 3 = 4 bytes at offset 2. Undo reports them
    // as taken out, and redo in the next row reports the same bytes as put in.
    QTest::newRow("undo of typing") << "ab" << 2 << "c中{Ctrl+Z}" << Change{2, 4, 0};
    QTest::newRow("redo of typing") << "ab" << 2 << "c中{Ctrl+Z}{Ctrl+Shift+Z}" << Change{2, 0, 4};
    QTest::newRow("undo of a deletion") << "abc" << 3 << "{Backspace}{Ctrl+Z}" << Change{2, 0, 1};
  }

  void changesAreReported() {
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QList<qulonglong>, change);
    // The text is put in before the callback is set, so the list of changes holds just those the
    // keys cause.
    SetText(text.toStdString(), caret);
    QList<QList<qulonglong>> changes;
    memo_->OnTextChanged = [&](std::uint64_t at, std::uint64_t removed, std::uint64_t inserted) {
      changes.append({at, removed, inserted});
    };
    Press(memo_, keys);
    // last() needs a list that is not empty, so this check has to come before it. Only the last
    // change is compared; the earlier ones belong to the keys that lead up to it.
    QVERIFY(!changes.isEmpty());
    QCOMPARE(changes.last(), change);
  }

  // A batch is reported when it is complete, as one change at the old end. The 8 bytes are three
  // breaks, two letters and one character of three bytes: 3 + 2 + 3.
  void appendsAreReportedOnce() {
    SetText("typed", 5);
    QList<QList<qulonglong>> changes;
    memo_->OnTextChanged = [&](std::uint64_t at, std::uint64_t removed, std::uint64_t inserted) {
      changes.append({at, removed, inserted});
    };
    memo_->BeginAppends();
    for (const char* line : {"B", "中", "D"}) memo_->AppendLine(line);
    memo_->EndAppends();
    // "\nB\n中\nD": after an open last line each break comes first.
    QCOMPARE(changes, (QList<QList<qulonglong>>{{5, 0, 8}}));
  }

  void editingInTheMiddleOfALargeText() {
    memo_->BeginAppends();
    for (int line = 0; line < 1000000; ++line) memo_->AppendLine("line " + std::to_string(line));
    memo_->EndAppends();
    const output_list::TextStore& store = memo_->Store();
    const std::uint64_t lines = store.LineCount();
    const std::uint64_t at = store.LineStart(500000) + 2;
    memo_->SetSelection(at, at);
    QCOMPARE(memo_->FirstLineShown() <= 500000 && memo_->LastLineShown() >= 500000, true);

    Press(memo_, "XY");
    QCOMPARE(store.Line(500000), std::string("liXYne 500000"));
    QCOMPARE(store.Line(499999), std::string("line 499999"));
    QCOMPARE(store.Line(500001), std::string("line 500001"));
    QCOMPARE(store.LineCount(), lines);
    Press(memo_, "{Return}");
    QCOMPARE(store.LineCount(), lines + 1);
    QCOMPARE(store.Line(500000), std::string("liXY"));
    QCOMPARE(store.Line(500001), std::string("ne 500000"));
    // The three Backspaces undo the edit from the back: the break first, which joins the two
    // lines, then the Y, then the X. The line count must return to what it was.
    Press(memo_, "{Backspace}{Backspace}{Backspace}");
    QCOMPARE(store.Line(500000), std::string("line 500000"));
    QCOMPARE(store.LineCount(), lines);
    // The last written line is the one before the last, since the text ends in a break and so has
    // an empty line behind it. Its text shows that the far end is still found correctly after the
    // edits.
    QCOMPARE(store.Line(lines - 2), std::string("line 999999"));
    QCOMPARE(store.Line(lines - 1), std::string());
  }

  // The first line takes the offsets 0 to 14, with its break at 14. "four" begins at 15 and has
  // its break at 19. The last line begins at 20 and has 3 + 3 + 1 + 1 = 8 bytes, which puts the
  // end at 28.
  void movement_data() {
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("expectedAnchor");
    QTest::addColumn<int>("expectedCaret");
    // The text: "one two  three\nfour\n中文 x"; offsets are bytes.
    QTest::newRow("right") << 0 << 0 << "{Right}" << 1 << 1;
    QTest::newRow("right over a break") << 14 << 14 << "{Right}" << 15 << 15;
    QTest::newRow("right over a chinese character") << 20 << 20 << "{Right}" << 23 << 23;
    QTest::newRow("right at the end") << 28 << 28 << "{Right}" << 28 << 28;
    QTest::newRow("left") << 2 << 2 << "{Left}" << 1 << 1;
    QTest::newRow("left over a break") << 15 << 15 << "{Left}" << 14 << 14;
    QTest::newRow("left at the start") << 0 << 0 << "{Left}" << 0 << 0;
    // With a selection, a plain arrow moves the caret to that side of the selection and not one
    // character further. The anchor and caret are given in opposite order in the next row, to show
    // that the side counts and not the direction of selecting.
    QTest::newRow("right ends a selection at its end") << 2 << 5 << "{Right}" << 5 << 5;
    QTest::newRow("left ends a selection at its start") << 5 << 2 << "{Left}" << 2 << 2;
    QTest::newRow("next word") << 0 << 0 << "{Ctrl+Right}" << 4 << 4;
    QTest::newRow("next word over blanks") << 4 << 4 << "{Ctrl+Right}" << 9 << 9;
    QTest::newRow("next word to the line's end") << 9 << 9 << "{Ctrl+Right}" << 14 << 14;
    // A break is a stop of its own for word moves: from 14 the caret goes over the break to 15 and
    // no further, and in the other direction it goes from 15 back to 14.
    QTest::newRow("next word over a break") << 14 << 14 << "{Ctrl+Right}" << 15 << 15;
    QTest::newRow("previous word") << 11 << 11 << "{Ctrl+Left}" << 9 << 9;
    QTest::newRow("previous word over blanks") << 9 << 9 << "{Ctrl+Left}" << 4 << 4;
    QTest::newRow("previous word over a break") << 15 << 15 << "{Ctrl+Left}" << 14 << 14;
    QTest::newRow("select a character") << 0 << 0 << "{Shift+Right}" << 0 << 1;
    QTest::newRow("select a word") << 0 << 0 << "{Ctrl+Shift+Right}" << 0 << 4;
    QTest::newRow("select back a word") << 14 << 14 << "{Ctrl+Shift+Left}" << 14 << 9;
    QTest::newRow("line start") << 17 << 17 << "{Home}" << 15 << 15;
    QTest::newRow("line end") << 16 << 16 << "{End}" << 19 << 19;
    QTest::newRow("select to the line end") << 16 << 16 << "{Shift+End}" << 16 << 19;
    QTest::newRow("down") << 0 << 0 << "{Down}" << 15 << 15;
    // Column 12 does not exist on "four", so the caret stops at the end of that line, at 19, and
    // not on the line after it.
    QTest::newRow("down to a shorter line") << 12 << 12 << "{Down}" << 19 << 19;
    QTest::newRow("up") << 15 << 15 << "{Up}" << 0 << 0;
    QTest::newRow("up on the first row") << 2 << 2 << "{Up}" << 2 << 2;
    QTest::newRow("select down") << 0 << 0 << "{Shift+Down}" << 0 << 15;
    QTest::newRow("text end") << 3 << 3 << "{Ctrl+End}" << 28 << 28;
    QTest::newRow("text start") << 20 << 20 << "{Ctrl+Home}" << 0 << 0;
    QTest::newRow("select to the text end") << 3 << 3 << "{Ctrl+Shift+End}" << 3 << 28;
    QTest::newRow("select all") << 3 << 3 << "{Ctrl+A}" << 0 << 28;
    // The text is shorter than a page, so the page keys stop at the last line and at the first, at
    // the same place across.
    QTest::newRow("page down to the last line") << 0 << 0 << "{PgDown}" << 20 << 20;
    QTest::newRow("page up to the first line") << 20 << 20 << "{PgUp}" << 0 << 0;
  }

  void movement() {
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(int, expectedAnchor);
    QFETCH(int, expectedCaret);
    SetText("one two  three\nfour\n中文 x", 0);
    // The offsets in the table are worked out for a text of exactly 28 bytes. If the sample text
    // is changed, this check fails before the rows give puzzling results.
    QCOMPARE(memo_->Store().Size(), std::uint64_t{28});
    memo_->SetSelection(anchor, caret);
    Press(memo_, keys);
    QCOMPARE(memo_->AnchorOffset(), std::uint64_t(expectedAnchor));
    QCOMPARE(memo_->CaretOffset(), std::uint64_t(expectedCaret));
    QCOMPARE(memo_->toPlainText(), QString("one two  three\nfour\n中文 x"));
  }

  void rowsOfAWrappedLine_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("rowMoved");
    QTest::newRow("down") << "{Down}" << 1;
    QTest::newRow("down twice") << "{Down}{Down}" << 2;
    QTest::newRow("up") << "{Up}" << -1;
    QTest::newRow("select down") << "{Shift+Down}" << 1;
    QTest::newRow("select up twice") << "{Shift+Up}{Shift+Up}" << -2;
  }

  // Up and Down go from row to row of one wrapped line and keep the caret's x.
  void rowsOfAWrappedLine() {
    QFETCH(QString, keys);
    QFETCH(int, rowMoved);
    SetText(Words(150), 0);
    const std::vector<std::uint64_t> starts = RowStarts(memo_, 0);
    // The lowest row reached is 3 + 2 = 5, and the check below also reads the start of the row
    // after it, starts[6], so at least seven rows are needed. Starting on row 3 leaves room to go
    // up twice as well.
    QVERIFY(starts.size() > 6);
    const std::uint64_t from = starts[3] + 5;
    memo_->SetSelection(from, from);
    const QRect before = memo_->CharacterRect(from);
    Press(memo_, keys);
    const std::uint64_t caret = memo_->CaretOffset();
    const std::size_t row = std::size_t(3 + rowMoved);
    QVERIFY2(caret >= starts[row] && caret < starts[row + 1], qPrintable(QString::number(caret)));
    const QRect after = memo_->CharacterRect(caret);
    // The caret can only stand between characters, so its x on the new row may differ from the old
    // one by up to a character's width.
    QVERIFY(std::abs(after.left() - before.left()) <= QFontMetrics(memo_->font()).maxWidth());
    // The rows of a wrapped line lie directly under each other, so the caret moves by whole row
    // heights; a negative `rowMoved` gives a negative distance.
    QCOMPARE(after.top() - before.top(), rowMoved * (after.height()));
    QCOMPARE(memo_->AnchorOffset(), keys.contains("Shift") ? from : caret);
  }

  // Made narrower while it shows the middle of a long line, the memo keeps the text at its top
  // where it was, and between events finds the line's own rows: those a memo made at that width
  // shows.
  void narrowerDeepInALongLine() {
    // The line has 389199 bytes, so its middle is near 194599 and there are a great many rows
    // above the view. That makes it a case where finding all rows from the line's start at once
    // would be slow.
    const std::string line = Words(40000);
    SetText(line, line.size() / 2);
    memo_->ShowOffset(line.size() / 2);
    const QPoint corner(12, 9);
    // The row is remembered by the offset it starts at, taken from a point inside the top row. The
    // first comparison after the resize uses the same point, with no events handled in between.
    const std::uint64_t top = memo_->RowBoundsAt(memo_->OffsetAt(corner)).first;
    // Being deep in the line is what the test is about, and it also keeps `top - 3000` further
    // down from falling below 0, since the offsets are unsigned.
    QVERIFY(top > 100000);
    memo_->resize(memo_->width() - 157, memo_->height());
    QCOMPARE(memo_->RowBoundsAt(memo_->OffsetAt(corner)).first, top);
    // A child of window_ although it is on the stack: it is destroyed at the end of the test,
    // before cleanup deletes the window, so the window does not delete it a second time.
    TMemo fresh(window_, "Memo2", memo_->geometry(), *Application, UINT64_MAX);
    fresh.ReplaceRange(0, 0, line);
    const auto rowsNear = [&](const TMemo* memo) {
      std::vector<std::pair<std::uint64_t, std::uint64_t>> rows;
      // Asks for the row around every 97th byte over a stretch of 6000, 62 answers in all. Rows
      // that begin only a few bytes apart in the two memos give different pairs here.
      for (std::uint64_t offset = top - 3000; offset < top + 3000; offset += 97) {
        rows.push_back(memo->RowBoundsAt(offset));
      }
      return rows;
    };
    // Right after the resize the rows near the view may still differ from those of the fresh memo.
    // QTRY_COMPARE lets events run until they agree, and fails if they never do.
    QTRY_COMPARE(rowsNear(memo_), rowsNear(&fresh));
    QCOMPARE(memo_->RowBoundsAt(memo_->OffsetAt(corner)), fresh.RowBoundsAt(top));
  }

  // A long line pasted shows its end at once, its last row at the bottom, reading little of it,
  // and between events finds the line's own rows: those a memo given the text whole shows.
  void aLongPasteShowsItsEndAtOnce() {
    // A line of 589199 bytes, pasted through the clipboard as a user would do it. Everything up to
    // the next use of QTRY_COMPARE is asked without returning to the event loop, so it shows what
    // the paste itself has done.
    const std::string line = Words(60000);
    QGuiApplication::clipboard()->setText(QString::fromStdString(line));
    Press(memo_, "{Ctrl+V}");
    QCOMPARE(memo_->CaretOffset(), line.size());
    const QRect caret = memo_->CharacterRect(line.size());
    QVERIFY(!caret.isEmpty() && memo_->rect().contains(caret));
    // The row that holds the end must end there too: the last row is complete, even though the
    // rows before it may not be the final ones yet.
    QCOMPARE(memo_->RowBoundsAt(line.size()).second, line.size());
    // The line's own rows: those of a memo that showed its start and was never far from there.
    TMemo fresh(window_, "Memo2", memo_->geometry(), *Application, UINT64_MAX);
    fresh.ReplaceRange(0, 0, line);
    fresh.ShowOffset(0);
    const auto rowsNear = [&](const TMemo* memo, std::uint64_t from) {
      std::vector<std::pair<std::uint64_t, std::uint64_t>> rows;
      for (std::uint64_t offset = from; offset < from + 6000; offset += 97) {
        rows.push_back(memo->RowBoundsAt(offset));
      }
      return rows;
    };
    // Around where the rows shown at once were found from, a little before the end.
    const std::uint64_t anchor = line.size() - 8192;
    // The stretch compared reaches 3000 bytes to either side of the anchor, so it covers the place
    // where rows found from near the end have to meet those found from the line's start.
    QTRY_COMPARE(rowsNear(memo_, anchor - 3000), rowsNear(&fresh, anchor - 3000));
    // Back at the start and at the end again, as fresh.
    Press(memo_, "{Ctrl+Home}");
    // Compared without waiting: at the start of the line the rows are counted from its first byte,
    // so they must be right at once. After the jump back to the end the comparison is allowed to
    // wait again.
    QCOMPARE(rowsNear(memo_, 0), rowsNear(&fresh, 0));
    Press(memo_, "{Ctrl+End}");
    QVERIFY(memo_->rect().contains(memo_->CharacterRect(line.size())));
    QTRY_COMPARE(rowsNear(memo_, anchor - 3000), rowsNear(&fresh, anchor - 3000));
  }

  void homeAndEndOfARow_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("toEnd");
    QTest::newRow("home") << "{Home}" << false;
    QTest::newRow("end") << "{End}" << true;
    QTest::newRow("select to the start") << "{Shift+Home}" << false;
    QTest::newRow("select to the end") << "{Shift+End}" << true;
  }

  // Home and End go to the ends of the row, not of the line; End stops before the blank the row
  // was broken at, so that the caret stays on its row.
  void homeAndEndOfARow() {
    QFETCH(QString, keys);
    QFETCH(bool, toEnd);
    SetText(Words(100), 0);
    const std::vector<std::uint64_t> starts = RowStarts(memo_, 0);
    const std::uint64_t from = starts[2] + 3;
    memo_->SetSelection(from, from);
    Press(memo_, keys);
    // starts[3] - 1 is the offset just before the blank that ends row 2. The offset after the
    // blank is starts[3], and a caret there would be drawn at the beginning of the next row.
    const std::uint64_t expected = toEnd ? starts[3] - 1 : starts[2];
    QCOMPARE(memo_->CaretOffset(), expected);
    QCOMPARE(memo_->CharacterRect(memo_->CaretOffset()).top(), memo_->CharacterRect(from).top());
    QCOMPARE(memo_->AnchorOffset(), keys.contains("Shift") ? from : expected);
    // Rows begin at word starts: the text wraps at word boundaries.
    for (std::size_t row = 1; row < starts.size(); ++row) {
      // Five bytes around the start of a row: the blank that ends the row before and the first
      // four letters of the row's first word. A row broken inside a word would show digits or
      // other letters here.
      QCOMPARE(memo_->Store().Text(starts[row] - 1, starts[row] + 4), std::string(" word"));
    }
  }

  void pagesMoveTheViewAndTheCaret() {
    memo_->BeginAppends();
    for (int line = 0; line < 300; ++line) memo_->AppendLine("line " + std::to_string(line));
    memo_->EndAppends();
    // The append has left the caret and the view at the end, so both are brought back to the start
    // before the page keys are tried.
    memo_->SetSelection(0, 0);
    memo_->ShowOffset(0);
    QCOMPARE(memo_->FirstLineShown(), std::uint64_t{0});
    // A page is the rows shown whole, inside the border and the margin.
    const std::uint64_t page =
        std::uint64_t((memo_->height() - 10) / memo_->CharacterRect(0).height());
    Press(memo_, "{PgDown}");
    // The caret keeps its height on screen, where the margin above the first row has gone.
    const std::uint64_t line = memo_->Store().LineOf(memo_->CaretOffset());
    // The page key moves the view by `page` rows. The caret lands one line further than that, on
    // `page + 1`, because it stays at its height while the text moves up by the margin as well.
    QCOMPARE(line, page + 1);
    QVERIFY(!memo_->CharacterRect(memo_->CaretOffset()).isEmpty());
    QCOMPARE(memo_->FirstLineShown(), page);
    // The way back must end exactly at the start: neither the caret nor the view may keep the
    // extra line that the vanished margin gave on the way down.
    Press(memo_, "{PgUp}");
    QCOMPARE(memo_->CaretOffset(), std::uint64_t{0});
    QCOMPARE(memo_->FirstLineShown(), std::uint64_t{0});
  }

  void textEndAndStartAtALargeText() {
    memo_->BeginAppends();
    for (int line = 0; line < 200000; ++line) memo_->AppendLine("line " + std::to_string(line));
    memo_->EndAppends();
    Press(memo_, "{Ctrl+Home}");
    QCOMPARE(memo_->FirstLineShown(), std::uint64_t{0});
    Press(memo_, "{Ctrl+End}");
    QCOMPARE(memo_->CaretOffset(), memo_->Store().Size());
    // 200000 lines, each with its break, put the empty last line at number 200000.
    QCOMPARE(memo_->LastLineShown(), std::uint64_t{200000});
  }

  // A gesture is its kind followed by byte offsets. The first line and its break take 17 bytes, so
  // the second line runs from 17 to 30: "beta" is 6 to 10 and "epsilon" is 23 to 30. A triple
  // click takes the break as well where there is one, so it selects 0 to 17 on the first line but
  // stops at 30 on the last.
  void mouse_data() {
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<int>("expectedAnchor");
    QTest::addColumn<int>("expectedCaret");
    // The text: "alpha beta gamma\ndelta epsilon".
    QTest::newRow("click") << "click 8" << 8 << 8;
    QTest::newRow("click on the second line") << "click 20" << 20 << 20;
    QTest::newRow("drag forward") << "drag 2 20" << 2 << 20;
    QTest::newRow("drag backward") << "drag 20 2" << 20 << 2;
    QTest::newRow("double click selects a word") << "double 8" << 6 << 10;
    QTest::newRow("double click on the second line") << "double 26" << 23 << 30;
    QTest::newRow("shift click extends") << "shift 3 12" << 3 << 12;
    QTest::newRow("triple click selects the line and its break") << "triple 8" << 0 << 17;
    QTest::newRow("triple click on the last line") << "triple 26" << 17 << 30;
  }

  void mouse() {
    QFETCH(QString, gesture);
    QFETCH(int, expectedAnchor);
    QFETCH(int, expectedCaret);
    SetText("alpha beta gamma\ndelta epsilon", 0);
    const QStringList words = gesture.split(' ');
    // The position is asked for when the gesture needs it, so a second point is found in the
    // layout as it stands after the first press or click.
    const auto at = [&](int word) {
      return Centre(memo_->CharacterRect(words[word].toULongLong()));
    };
    if (words[0] == "click") {
      QTest::mouseClick(memo_, Qt::LeftButton, {}, at(1));
    } else if (words[0] == "drag") {
      QTest::mousePress(memo_, Qt::LeftButton, {}, at(1));
      QTest::mouseMove(memo_, at(2));
      QTest::mouseRelease(memo_, Qt::LeftButton, {}, at(2));
    } else if (words[0] == "double") {
      QTest::mouseDClick(memo_, Qt::LeftButton, {}, at(1));
    } else if (words[0] == "triple") {
      // Qt has no event for a triple click: the memo sees a double click and then one more press
      // at the same place. The second call has to follow at once, within the time that counts as
      // the same series of clicks.
      QTest::mouseDClick(memo_, Qt::LeftButton, {}, at(1));
      QTest::mouseClick(memo_, Qt::LeftButton, {}, at(1));
    } else {
      QTest::mouseClick(memo_, Qt::LeftButton, {}, at(1));
      QTest::mouseClick(memo_, Qt::LeftButton, Qt::ShiftModifier, at(2));
    }
    QCOMPARE(memo_->AnchorOffset(), std::uint64_t(expectedAnchor));
    QCOMPARE(memo_->CaretOffset(), std::uint64_t(expectedCaret));
    QVERIFY(memo_->hasFocus());
  }

  void draggingBelowTheBoxScrolls() {
    memo_->BeginAppends();
    for (int line = 0; line < 200; ++line) memo_->AppendLine("line " + std::to_string(line));
    memo_->EndAppends();
    memo_->SetSelection(0, 0);
    memo_->ShowOffset(0);
    const std::uint64_t lastShown = memo_->LastLineShown();
    QTest::mousePress(memo_, Qt::LeftButton, {}, Centre(memo_->CharacterRect(2)));
    // The pointer stays 20 pixels below the box and does not move again. The scrolling that
    // follows therefore cannot come from further mouse events, and the test waits for the view to
    // move by at least five lines.
    QTest::mouseMove(memo_, QPoint(40, memo_->height() + 20));
    QTRY_VERIFY_WITH_TIMEOUT(memo_->FirstLineShown() >= 5, 5000);
    QTest::mouseRelease(memo_, Qt::LeftButton, {}, QPoint(40, memo_->height() + 20));
    QCOMPARE(memo_->AnchorOffset(), std::uint64_t{2});
    // The caret has followed the scrolling past the last line shown at the start, while the anchor
    // has stayed where the button went down.
    QVERIFY(memo_->Store().LineOf(memo_->CaretOffset()) > lastShown);
    const std::uint64_t first = memo_->FirstLineShown();
    // Letting go must end the scrolling. After 200 ms with events running, the first line shown
    // has to be the same as just after the release.
    QTest::qWait(200);
    QCOMPARE(memo_->FirstLineShown(), first);
  }

  // Text dragged over the list shows a caret where it would be dropped, as the toolkit's edit
  // boxes do, even without the focus; it goes when the drag leaves or drops.
  void dropCaretShowsWhileTextIsDraggedOver() {
    SetText("alpha beta\ngamma", 0);
    // Without the focus no caret of the list's own is drawn, so a dark pixel found at the drop
    // place can only be the drop caret. The check before the drag starts confirms that the place
    // is blank.
    memo_->clearFocus();
    QTRY_VERIFY(!memo_->hasFocus());
    const QRect end = memo_->CharacterRect(10);  // after "beta", where nothing else is drawn
    const QPoint dropAt(end.left() + 1, end.center().y());
    // The caret's column, within the pixel it rounds to.
    const auto caretShownAtDrop = [&] {
      const QImage picture = memo_->grab().toImage();
      for (int x = end.left() - 1; x <= end.left() + 1; ++x) {
        if (picture.pixel(x, end.center().y()) == SystemColor(TColor::clWindowText).rgb()) {
          return true;
        }
      }
      return false;
    };
    QVERIFY(!caretShownAtDrop());
    QMimeData data;
    data.setText("dropped");
    // The events are made by hand with plain text and the copy action, as from another program.
    // The drop therefore only inserts, and no text of the list is taken out.
    QDragEnterEvent enter(dropAt, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(memo_, &enter);
    QDragMoveEvent move(dropAt, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(memo_, &move);
    QVERIFY(move.isAccepted());
    QVERIFY(caretShownAtDrop());
    QDragLeaveEvent leave;
    QApplication::sendEvent(memo_, &leave);
    QVERIFY(!caretShownAtDrop());
    // The leave ended the first drag, so the second one needs its own enter before the move that
    // shows the caret again.
    QApplication::sendEvent(memo_, &enter);
    QApplication::sendEvent(memo_, &move);
    QVERIFY(caretShownAtDrop());
    QDropEvent drop(dropAt, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(memo_, &drop);
    // Offset 10 is the end of the first line, so the text goes in before the break and the second
    // line is left alone.
    QCOMPARE(memo_->toPlainText(), QString("alpha betadropped\ngamma"));
    QVERIFY(!caretShownAtDrop());
  }

  void wheel_data() {
    QTest::addColumn<int>("startLine");
    QTest::addColumn<int>("notches");
    QTest::addColumn<int>("expectedFirstLine");
    QTest::addColumn<bool>("taken");
    // The number of rows for one notch is a setting of the desktop, so the expected lines are
    // worked out from it and not written as fixed numbers.
    const int rows = QApplication::wheelScrollLines();
    QTest::newRow("down a notch") << 0 << -1 << rows << true;
    QTest::newRow("down three notches") << 0 << -3 << 3 * rows << true;
    QTest::newRow("up a notch") << 30 << 1 << 30 - rows << true;
    QTest::newRow("up at the start") << 0 << 1 << 0 << false;
    QTest::newRow("down at the end") << -1 << -1 << -1 << false;
  }

  void wheel() {
    QFETCH(int, startLine);
    QFETCH(int, notches);
    QFETCH(int, expectedFirstLine);
    QFETCH(bool, taken);
    memo_->BeginAppends();
    for (int line = 0; line < 100; ++line) memo_->AppendLine("line " + std::to_string(line));
    memo_->EndAppends();
    memo_->ShowOffset(memo_->Store().Size());
    // -1: the view at the end, where it stays.
    if (startLine < 0) startLine = expectedFirstLine = int(memo_->FirstLineShown());
    // The view comes from the end of the text and moves up just far enough to show the line, which
    // makes it the first one shown. Coming from above, the same call would leave it further down;
    // the check that follows makes sure of the starting point.
    memo_->ShowOffset(memo_->Store().LineStart(std::uint64_t(startLine)));
    QCOMPARE(memo_->FirstLineShown(), std::uint64_t(startLine));
    const QPoint centre = memo_->rect().center();
    // Qt counts 120 units for one notch, so -1 becomes -120, which turns the wheel towards the
    // user and moves the view down.
    QWheelEvent event(centre, memo_->mapToGlobal(centre), QPoint(), QPoint(0, notches * 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(memo_, &event);
    QCOMPARE(memo_->FirstLineShown(), std::uint64_t(expectedFirstLine));
    // At either end of the text the event is left unaccepted, so that a widget around the list
    // could scroll with it.
    QCOMPARE(event.isAccepted(), taken);
  }

  void undoAndRedo_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expected");
    QTest::newRow("typing is one step") << "abc"
                                        << "{Ctrl+Z}"
                                        << "";
    QTest::newRow("redo") << "abc"
                          << "{Ctrl+Z}{Ctrl+Shift+Z}"
                          << "abc";
    QTest::newRow("a deletion") << "abc"
                                << "{Backspace}{Ctrl+Z}"
                                << "abc";
    QTest::newRow("a deletion and the typing") << "abc"
                                               << "{Backspace}{Ctrl+Z}{Ctrl+Z}"
                                               << "";
    // Left puts the caret before the d, and the two Backspaces take c and b. They follow each
    // other without a break in place, so one undo brings both back.
    QTest::newRow("backspaces are one step") << "abcd"
                                             << "{Left}{Backspace}{Backspace}{Ctrl+Z}"
                                             << "abcd";
    QTest::newRow("deletes are one step") << "abcd"
                                          << "{Home}{Delete}{Delete}{Ctrl+Z}"
                                          << "abcd";
    // Both words have gone when undo is pressed, and it brings back only the one deleted last,
    // "one ". Deleting by words is not joined into one step as deleting by characters is.
    QTest::newRow("word deletions are steps of their own")
        << "one two"
        << "{Ctrl+Backspace}{Ctrl+Backspace}{Ctrl+Z}"
        << "one ";
    QTest::newRow("a caret move ends a step") << "ab"
                                              << "{Left}x{Ctrl+Z}"
                                              << "ab";
    // The first character replaces the selection and the second follows on, and both belong to one
    // step: a single undo gives back the selected "abc", not "x".
    QTest::newRow("typing on after typing over a selection") << "abc"
                                                             << "{Shift+Home}xy{Ctrl+Z}"
                                                             << "abc";
    // The paste makes "abcabc" and the d is typed straight after it, so the two are undone
    // together. The first "abc" is a step of its own and stays.
    QTest::newRow("typing on after a paste") << "abc"
                                             << "{Shift+Home}{Ctrl+C}{End}{Ctrl+V}d{Ctrl+Z}"
                                             << "abc";
    // Typing c after the undo starts a new course of the history. The undone "ab" is dropped, so
    // the redo has nothing to do and must not put it back.
    QTest::newRow("redo is gone after an edit") << "ab"
                                                << "{Ctrl+Z}c{Ctrl+Shift+Z}"
                                                << "c";
  }

  // The keys go on where `typed` ended, with no caret move in between, so what they type or delete
  // follows directly on the first step.
  void undoAndRedo() {
    QFETCH(QString, typed);
    QFETCH(QString, keys);
    QFETCH(QString, expected);
    Press(memo_, typed);
    Press(memo_, keys);
    QCOMPARE(memo_->toPlainText(), expected);
  }

  // A whole series output is one step: undone at once, and redone.
  void undoOfAnAppend() {
    Press(memo_, "typed");
    memo_->BeginAppends();
    for (int line = 0; line < 100000; ++line) memo_->AppendLine("line " + std::to_string(line));
    memo_->EndAppends();
    // The full text is kept so that the redo can be compared byte for byte, over 100000 lines.
    const std::string full = Text(memo_);
    QVERIFY(memo_->CanUndo());
    Press(memo_, "{Ctrl+Z}");
    QCOMPARE(memo_->toPlainText(), QString("typed"));
    QCOMPARE(memo_->CaretOffset(), std::uint64_t{5});
    Press(memo_, "{Ctrl+Shift+Z}");
    QCOMPARE(Text(memo_), full);
    // The append and the typing before it are separate steps: the first undo takes the lines away
    // again and the second takes "typed".
    Press(memo_, "{Ctrl+Z}{Ctrl+Z}");
    QCOMPARE(memo_->toPlainText(), QString());
  }

  void clipboard_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("expectedClipboard");
    // The text: "one two\nthree", caret at 4.
    QTest::newRow("copy a word") << "{Ctrl+Shift+Right}{Ctrl+C}"
                                 << "one two\nthree"
                                 << "two";
    QTest::newRow("copy across lines") << "{Ctrl+Shift+End}{Ctrl+C}"
                                       << "one two\nthree"
                                       << "two\nthree";
    QTest::newRow("cut") << "{Ctrl+Shift+Right}{Ctrl+X}"
                         << "one \nthree"
                         << "two";
    QTest::newRow("select all and copy") << "{Ctrl+A}{Ctrl+C}"
                                         << "one two\nthree"
                                         << "one two\nthree";
    QTest::newRow("copy and paste at the end") << "{Ctrl+Shift+Right}{Ctrl+C}{Ctrl+End}{Ctrl+V}"
                                               << "one two\nthreetwo"
                                               << "two";
    // Ctrl+C with nothing selected must not empty the clipboard; "before" is still there, as put
    // in by the test.
    QTest::newRow("copy without a selection keeps the clipboard") << "{Ctrl+C}"
                                                                  << "one two\nthree"
                                                                  << "before";
  }

  void clipboard() {
    QFETCH(QString, keys);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedClipboard);
    // A known text is on the clipboard before the keys run, so the expected clipboard column can
    // tell a copy that was made from one that was not.
    QGuiApplication::clipboard()->setText("before");
    SetText("one two\nthree", 4);
    Press(memo_, keys);
    QCOMPARE(memo_->toPlainText(), expectedText);
    QCOMPARE(QGuiApplication::clipboard()->text(), expectedClipboard);
  }

  // What was copied stays what the clipboard gives, whatever is edited afterwards.
  void theClipboardHoldsWhatWasCopied() {
    SetText("one two", 0);
    // The list is emptied and typed into after the copy. The clipboard's data must keep its own
    // hold on the text of that moment and not read the list again when it is asked.
    Press(memo_, "{Ctrl+A}{Ctrl+C}{Delete}xyz");
    QCOMPARE(memo_->toPlainText(), QString("xyz"));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QVERIFY(data->hasText());
    QCOMPARE(data->text(), QString("one two"));
  }

  // The clipboard may be read after the list is gone, as when the program ends.
  void theClipboardOutlivesTheList() {
    memo_->BeginAppends();
    for (int line = 0; line < 1000; ++line) memo_->AppendLine("line " + std::to_string(line));
    memo_->EndAppends();
    // The expected text has to be taken now, since memo_ goes with the window two statements
    // later.
    const QString copied = memo_->toPlainText();
    Press(memo_, "{Ctrl+A}{Ctrl+C}");
    delete window_;
    window_ = nullptr;
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    // window_ was cleared after the delete above, so this makes a new window without deleting the
    // old one again, and the members point at live widgets when the test ends.
    MakeMemo();
  }

  void pasteTakesLineBreaksAsTheListHoldsThem_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unix") << "a\nb"
                          << "a\nb";
    QTest::newRow("windows") << "a\r\nb\r\n"
                             << "a\nb\n";
    QTest::newRow("old mac") << "a\rb"
                             << "a\nb";
    // A "\r\n" pair is one break, and so is a "\r" or "\n" standing alone. After the a come "\r"
    // and "\r\n", two breaks; after the b come "\n" and "\r", which are not a pair in that order
    // and are two breaks as well.
    QTest::newRow("mixed") << "a\r\r\nb\n\rc"
                           << "a\n\nb\n\nc";
    QTest::newRow("chinese") << "中文"
                             << "中文";
    QTest::newRow("breaks first and last") << "\r\nab\r"
                                           << "\nab\n";
    QTest::newRow("text between breaks of each kind") << "alpha\r\r\rbeta\r\n\ngamma\r\n\r\ndelta"
                                                      << "alpha\n\n\nbeta\n\ngamma\n\ndelta";
  }

  void pasteTakesLineBreaksAsTheListHoldsThem() {
    QFETCH(QString, clipboard);
    QFETCH(QString, expected);
    QGuiApplication::clipboard()->setText(clipboard);
    Press(memo_, "{Ctrl+V}");
    QCOMPARE(memo_->toPlainText(), expected);
    QCOMPARE(memo_->CaretOffset(), memo_->Store().Size());
  }

  // The stored bytes are the toolkit's own UTF-8 of the pasted text, whatever it holds and
  // wherever it falls against the eight units the conversion reads at a time.
  void pasteStoresTheToolkitsUtf8_data() {
    QTest::addColumn<QString>("clipboard");
    const QString ascii = "abcdefgh ijklmnop qrstuvwx";
    // The lengths lie just below, at and just above one and two groups of eight units, so that the
    // part after the last full group has every kind of size, including none.
    for (int length : {1, 7, 8, 9, 15, 16, 17, 26}) {
      QTest::addRow("ascii %d", length) << ascii.left(length);
    }
    // One or more characters for each length in UTF-8, two to four bytes, among them the last that
    // takes two bytes, the first that takes three and the last that is still a single UTF-16 unit.
    const QString wide[] = {QString::fromUtf8("\u00e9"),     QString::fromUtf8("\u4e2d"),
                            QString::fromUtf8("\U0001F600"), QString::fromUtf8("\u07ff"),
                            QString::fromUtf8("\u0800"),     QString::fromUtf8("\uffff")};
    for (const QString& character : wide) {
      // At 7 the character is the last unit of the first group, and one that needs two units has
      // its halves in different groups. At 8 it opens the second group, and 15 repeats the case of
      // 7 one group later.
      for (int at : {0, 7, 8, 15}) {
        QTest::addRow("U+%04X at %d", character.toUcs4().front(), at)
            << ascii.left(at) + character + ascii.left(9);
      }
    }
    // Runs of CJK text, made several characters at a time, ending wherever a block may.
    const QString cjk =
        QString::fromUtf8("中文資料系列數值運算子長度讀取格子輸入新的內容請直接在要作修改的");
    const QString after[] = {"ab",
                             QString::fromUtf8("\u00e9"),
                             QString::fromUtf8("\U0001F600"),
                             QString(QChar(0xD83D)),
                             QString(QChar(0xDE00)),
                             QString()};
    for (int length : {1, 7, 8, 9, 16, 17, 31}) {
      for (const QString& end : after) {
        QTest::addRow("CJK run of %d before %s", length, qPrintable(end.toUtf8().toHex()))
            << "a" + cjk.left(length) + end + cjk.left(9);
      }
    }
    // Characters directly below and above the surrogate range are next to each other here, so a
    // range test that is off by one would take one of them for half a pair.
    QTest::newRow("CJK run up to U+FFFF")
        << QString::fromUtf8("\u0800\ud7ff\ue000\uffff\u0800\ud7ff\ue000\uffff\u4e2d");
    // Halves without their partner, or with the two in the wrong order, are not valid text. What
    // they become is left to the toolkit: the expected bytes come from its own conversion.
    QTest::newRow("high surrogate alone") << QString("abcdefgh") + QChar(0xD83D) + "ij";
    QTest::newRow("low surrogate alone") << QString("abc") + QChar(0xDE00) + "defghijk";
    QTest::newRow("high surrogate last") << QString("abcdefghi") + QChar(0xD83D);
    QTest::newRow("reversed pair") << QString("ab") + QChar(0xDE00) + QChar(0xD83D) + "c";
    // Longer than the conversion counts in one go.
    QString longer;
    while (longer.size() < 200000) longer += QString::fromUtf8("ab\u00e9\u4e2d\U0001F600 cdefgh");
    // The repeated piece is 13 units long, so its wide characters fall on a different place of the
    // eight in each repeat and over eight repeats have been on all of them.
    QTest::newRow("long, of every width") << longer;
    QTest::newRow("long, a surrogate alone at its end") << longer + QChar(0xD83D);
    QTest::newRow("line breaks among them")
        << QString::fromUtf8("abcdefg\r\n\u4e2dabcdefgh\r\U0001F600ab\r\n");
  }

  void pasteStoresTheToolkitsUtf8() {
    QFETCH(QString, clipboard);
    QGuiApplication::clipboard()->setText(clipboard);
    Press(memo_, "{Ctrl+V}");
    QString mended = clipboard;
    // The pairs have to be replaced before the single "\r". The other way round, the "\r" of a
    // pair would become a break beside its "\n", and the expected text would have two.
    mended.replace("\r\n", "\n").replace('\r', '\n');
    const QByteArray expected = mended.toUtf8();
    QCOMPARE(QByteArray::fromStdString(memo_->Store().Text(0, memo_->Store().Size())), expected);
  }

  // Stored bytes are read back as the toolkit reads them, whatever they hold and wherever it
  // falls against the sixteen bytes the reading takes at a time; bytes that are not plain UTF-8
  // (foreign text taken as it came) too.
  void storedBytesReadAsTheToolkitReadsThem_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray ascii = "abcdefgh ijklmnop qrstuvwx yz012345";
    for (int length : {0, 1, 15, 16, 17, 32, 35}) {
      QTest::addRow("ascii %d", length) << ascii.left(length);
    }
    const QByteArray wide[] = {"\xc3\xa9",     "\xe4\xb8\xad", "\xf0\x9f\x98\x80", "\xdf\xbf",
                               "\xe0\xa0\x80", "\xef\xbf\xbf", "\xf4\x8f\xbf\xbf"};
    for (const QByteArray& character : wide) {
      // A sequence of three bytes set at 13 ends with the sixteenth byte, while at 14 and 15 it
      // reaches over into the next block. At 16 it begins that block, and 31 is the last byte of
      // the second one.
      for (int at : {0, 13, 14, 15, 16, 31}) {
        QTest::addRow("%s at %d", character.toHex().constData(), at)
            << ascii.left(at) + character + ascii.left(17);
      }
      QTest::addRow("%s alone", character.toHex().constData()) << character;
      QTest::addRow("%s last", character.toHex().constData()) << ascii.left(20) + character;
    }
    const QByteArray faulty[] = {
        "\x80",              // a continuation alone
        "\xe4\xb8",          // a sequence cut short
        "\xc0\xaf",          // overlong
        "\xe0\x80\xaf",      // overlong in three
        "\xed\xa0\x80",      // a surrogate
        "\xf4\x90\x80\x80",  // beyond U+10FFFF
        "\xf5\x80\x80\x80",  // no lead at all
        "\xff",
        "\xe4\xb8\xe4\xb8\xad",  // a lead where a continuation belongs
    };
    for (const QByteArray& sequence : faulty) {
      QTest::addRow("faulty %s first", sequence.toHex().constData()) << sequence + ascii;
      // The fault begins the second block and a valid character follows at once, so the reading
      // has to find its way back to the right byte after it.
      QTest::addRow("faulty %s at 16", sequence.toHex().constData())
          << ascii.left(16) + sequence + "\xe4\xb8\xad";
      QTest::addRow("faulty %s last", sequence.toHex().constData()) << ascii.left(20) + sequence;
    }
    // Runs of CJK text, read several characters at a time, with a fault at each place of a block.
    const QByteArray cjk = QString::fromUtf8("中文資料系列數值運算子長度讀取格子輸入").toUtf8();
    for (int length : {1, 4, 5, 6, 11, 17}) {
      // Each character takes three bytes and the "a" before them one, so five characters fill
      // exactly 16 bytes and six reach into the next block.
      QTest::addRow("CJK run of %d", length) << "a" + cjk.left(3 * length) + "b";
      for (const QByteArray& sequence : faulty) {
        // Without the leading "a" the fault comes at 3 * `length`: at 15 for five characters, the
        // last byte of a block, and at 18 for six. The run after it shows that the reading goes on
        // correctly.
        QTest::addRow("CJK run of %d before faulty %s", length, sequence.toHex().constData())
            << cjk.left(3 * length) + sequence + cjk;
      }
    }
    QTest::newRow("CJK run up to U+FFFF")
        << QByteArray("\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf").repeated(3);
    // The toolkit drops this mark at the very beginning of a text but keeps it as a character
    // further in, so the two rows expect different things of the same three bytes.
    QTest::newRow("byte order mark first") << "\xef\xbb\xbf" + ascii;
    QTest::newRow("byte order mark inside") << ascii.left(5) + "\xef\xbb\xbf" + ascii;
    QByteArray longer;
    while (longer.size() < 100000)
      longer += "ab\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80 cdefghijklmnopq";
    // The repeated piece is 27 bytes long, an odd number, so its characters move through all the
    // places of a sixteen-byte block.
    QTest::newRow("long, of every width") << longer;
    QTest::newRow("long, a faulty byte at its end") << longer + "\xff";
  }

  void storedBytesReadAsTheToolkitReadsThem() {
    QFETCH(QByteArray, bytes);
    const QString read = output_list::FromUtf8(bytes.toStdString());
    const QString expected = QString::fromUtf8(bytes);
    QCOMPARE(read, expected);
    // No more room than the toolkit's reading takes, and none beyond the text when it is plain
    // UTF-8: a long line of CJK text read whole takes a third of the toolkit's.
    QVERIFY(read.capacity() <= expected.capacity());
    // Only for valid bytes without a mark at the beginning is the room expected to fit the text
    // exactly. With faults or a dropped mark the size is not known as simply, and the limit
    // checked above has to do.
    if (bytes.isValidUtf8() && !bytes.startsWith("\xef\xbb\xbf")) {
      QCOMPARE(read.capacity(), read.size());
    }
  }

  void pastingOurOwnCopyInsertsItsSlice_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Ctrl+V") << "keys";
    QTest::newRow("the context menu") << "menu";
  }

  // A copy of the list's own text goes back in as the slice it holds: a run pasted again and
  // again takes no stored bytes, where its bytes would soon be beyond the capacity.
  void pastingOurOwnCopyInsertsItsSlice() {
    QFETCH(QString, how);
    MakeMemo(3000);
    const auto run = std::make_shared<const engine::SeriesRun>(
        std::vector<engine::Text>{"ITEM", "-A"}, engine::SeriesOperator::Add, 8, 3, 80);
    memo_->AppendRun(run);
    const std::string copied = Text(memo_);
    // The 80 lines come to 768 bytes: 7 for each line's letters and break, and 208 digits. Three
    // copies are 2304 bytes and fit 3000, four are 3072 and do not. The original and four pastes
    // could therefore not all be stored as bytes.
    QVERIFY(copied.size() * 4 > 3000 && copied.size() * 3 < 3000);
    Press(memo_, "{Ctrl+A}{Ctrl+C}{Ctrl+End}");
    const std::uint64_t storedBefore = memo_->Store().StoredBytes();
    constexpr int kPastes = 4;
    for (int paste = 0; paste < kPastes; ++paste) {
      if (how == "keys") {
        Press(memo_, "{Ctrl+V}");
      } else {
        // The menu is made afresh for each paste and belongs to the test, so the unique_ptr
        // deletes it. The action is found by its object name, which does not depend on the
        // language.
        std::unique_ptr<QMenu> menu(memo_->CreateStandardContextMenu());
        QAction* action = menu->findChild<QAction*>("edit-paste");
        QVERIFY(action && action->isEnabled());
        action->trigger();
      }
    }
    QVERIFY(boxes_->empty());
    std::string expected;
    for (int times = 0; times <= kPastes; ++times) expected += copied;
    // Read a stretch at a time: made at once, the text would be beyond the capacity.
    std::string text;
    // Returning true asks for the next stretch. The pieces are put together in the test's own
    // string, outside the list's capacity.
    memo_->Store().Read(0, memo_->Store().Size(), [&](std::string_view stretch) {
      text += stretch;
      return true;
    });
    QCOMPARE(text, expected);
    QCOMPARE(memo_->CaretOffset(), memo_->Store().Size());
    // Four pastes have added 4 * 768 bytes of text but not one stored byte, which shows that the
    // pieces refer to the run and are not copies of its text.
    QCOMPARE(memo_->Store().StoredBytes(), storedBefore);
    // Each paste is an undo step of its own: of five copies of the text, one undo leaves four,
    // which is also the number of pastes.
    Press(memo_, "{Ctrl+Z}");
    QCOMPARE(memo_->Store().Size(), copied.size() * kPastes);
  }

  // An append beyond the capacity gives back the oldest undo steps only when the room they keep
  // lets it fit; otherwise it fails with the history as it was, the steps that keep nothing (the
  // paste that filled the list) included.
  void aFailingAppendKeepsTheHistory_data() {
    QTest::addColumn<int>("deleted");  // bytes put in and deleted again: the history keeps them
    QTest::addColumn<int>("filled");   // bytes put in after that
    QTest::addColumn<int>("line");     // the appended line's length; 0 for a run after a break
    QTest::addColumn<bool>("fits");
    QTest::addColumn<int>("stepsLeft");
    // The 100 bytes fill the list and its open last line needs a break before the run. The one
    // step there is keeps no deleted bytes, so dropping it would gain nothing, and it has to stay.
    QTest::newRow("a paste that filled the list") << 0 << 100 << 0 << false << 1;
    // 30 deleted bytes and 70 in the text make 100. Giving up the two oldest steps, the insertion
    // and the deletion of the 30, leaves 70 + 1 for the break. The filling and the append are the
    // two steps left.
    QTest::newRow("a deletion keeps room for the break") << 30 << 70 << 0 << true << 2;
    // Even without the 30 bytes, 70 + 1 + 40 = 111 is more than 100. The append fails, and none of
    // the three steps may have been given up in trying.
    QTest::newRow("a deletion keeps too little room for the line") << 30 << 70 << 40 << false << 3;
  }

  void aFailingAppendKeepsTheHistory() {
    QFETCH(int, deleted);
    QFETCH(int, filled);
    QFETCH(int, line);
    QFETCH(bool, fits);
    QFETCH(int, stepsLeft);
    MakeMemo(100);
    if (deleted > 0) {
      // Taken out without selecting it, which would offer it to other programs and so keep it.
      SetText(std::string(std::size_t(deleted), 'a'), 0);
      memo_->ReplaceRange(0, std::uint64_t(deleted), "");
    }
    SetText(std::string(std::size_t(filled), 'x'), std::uint64_t(filled));
    // Shows that the deleted bytes still count: the text holds only `filled` bytes, and the rest
    // of the 100 is what the history keeps.
    QCOMPARE(memo_->Store().StoredBytes(), std::uint64_t(100));
    const auto run = std::make_shared<const engine::SeriesRun>(
        std::vector<engine::Text>{"ITEM", "-A"}, engine::SeriesOperator::Add, 8, 3, 1000);
    const auto append = [&] {
      if (line > 0) {
        memo_->AppendLine(std::string(std::size_t(line), 'y'));
      } else {
        memo_->AppendRun(run);
      }
    };
    const std::string before = Text(memo_);
    if (fits) {
      append();
      // The text is an open line of x, so what is appended gets its break in front and the last
      // line stays open. One line makes 2 and the run of 1000 makes 1001, with no empty line at
      // the end.
      QCOMPARE(memo_->Store().LineCount(), std::uint64_t(line > 0 ? 2 : 1001));
    } else {
      // The memo is called directly and not through a guard, so the exception reaches the test
      // instead of becoming an error box.
      QVERIFY_THROWS_EXCEPTION(engine::EOutOfMemory, append());
      QCOMPARE(Text(memo_), before);
    }
    QVERIFY(memo_->Store().StoredBytes() <= 100);
    int steps = 0;
    // The history is counted by undoing until nothing is left. The limit of 10 ends the loop if
    // undo were to stay possible for ever.
    for (; memo_->CanUndo() && steps < 10; ++steps) Press(memo_, "{Ctrl+Z}");
    QCOMPARE(steps, stepsLeft);
  }

  // The selection dragged out of the list into another program on the X display: that program
  // takes its text, and a move takes it out of the list.
  void draggedTextGoesIntoAnotherProgram() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
      QSKIP("Only the X session has another program to drop into");
    }
    SetText("alpha beta gamma", 0);
    memo_->SetSelection(6, 10);
    QProcess peer;
    // The peer prints "ready" with four numbers, the left, top, width and height of its window on
    // the screen, and after the drop "dropped" with the action and the text in hexadecimal.
    peer.start(QStringLiteral(X11_PEER), {"drop-target", "800", "600"});
    QVERIFY(peer.waitForStarted(5000));
    const QList<QByteArray> ready = NextLine(peer, 15000).split(' ');
    QCOMPARE(ready.value(0), QByteArray("ready"));
    const QPoint target(ready.value(1).toInt() + ready.value(3).toInt() / 2,
                        ready.value(2).toInt() + ready.value(4).toInt() / 2);
    QWindow* window = memo_->window()->windowHandle();
    // The mouse events go to the native window and not to the widget, so both points are turned
    // into that window's coordinates. Character 7 is inside the selected 6 to 10, so pressing
    // there takes hold of the selection instead of starting a new one.
    const QPoint from = window->mapFromGlobal(memo_->mapToGlobal(Centre(memo_->CharacterRect(7))));
    const QPoint to = window->mapFromGlobal(target);
    bool released = false;
    // The pointer leaves this window for the other program's, which the test's mouse warns of.
    for (int event = 0; event < 3; ++event) {
      QTest::ignoreMessage(QtWarningMsg, QRegularExpression("occurs outside target window"));
    }
    // The drag runs a loop of its own: the pointer goes over the other program and lets go
    // from inside it, once that program has said it takes the drop.
    QTimer::singleShot(50, [&] {
      // Two moves over the target with pauses between them give the peer time to answer that it
      // takes the drop before the button is let go. Inside the drag's own event loop this timer is
      // what moves the pointer on.
      QTest::mouseMove(window, to + QPoint(1, 0));
      QTest::qWait(300);
      QTest::mouseMove(window, to);
      QTest::qWait(300);
      QTest::mouseRelease(window, Qt::LeftButton, {}, to);
      released = true;
    });
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    // One move just beyond the toolkit's drag distance starts the drag. The call may not return
    // before the drop, so the timer for the rest of the gesture had to be set before it.
    QTest::mouseMove(window, from + QPoint(QApplication::startDragDistance() + 2, 0));
    QTRY_VERIFY_WITH_TIMEOUT(released, 15000);
    const QList<QByteArray> dropped = NextLine(peer, 15000).split(' ');
    QCOMPARE(dropped.value(0), QByteArray("dropped"));
    QCOMPARE(QByteArray::fromHex(dropped.value(2)), QByteArray("beta"));
    // The target decides between a copy and a move. After a move only "beta" has gone and the
    // blanks on both sides of it remain, hence the two in a row.
    QCOMPARE(memo_->toPlainText(),
             dropped.value(1) == "move" ? QString("alpha  gamma") : QString("alpha beta gamma"));
    QVERIFY(peer.waitForFinished(10000));
    QVERIFY(boxes_->empty());
  }

  // Another program on the X display reads the primary selection that Ctrl+A offers: the text of
  // a small list, and nothing of a list of 2147483647 lines, too large to be made text, while no
  // box opens here, where the user did nothing.
  void anotherProgramReadsThePrimarySelection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
      QSKIP("Only the X session has another program to read the primary selection");
    }
    const auto readPrimary = [] {
      QProcess peer;
      peer.start(QStringLiteral(X11_PEER), {"read-primary"});
      if (!peer.waitForStarted(5000)) return QByteArray("not started");
      const QByteArray line = NextLine(peer, 20000);
      peer.waitForFinished(5000);
      return line;
    };
    MakeMemo(std::uint64_t{64} << 20);
    SetText("small list\nof two lines", 0);
    Press(memo_, "{Ctrl+A}");
    // The peer prints the text in hexadecimal, so the break between the two lines does not split
    // its answer into two lines.
    QCOMPARE(readPrimary(), "primary " + QByteArray("small list\nof two lines").toHex());
    memo_->AppendRun(std::make_shared<const engine::SeriesRun>(
        std::vector<engine::Text>{"ITEM", "-A"}, engine::SeriesOperator::Add, 8, 3, 2147483647));
    const std::uint64_t lines = memo_->Store().LineCount();
    Press(memo_, "{Ctrl+A}");
    QCOMPARE(readPrimary(), QByteArray("primary none"));
    // A failure would be shown only once events have been handled, so the test gives a box the
    // time to appear before it checks that there is none.
    QTest::qWait(200);
    QVERIFY(boxes_->empty());
    QCOMPARE(memo_->Store().LineCount(), lines);
    QCOMPARE(memo_->AnchorOffset(), std::uint64_t{0});
    QCOMPARE(memo_->CaretOffset(), memo_->Store().Size());
  }

  // Another program reading a selection that cannot be made text gets none, and since the user
  // did nothing here, no box opens and nothing changes.
  void readingACopyBeyondTheCapacityIsRefusedQuietly() {
    MakeMemo(3000);
    const auto run = std::make_shared<const engine::SeriesRun>(
        std::vector<engine::Text>{"ITEM", "-A"}, engine::SeriesOperator::Add, 8, 3, 1000);
    memo_->AppendRun(run);
    memo_->SelectAll();
    const std::unique_ptr<QMimeData> data(memo_->SelectionMimeData());
    // The data still says that it has text, as the text is made only when it is asked for. The
    // refusal comes with the request below, as an empty answer and not as an exception.
    QVERIFY(data->hasText());
    const std::uint64_t caret = memo_->CaretOffset();
    QCOMPARE(data->data("text/plain").size(), 0);
    // A report would be shown once the toolkit's handling returns: none comes.
    QTest::qWait(100);
    QVERIFY(boxes_->empty());
    // 1000 lines and the empty one after the last break. The run has at least 8 bytes to a line,
    // so its text is well beyond the 3000 of the capacity.
    QCOMPARE(memo_->Store().LineCount(), std::uint64_t{1001});
    QCOMPARE(memo_->CaretOffset(), caret);
    QCOMPARE(memo_->AnchorOffset(), std::uint64_t{0});
  }

  // A run whose line is longer than the capacity is stored and shown: laying a line out reads
  // it a stretch at a time and needs none of the capacity, so neither the append nor any paint
  // reports a failure.
  void aLineBeyondTheCapacityIsStoredAndPaintedWithoutABox() {
    MakeMemo(64);
    const auto run = std::make_shared<const engine::SeriesRun>(
        std::vector<engine::Text>{std::string(100, 'x'), "-"}, engine::SeriesOperator::Add, 1, 1,
        3);
    // Run through the application's guard, as an event handler would be, so that a failure would
    // become a box and be seen by the check of boxes_ below.
    Application->HandleEvent([&] { memo_->AppendRun(run); });
    QCOMPARE(memo_->Store().LineCount(), std::uint64_t{4});
    QCOMPARE(memo_->CaretOffset(), memo_->Store().Size());
    // Several paints, since one that fails once could pass unnoticed if only the last were looked
    // at. repaint draws at once, and processEvents lets anything that was posted meanwhile be
    // handled.
    for (int paint = 0; paint < 5; ++paint) {
      memo_->repaint();
      QCoreApplication::processEvents();
    }
    QVERIFY(memo_->inputMethodQuery(Qt::ImCursorRectangle).toRectF().isValid());
    QTest::qWait(20);
    QVERIFY(boxes_->empty());
    // The rows show their letters: some pixel inside the border is drawn in the text's colour.
    const QImage picture = memo_->grab().toImage();
    bool lettersShown = false;
    // The two outermost pixels on each side are left out, because the border is drawn in the same
    // colour as the letters.
    for (int x = 2; x < picture.width() - 2 && !lettersShown; ++x) {
      for (int y = 2; y < picture.height() - 2 && !lettersShown; ++y) {
        lettersShown = picture.pixel(x, y) == SystemColor(TColor::clWindowText).rgb();
      }
    }
    QVERIFY(lettersShown);
  }

  // What the toolkit asks for at once falls back on a failure and posts it; a paint that keeps
  // failing, or queries that do, post once until a paint succeeds or the text changes.
  void fallbacksReportEachFailureOnce() {
    struct RecordingGuard : EventGuard {
      // Counts what is posted and keeps nothing else. Work handed to it directly is simply run, as
      // this test has no events to guard.
      void HandleEvent(FunctionRef<void()> work) noexcept override { work(); }
      void Post(std::exception_ptr) noexcept override { ++posted; }
      int posted = 0;
    } guard;
    output_list::FallbackReports reports(guard);
    using Kind = output_list::FallbackReports::Kind;
    const auto failing = [] { throw engine::EOutOfMemory(); };
    const auto working = [] {};
    // Five failing paints give one post, and a paint that succeeds allows the next failure to be
    // posted, which makes two. After the text has changed, three failing queries add one more.
    for (int paint = 0; paint < 5; ++paint) QVERIFY(!reports.Run(Kind::Paint, failing));
    QCOMPARE(guard.posted, 1);
    QVERIFY(reports.Run(Kind::Paint, working));
    QVERIFY(!reports.Run(Kind::Paint, failing));
    QCOMPARE(guard.posted, 2);
    reports.TextChanged();
    for (int query = 0; query < 3; ++query) QVERIFY(!reports.Run(Kind::Query, failing));
    // A paint that fails after a query's failure has been posted adds nothing, so the count stays
    // at 3. The change of text below is what lets the fourth be posted.
    QVERIFY(!reports.Run(Kind::Paint, failing));
    QCOMPARE(guard.posted, 3);
    reports.TextChanged();
    QVERIFY(!reports.Run(Kind::Query, failing));
    QCOMPARE(guard.posted, 4);
  }

  // A copy within the capacity is read as its text.
  void readingACopyGivesItsText() {
    SetText("one\ntwo", 0);
    memo_->SelectAll();
    const std::unique_ptr<QMimeData> data(memo_->SelectionMimeData());
    QCOMPARE(data->text(), QString("one\ntwo"));
    // Both ways of asking, for the text and for the bytes of the plain text format, must give the
    // same content.
    QCOMPARE(data->data("text/plain"), QByteArray("one\ntwo"));
    QVERIFY(boxes_->empty());
  }

  // Copying more than could ever be made text fails at once, with the text intact.
  void copyBeyondTheCapacity() {
    MakeMemo(3000);
    // The 1500 bytes fit into a list of capacity 3000, yet a copy of them is refused. In
    // pastingOurOwnCopyInsertsItsSlice 768 bytes are copied under the same capacity.
    SetText(std::string(1500, 'c'), 0);
    QGuiApplication::clipboard()->setText("before");
    Press(memo_, "{Ctrl+A}{Ctrl+C}");
    QCOMPARE(boxes_->size(), std::size_t{1});
    QCOMPARE(boxes_->front().text, QString("Out of memory."));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
    QCOMPARE(Text(memo_), std::string(1500, 'c'));
    // A cut is a copy and then a deletion, and the deletion must not happen when the copy has
    // failed. Otherwise the text would be neither in the list nor on the clipboard.
    Press(memo_, "{Ctrl+X}");
    QCOMPARE(boxes_->size(), std::size_t{2});
    QCOMPARE(Text(memo_), std::string(1500, 'c'));
  }

  void contextMenu_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<QString>("expectedClipboard");
    // The text: "one two", "two" selected, "clip" on the clipboard, one step to undo.
    QTest::newRow("undo") << "edit-undo"
                          << ""
                          << "clip";
    QTest::newRow("cut") << "edit-cut"
                         << "one "
                         << "two";
    QTest::newRow("copy") << "edit-copy"
                          << "one two"
                          << "two";
    // The selected "two" is replaced by the clipboard's text, and the paste leaves the clipboard
    // as it is. Delete, in the next row, also takes the selection but does not put it on the
    // clipboard.
    QTest::newRow("paste") << "edit-paste"
                           << "one clip"
                           << "clip";
    QTest::newRow("delete") << "edit-delete"
                            << "one "
                            << "clip";
    QTest::newRow("select all") << "select-all"
                                << "one two"
                                << "clip";
  }

  void contextMenu() {
    QFETCH(QString, action);
    QFETCH(QString, expectedText);
    QFETCH(QString, expectedClipboard);
    // The typing is one undo step, so undo empties the list. Ctrl+Shift+Left then selects "two",
    // from 7 back to 4.
    Press(memo_, "one two{Ctrl+Shift+Left}");
    QGuiApplication::clipboard()->setText("clip");
    const QPoint point = memo_->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, memo_->mapToGlobal(point));
    QApplication::sendEvent(memo_, &event);
    QMenu* menu = memo_->findChild<QMenu*>();
    QVERIFY(menu);
    // The menu is opened while the event is handled but may appear on screen a little later, so
    // the test waits for it.
    QTRY_VERIFY(menu->isVisible());
    QAction* chosen = menu->findChild<QAction*>(action);
    QVERIFY(chosen);
    QVERIFY(chosen->isEnabled());
    chosen->trigger();
    menu->close();
    QCOMPARE(memo_->toPlainText(), expectedText);
    QCOMPARE(QGuiApplication::clipboard()->text(), expectedClipboard);
    // Selecting everything changes neither the text nor the clipboard, so this row would prove
    // nothing without a look at the selection itself.
    if (action == "select-all") {
      QCOMPARE(memo_->AnchorOffset(), std::uint64_t{0});
      QCOMPARE(memo_->CaretOffset(), std::uint64_t{7});
    }
    // The menu made for the event is deleted after it has been closed, once events have run. One
    // that stayed would remain a child of the memo and be found here.
    QTRY_VERIFY(!memo_->findChild<QMenu*>());
  }

  void contextMenuLooksAsTheToolkits() {
    QMenu* menu = memo_->CreateStandardContextMenu();
    QStringList texts;
    QStringList names;
    QList<bool> enabled;
    for (QAction* action : menu->actions()) {
      texts << action->text();
      names << action->objectName();
      enabled << action->isEnabled();
    }
    // The expected labels come from the toolkit's own translations and shortcut setting, so the
    // comparison holds in any language and on desktops that show no shortcuts in context menus.
    const auto shown = [](const char* text, QKeySequence::StandardKey key) {
      QString label = QCoreApplication::translate("QWidgetTextControl", text);
      if (QGuiApplication::styleHints()->showShortcutsInContextMenus()) {
        label += '\t' + QKeySequence(key).toString(QKeySequence::NativeText);
      }
      return label;
    };
    QCOMPARE(texts,
             (QStringList{shown("&Undo", QKeySequence::Undo), shown("&Redo", QKeySequence::Redo),
                          "", shown("Cu&t", QKeySequence::Cut), shown("&Copy", QKeySequence::Copy),
                          shown("&Paste", QKeySequence::Paste), "Delete", "",
                          shown("Select All", QKeySequence::SelectAll)}));
    QCOMPARE(names, (QStringList{"edit-undo", "edit-redo", "", "edit-cut", "edit-copy",
                                 "edit-paste", "edit-delete", "", "select-all"}));
    // Nothing to undo, select, cut or copy in an empty list.
    QCOMPARE(enabled[0], false);
    // The positions count the two separators, which are actions with an empty text and name: 3 and
    // 4 are cut and copy, and 8 is select all, after the second separator at 7.
    QCOMPARE(enabled[3], false);
    QCOMPARE(enabled[4], false);
    QCOMPARE(enabled[8], false);
    // CreateStandardContextMenu leaves the menu to its caller, so it is deleted here.
    delete menu;
  }

  void inputMethodComposes() {
    SetText("ab\ncd", 1);
    const QRect caretBefore = memo_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QImage plain = memo_->grab().toImage();
    QTextCharFormat underlined;
    underlined.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    // The attributes underline both letters and put the input method's cursor after them, at 2.
    // This is what moves the caret rectangle to the right while the caret's offset stays at 1.
    QInputMethodEvent preedit("ni", {{QInputMethodEvent::TextFormat, 0, 2, underlined},
                                     {QInputMethodEvent::Cursor, 2, 1, {}}});
    QApplication::sendEvent(memo_, &preedit);
    // Shown at the caret, not part of the text.
    QCOMPARE(memo_->toPlainText(), QString("ab\ncd"));
    QCOMPARE(memo_->CaretOffset(), std::uint64_t{1});
    const QRect caretComposing = memo_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY(caretComposing.left() > caretBefore.left());
    QCOMPARE(caretComposing.top(), caretBefore.top());
    QVERIFY(memo_->grab().toImage() != plain);

    // The commit event carries no preedit text, so it ends the composing and puts the character in
    // at the caret: three bytes from offset 1 lead to 4.
    QInputMethodEvent commit;
    commit.setCommitString("你");
    QApplication::sendEvent(memo_, &commit);
    QCOMPARE(memo_->toPlainText(), QString("a你b\ncd"));
    QCOMPARE(memo_->CaretOffset(), std::uint64_t{4});
    QCOMPARE(memo_->grab().toImage() == plain, false);
  }

  void inputMethodReplaces() {
    SetText("abc", 2);
    QInputMethodEvent replace;
    // The replacement starts one character before the caret and takes one character, the b between
    // offsets 1 and 2. The caret then stands after the two new letters, at 3.
    replace.setCommitString("XY", -1, 1);
    QApplication::sendEvent(memo_, &replace);
    QCOMPARE(memo_->toPlainText(), QString("aXYc"));
    QCOMPARE(memo_->CaretOffset(), std::uint64_t{3});
  }

  // Anchor and caret are given as byte offsets, but the positions expected back are UTF-16 units
  // counted from the start of the caret's line. That line begins at byte 6, so the offset 12,
  // after two characters of three bytes, is position 2.
  void inputMethodQueries_data() {
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("surrounding");
    QTest::addColumn<int>("cursorPosition");
    QTest::addColumn<int>("anchorPosition");
    QTest::addColumn<QString>("selection");
    // The text: "first\n中文 line\nlast".
    QTest::newRow("caret on the first line") << 2 << 2 << "first" << 2 << 2 << "";
    QTest::newRow("caret after chinese") << 12 << 12 << "中文 line" << 2 << 2 << "";
    QTest::newRow("selection in a line") << 6 << 12 << "中文 line" << 2 << 0 << "中文";
    // The surrounding text is the caret's line alone, so an anchor on an earlier line is given as
    // position 0. The selection itself is still returned whole, with its break.
    QTest::newRow("selection from the line before") << 3 << 9 << "中文 line" << 1 << 0 << "st\n中";
    QTest::newRow("selection into the line after")
        << 19 << 13 << "中文 line" << 3 << 7 << "line\nl";
  }

  void inputMethodQueries() {
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QString, surrounding);
    QFETCH(int, cursorPosition);
    QFETCH(int, anchorPosition);
    QFETCH(QString, selection);
    SetText("first\n中文 line\nlast", 0);
    memo_->SetSelection(anchor, caret);
    QCOMPARE(memo_->inputMethodQuery(Qt::ImEnabled).toBool(), true);
    QCOMPARE(memo_->inputMethodQuery(Qt::ImSurroundingText).toString(), surrounding);
    QCOMPARE(memo_->inputMethodQuery(Qt::ImCursorPosition).toInt(), cursorPosition);
    QCOMPARE(memo_->inputMethodQuery(Qt::ImAnchorPosition).toInt(), anchorPosition);
    QCOMPARE(memo_->inputMethodQuery(Qt::ImCurrentSelection).toString(), selection);
    QVERIFY(memo_->inputMethodQuery(Qt::ImHints).toInt() & Qt::ImhMultiLine);
    QCOMPARE(qvariant_cast<QFont>(memo_->inputMethodQuery(Qt::ImFont)), memo_->font());
    const QRectF caretBox = memo_->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    const QRect character = memo_->CharacterRect(std::uint64_t(caret));
    // The caret's rectangle and the character's box are worked out separately and may round
    // differently, so their left edges may be one pixel apart. The tops must be equal.
    QVERIFY(std::abs(caretBox.left() - character.left()) <= 1);
    QCOMPARE(caretBox.top(), qreal(character.top()));
  }

  void inputMethodSeesAStretchOfAVeryLongLine() {
    const std::string line(100000, 'q');
    SetText(line, 50000);
    // An input method gets a limited part of the line around the caret, between 1000 and 10000
    // characters here, and not all 100000.
    const QString surrounding = memo_->inputMethodQuery(Qt::ImSurroundingText).toString();
    QVERIFY(surrounding.size() < 10000);
    QVERIFY(surrounding.size() > 1000);
    const int cursor = memo_->inputMethodQuery(Qt::ImCursorPosition).toInt();
    // The position counts within the part that was returned and not within the line: 50000 would
    // be beyond its end. It lies inside, so there is text on both sides of the caret.
    QVERIFY(cursor > 0 && cursor < surrounding.size());
  }

  void tabMovesTheFocusOn_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("forward");
    QTest::newRow("tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << true;
    // Shift+Tab reaches a widget as the key Backtab with Shift held, so the table uses that key
    // instead of Tab.
    QTest::newRow("shift tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << false;
  }

  void tabMovesTheFocusOn() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, forward);
    SetText("kept", 2);
    before_->setFocus();
    // Tab pressed in the box before has to lead into the memo, which also checks that the memo can
    // be reached by keyboard. Then the key under test leads out of it, and the text must not have
    // gained a tab.
    QTest::keyClick(before_, Qt::Key_Tab);
    QVERIFY(memo_->hasFocus());
    QTest::keyClick(memo_, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(forward ? after_->hasFocus() : before_->hasFocus());
    QCOMPARE(memo_->toPlainText(), QString("kept"));
  }

  // The caret blinks while the list has the focus, and stands at the end after an append.
  void caretBlinksAtTheEnd() {
    if (QApplication::cursorFlashTime() <= 0) QSKIP("The caret does not blink on this system");
    memo_->AppendLine("appended");
    const QRect caret = memo_->CharacterRect(memo_->CaretOffset());
    QVERIFY(!caret.isEmpty());
    const auto caretDrawn = [&] {
      // Only the caret's box is grabbed, so its column is x 0 of the picture. One pixel in the
      // text colour is enough; behind the end of the text nothing else is drawn there.
      const QImage picture = memo_->grab(caret).toImage();
      for (int y = 0; y < picture.height(); ++y) {
        if (picture.pixel(0, y) == SystemColor(TColor::clWindowText).rgb()) return true;
      }
      return false;
    };
    // The caret has to be seen both drawn and not drawn, in that order. Three flash times are
    // allowed for each, so the phase in which the test begins does not matter.
    QTRY_VERIFY_WITH_TIMEOUT(caretDrawn(), 3 * QApplication::cursorFlashTime());
    QTRY_VERIFY_WITH_TIMEOUT(!caretDrawn(), 3 * QApplication::cursorFlashTime());
  }

  // The primary selection of the largest run pastes at once with the middle button, though no
  // copy of it to the clipboard could be made text.
  void aHugePrimarySelectionPastesAtOnce() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection()) QSKIP("This platform has no primary selection");
    // A capacity as a desktop gives, far below the run's bytes.
    MakeMemo(std::uint64_t{1} << 30);
    const auto run = std::make_shared<const engine::SeriesRun>(
        std::vector<engine::Text>{"ITEM", "-A"}, engine::SeriesOperator::Multiply, 9, 3,
        2147483647);
    memo_->AppendRun(run);
    const std::uint64_t size = memo_->Store().Size();
    // Ctrl+A offers the selection to the middle button while Ctrl+C has to make real text and
    // fails: the run has at least 2147483647 * 8 bytes, far beyond the capacity of 1 GiB. The box
    // counted here must remain the only one.
    Press(memo_, "{Ctrl+A}{Ctrl+C}");
    QCOMPARE(boxes_->size(), std::size_t{1});
    QCOMPARE(boxes_->front().text, QString("Out of memory."));
    QTRY_VERIFY(clipboard->ownsSelection());
    const QRect end = memo_->CharacterRect(size);
    QVERIFY(!end.isEmpty());
    // The click is at the end of the text, so the selection goes in behind itself.
    QTest::mouseClick(memo_, Qt::MiddleButton, {}, Centre(end));
    QCOMPARE(memo_->Store().Size(), 2 * size);
    // The empty last line of the first run becomes the first line of the copy, so the copies give
    // 2147483647 lines each and there is one empty line at the end.
    QCOMPARE(memo_->Store().LineCount(), std::uint64_t{2} * 2147483647 + 1);
    QCOMPARE(memo_->Store().Line(2147483647), run->LineAt(0));
    QCOMPARE(memo_->CaretOffset(), 2 * size);
    QCOMPARE(boxes_->size(), std::size_t{1});
  }

  // On X11 a selection is offered at once, and the middle button pastes it where it is let go.
  void primarySelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection()) QSKIP("This platform has no primary selection");
    SetText("alpha beta\ngamma", 0);
    QTest::mousePress(memo_, Qt::LeftButton, {}, Centre(memo_->CharacterRect(6)));
    QTest::mouseMove(memo_, Centre(memo_->CharacterRect(10)));
    QTest::mouseRelease(memo_, Qt::LeftButton, {}, Centre(memo_->CharacterRect(10)));
    // The selection is offered after the mouse has been let go and may take some events to arrive,
    // so the test waits for it. The same holds for the selection made by keys below.
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), QString("beta"));
    Press(memo_, "{Ctrl+Home}{Shift+Right}{Shift+Right}");
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), QString("al"));
    // Offset 13 is two letters into "gamma", as the second line begins at 11. The middle button
    // pastes there and not at the caret, and the caret ends after the two pasted letters, at 15.
    QTest::mouseClick(memo_, Qt::MiddleButton, {}, Centre(memo_->CharacterRect(13)));
    QCOMPARE(memo_->toPlainText(), QString("alpha beta\ngaalmma"));
    QCOMPARE(memo_->CaretOffset(), std::uint64_t{15});
  }
};

// Makes the program's main function, which runs the slots of the class above. As the class with
// Q_OBJECT is declared in a source file, the moc output has to be included after it.
SERIESGEN_UI_TEST_MAIN(MemoTest)
#include "memo_test.moc"
