// What the output list shows: the top row, scrolling by rows, keeping the caret's row on screen
// with the least scrolling, and the layouts forgotten after edits.
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <string_view>
#include <vector>

#include "engine/tests/failing_allocation.h"
#include "ui/output_list/layout/tests/string_lines.h"
#include "ui/output_list/layout/view_layout.h"
#include "ui/toolkit/form.h"

using output_list::RowIndex;
using output_list::TextPosition;
using output_list::ViewLayout;

namespace {

// `rows` words that each fill a row of the layout below.
QString Rows(int rows) {
  QStringList words;
  for (int row = 0; row < rows; ++row) words << QStringLiteral("wwwwwwww");
  return words.join(QLatin1Char(' '));
}

// Random words of 1 to 12 letters joined by one or two blanks, `units` UTF-16 units of them.
QString Words(qsizetype units) {
  QRandomGenerator random(20261226);
  QString text;
  while (text.size() < units) {
    const int letters = random.bounded(1, 13);
    for (int letter = 0; letter < letters; ++letter) text += QChar(u'a' + random.bounded(26));
    text += QString(random.bounded(1, 3), QLatin1Char(' '));
  }
  text.truncate(units);
  return text;
}

}  // namespace

class ViewLayoutTest : public QObject {
  Q_OBJECT

 private:
  StringLines source_;
  std::unique_ptr<ViewLayout> layout_;

  // Ten whole rows on screen, each as wide as one word of Rows.
  void Make(std::vector<int> rowsPerLine) {
    source_.lines.clear();
    for (int rows : rowsPerLine) source_.lines.push_back(rows == 0 ? QString() : Rows(rows));
    layout_ = std::make_unique<ViewLayout>(source_);
    layout_->SetFont(DesignedFont());
    output_list::CharacterAdvances advances(DesignedFont());
    const qreal word = 8 * advances.Of(U'w') + advances.Of(U' ');
    layout_->SetSize(word + 1, 10.5 * layout_->RowHeight());
  }

 private slots:
  void rowsOfTheLines() {
    Make({1, 3, 0, 2});
    QCOMPARE(layout_->Layout(1).RowCount(), 3);
    QCOMPARE(layout_->Layout(2).RowCount(), 1);
    QCOMPARE(layout_->WholeRowsShown(), 10);
    const std::vector<RowIndex> expected{{0, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {3, 0}, {3, 1}};
    QCOMPARE(layout_->RowsShown(), expected);
  }

  void scrolling_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("expectedLine");
    QTest::addColumn<int>("expectedRow");
    QTest::addColumn<bool>("moved");
    // Lines of 5, 5, 5 and 5 rows: 20 rows, 10 on screen, so the top goes no lower than row 10.
    QTest::newRow("one row down") << 1 << 0 << 1 << true;
    QTest::newRow("into the next line") << 6 << 1 << 1 << true;
    QTest::newRow("to the lowest top") << 10 << 2 << 0 << true;
    QTest::newRow("past the lowest top") << 25 << 2 << 0 << true;
    QTest::newRow("up at the start") << -1 << 0 << 0 << false;
  }

  void scrolling() {
    QFETCH(int, rows);
    QFETCH(int, expectedLine);
    QFETCH(int, expectedRow);
    QFETCH(bool, moved);
    Make({5, 5, 5, 5});
    QCOMPARE(layout_->ScrollRows(rows), moved);
    QCOMPARE(layout_->Top(), (RowIndex{std::uint64_t(expectedLine), expectedRow}));
    // At the lowest top the last row is the bottom one: no further.
    if (expectedLine == 2) QCOMPARE(layout_->ScrollRows(1), false);
  }

  void keepingTheCaretShown_data() {
    QTest::addColumn<int>("topLine");
    QTest::addColumn<int>("caretLine");
    QTest::addColumn<int>("caretColumn");
    QTest::addColumn<int>("expectedTopLine");
    QTest::addColumn<int>("expectedTopRow");
    // Lines of 3 rows each; a caret column of 9 stands in a line's second row.
    QTest::newRow("already shown") << 2 << 4 << 0 << 2 << 0;
    QTest::newRow("just below: one row") << 2 << 5 << 9 << 2 << 1;
    QTest::newRow("far below: at the bottom") << 0 << 40 << 0 << 37 << 0;
    QTest::newRow("above: at the top") << 10 << 3 << 9 << 3 << 1;
    QTest::newRow("far above") << 40 << 0 << 0 << 0 << 0;
  }

  void keepingTheCaretShown() {
    QFETCH(int, topLine);
    QFETCH(int, caretLine);
    QFETCH(int, caretColumn);
    QFETCH(int, expectedTopLine);
    QFETCH(int, expectedTopRow);
    Make(std::vector<int>(50, 3));
    layout_->ScrollRows(3 * topLine);
    QCOMPARE(layout_->Top(), (RowIndex{std::uint64_t(topLine), 0}));
    layout_->EnsureVisible({std::uint64_t(caretLine), caretColumn});
    QCOMPARE(layout_->Top(), (RowIndex{std::uint64_t(expectedTopLine), expectedTopRow}));
    QVERIFY(!layout_->CaretRect({std::uint64_t(caretLine), caretColumn}).isNull());
  }

  // Only the lines near the screen are ever read, however long the text.
  void farFromTheStartReadsLittle() {
    Make(std::vector<int>(1000000, 1));
    source_.reads = 0;
    layout_->EnsureVisible({999999, 0});
    layout_->RowsShown();
    QCOMPARE(layout_->Top(), (RowIndex{999990, 0}));
    QVERIFY(source_.reads < 100);
  }

  void editsAreSeenAfterInvalidating() {
    Make({1, 1, 1});
    QCOMPARE(layout_->Layout(1).RowCount(), 1);
    source_.lines[1] = Rows(4);
    QCOMPARE(layout_->Layout(1).RowCount(), 1);
    layout_->InvalidateFrom(1);
    QCOMPARE(layout_->Layout(1).RowCount(), 4);
  }

  // An edit within a line is seen at once, and the other lines keep their rows.
  void editsWithinALine() {
    Make({3, 3});
    QCOMPARE(layout_->Layout(0).RowCount(), 3);
    QCOMPARE(layout_->Layout(1).RowCount(), 3);
    source_.lines[0].insert(0, QStringLiteral("wwwwwwww "));
    layout_->Edited(0, 0, 0, 9);
    QCOMPARE(layout_->Layout(0).RowCount(), 4);
    QCOMPARE(layout_->Layout(1).RowCount(), 3);
  }

  void lineBreakInALongLine_data() {
    // The line: random words, blanks only, or words around a run of blanks longer than a stretch.
    QTest::addColumn<QString>("shape");
    // Where the break goes: a column, or -1 for the line's end.
    QTest::addColumn<int>("column");
    // How far the line was wrapped before: whole, or only its first rows.
    QTest::addColumn<bool>("wrappedWhole");
    QTest::newRow("in a word") << "words" << 250003 << true;
    QTest::newRow("between words, first rows only") << "words" << 250003 << false;
    QTest::newRow("far from the rows wrapped") << "words" << 400001 << false;
    QTest::newRow("at the start") << "words" << 0 << true;
    QTest::newRow("at the end") << "words" << -1 << true;
    QTest::newRow("blanks only, in the middle") << "blanks" << 250003 << true;
    QTest::newRow("blanks only, near the start") << "blanks" << 5000 << true;
    QTest::newRow("blanks only, near the end") << "blanks" << 499990 << true;
    QTest::newRow("blanks only, first rows only") << "blanks" << 250003 << false;
    QTest::newRow("among blanks between words") << "words around blanks" << 250003 << true;
    QTest::newRow("among blanks, near the words before")
        << "words around blanks" << 100000 + 4000 << true;
  }

  // A line break put in a long line, taken out again and put in again (Enter, its undo and redo):
  // the rows are the edited lines' own, the rows of the unchanged parts are kept so that little
  // of the line is read again, and the lines after keep theirs.
  void lineBreakInALongLine() {
    QFETCH(QString, shape);
    QFETCH(int, column);
    QFETCH(bool, wrappedWhole);
    Make({2, 0, 3});
    QString whole;
    if (shape == "words") {
      whole = Words(500000);
    } else if (shape == "blanks") {
      whole = QString(500000, QLatin1Char(' '));
    } else {
      whole = Words(100000) + QString(300000, QLatin1Char(' ')) + Words(100000);
    }
    source_.lines[1] = whole;
    layout_->InvalidateAll();
    const qreal width = layout_->Width();
    output_list::CharacterAdvances advances(DesignedFont());
    if (column < 0) column = static_cast<int>(whole.size());
    if (wrappedWhole)
      layout_->Layout(1).RowCount();
    else
      QVERIFY(layout_->Layout(1).HasRow(0));
    QCOMPARE(layout_->Layout(2).RowCount(), 3);

    for (const char* step : {"Enter", "its redo"}) {
      source_.lines[1] = whole.left(column);
      source_.lines.insert(source_.lines.begin() + 2, whole.mid(column));
      source_.columnsRead = 0;
      layout_->Split(1, column);
      QCOMPARE(RowStarts(layout_->Layout(1)), WrapRows(source_.lines[1], advances, width));
      QCOMPARE(RowStarts(layout_->Layout(2)), WrapRows(source_.lines[2], advances, width));
      QCOMPARE(layout_->Layout(3).RowCount(), 3);
      // What was wrapped is not wrapped again; the rest of the line is wrapped once.
      const qsizetype unknown =
          wrappedWhole || std::string_view(step) != "Enter" ? 0 : whole.size();
      QVERIFY2(source_.columnsRead < unknown + 4 * (1 << 16),
               qPrintable(QString("%1: %2").arg(step).arg(source_.columnsRead)));
      if (std::string_view(step) != "Enter") break;

      source_.lines[1] = whole;
      source_.lines.erase(source_.lines.begin() + 2);
      source_.columnsRead = 0;
      layout_->Joined(1);
      QCOMPARE(RowStarts(layout_->Layout(1)), WrapRows(whole, advances, width));
      QCOMPARE(layout_->Layout(2).RowCount(), 3);
      QVERIFY2(source_.columnsRead < 4 * (1 << 16),
               qPrintable(QString("its undo: %1").arg(source_.columnsRead)));
    }
  }

  // Line breaks put in and taken out at random over lines wrapped only as far as asked: the rows
  // found are always those of each line's text.
  void lineBreaksAtRandom() {
    Make({0});
    source_.lines = {Words(3000), Words(40000).mid(7), Rows(3), Words(9000).mid(3)};
    layout_->InvalidateAll();
    const qreal width = layout_->Width();
    output_list::CharacterAdvances advances(DesignedFont());
    QRandomGenerator random(77);
    // The first `rows` rows of `line` (fewer if it has fewer) against the line wrapped afresh.
    const auto check = [&](std::uint64_t line, std::int64_t rows) {
      output_list::LineLayout& layout = layout_->Layout(line);
      const std::vector<output_list::Column> expected =
          WrapRows(source_.lines[line], advances, width);
      for (std::int64_t row = 0; row < rows && layout.HasRow(row); ++row) {
        QCOMPARE(layout.RowStart(row), expected.at(static_cast<std::size_t>(row)));
      }
      QCOMPARE(layout.HasRow(rows), static_cast<std::size_t>(rows) < expected.size());
    };
    for (int step = 0; step < 300; ++step) {
      const auto line = static_cast<std::uint64_t>(random.bounded(int(source_.lines.size())));
      layout_->Layout(line).HasRow(random.bounded(40));
      if (random.bounded(2) == 0 || line + 1 >= source_.lines.size()) {
        const int column = random.bounded(int(source_.lines[line].size()) + 1);
        source_.lines.insert(source_.lines.begin() + std::ptrdiff_t(line) + 1,
                             source_.lines[line].mid(column));
        source_.lines[line].truncate(column);
        layout_->Split(line, column);
        check(line, random.bounded(40));
        check(line + 1, random.bounded(40));
      } else {
        source_.lines[line] += source_.lines[line + 1];
        source_.lines.erase(source_.lines.begin() + std::ptrdiff_t(line) + 1);
        layout_->Joined(line);
        check(line, random.bounded(40));
      }
      if (line + 2 < source_.lines.size()) check(line + 2, 3);
    }
    for (std::uint64_t line = 0; line < source_.lines.size(); ++line) {
      QCOMPARE(RowStarts(layout_->Layout(line)), WrapRows(source_.lines[line], advances, width));
    }
  }

  void aNewWidthDeepInALongLine_data() {
    // What happens after the width changed, before the line's own rows are found.
    QTest::addColumn<QString>("then");
    for (const char* then :
         {"nothing", "scrolled up", "scrolled down", "typed after the top", "typed before the top",
          "Enter after the top", "Enter before the top", "joined to the line before",
          "joined to the line after", "resized again", "invalidated"}) {
      QTest::newRow(then) << then;
    }
  }

  // The width changes while the view shows the middle of a long line: the top stays at the text
  // it showed, the rows on screen are found without reading the line before them, and once the
  // layout settles (or an edit or a scroll asks for it first) every row is the line's own.
  void aNewWidthDeepInALongLine() {
    QFETCH(QString, then);
    Make({2, 0, 3});
    source_.lines[1] = Words(500000);
    layout_->InvalidateAll();
    layout_->EnsureVisible({1, 300000});
    const auto topStart = [&] {
      const RowIndex top = layout_->Top();
      return layout_->Layout(top.line).RowStart(top.row);
    };
    const output_list::Column topColumn = topStart();
    QVERIFY(topColumn > 250000);
    const qreal width = layout_->Width() * 1.5;
    source_.columnsRead = 0;
    layout_->SetSize(width, layout_->Height());
    QCOMPARE(layout_->Top().line, std::uint64_t{1});
    QCOMPARE(topStart(), topColumn);
    const std::vector<RowIndex> shown = layout_->RowsShown();
    QCOMPARE(shown.back().line, std::uint64_t{1});
    // A caret above the view is not shown, and its row is not looked for.
    QVERIFY(layout_->CaretRect({1, 10}).isEmpty());
    QVERIFY2(source_.columnsRead < 4 * (1 << 16), qPrintable(QString::number(source_.columnsRead)));

    output_list::CharacterAdvances advances(DesignedFont());
    // Until it settles, the rows from the top on are those of the line wrapped from there.
    const auto fromTheTop = [&] {
      output_list::LineLayout fresh(source_, 1, advances, width, topColumn);
      for (std::int64_t row = 0; row < 40; ++row) {
        QCOMPARE(layout_->Layout(1).HasRow(row), fresh.HasRow(row));
        if (fresh.HasRow(row)) QCOMPARE(layout_->Layout(1).RowStart(row), fresh.RowStart(row));
      }
    };
    fromTheTop();
    // Where the text that was at the top is after `then`: its line and column.
    TextPosition kept{1, topColumn};
    source_.columnsRead = 0;
    if (then == "scrolled up") {
      // The rows above the top are found from an anchor a little further up, as if a row began
      // there.
      QVERIFY(layout_->ScrollRows(-3));
      output_list::LineLayout above(source_, 1, advances, width, topColumn - 8192);
      QCOMPARE(topStart(), above.RowStart(above.RowOf(topColumn) - 3));
      kept.column = topStart();
    } else if (then == "scrolled down") {
      QVERIFY(layout_->ScrollRows(4));
      QCOMPARE(layout_->Top().row, std::int64_t{4});
      kept.column = topStart();
    } else if (then == "typed after the top") {
      source_.lines[1].insert(topColumn + 100, QStringLiteral("xyz"));
      layout_->Edited(1, topColumn + 100, 0, 3);
      QCOMPARE(topStart(), topColumn);
      fromTheTop();
    } else if (then == "typed before the top") {
      source_.lines[1].insert(topColumn - 5000, QStringLiteral("xyz"));
      layout_->Edited(1, topColumn - 5000, 0, 3);
      kept.column += 3;
    } else if (then == "Enter after the top") {
      source_.lines.insert(source_.lines.begin() + 2, source_.lines[1].mid(topColumn + 100));
      source_.lines[1].truncate(topColumn + 100);
      layout_->Split(1, topColumn + 100);
    } else if (then == "Enter before the top") {
      source_.lines.insert(source_.lines.begin() + 2, source_.lines[1].mid(topColumn - 5000));
      source_.lines[1].truncate(topColumn - 5000);
      layout_->Split(1, topColumn - 5000);
      kept = {1, topColumn - 5000};
    } else if (then == "joined to the line before") {
      kept = {0, source_.lines[0].size() + topColumn};
      source_.lines[0] += source_.lines[1];
      source_.lines.erase(source_.lines.begin() + 1);
      layout_->Joined(0);
    } else if (then == "joined to the line after") {
      source_.lines[1] += source_.lines[2];
      source_.lines.erase(source_.lines.begin() + 2);
      layout_->Joined(1);
    } else if (then == "resized again") {
      layout_->SetSize(width + 20, layout_->Height());
      QCOMPARE(topStart(), topColumn);
    } else if (then == "invalidated") {
      layout_->InvalidateFrom(1);
    }
    // What is shown after it is found without the line before the top.
    layout_->RowsShown();
    QVERIFY2(source_.columnsRead < 4 * (1 << 16), qPrintable(QString::number(source_.columnsRead)));
    QVERIFY(layout_->Settle(std::chrono::steady_clock::time_point::max()));
    // The top row holds the text that was at the top.
    const RowIndex top = layout_->Top();
    QCOMPARE(top.line, kept.line);
    output_list::LineLayout& line = layout_->Layout(top.line);
    QVERIFY(line.RowStart(top.row) <= kept.column);
    QVERIFY(kept.column < line.RowEnd(top.row) || !line.HasRow(top.row + 1));
    for (std::uint64_t each = 0; each < source_.lines.size(); ++each) {
      QCOMPARE(RowStarts(layout_->Layout(each)),
               WrapRows(source_.lines[each], advances, layout_->Width()));
    }
  }

  // Memory runs out at each allocation in turn while the width changes deep in a long line and
  // the rows on screen are found: the view keeps the old width and its rows, or shows the new
  // one from the top's text, and once memory is back the rows settle to the line's own.
  void aNewWidthWhenMemoryRunsOut() {
    const QString line = Words(300000);
    output_list::CharacterAdvances advances(DesignedFont());
    int failures = 0;
    for (long allowed = 0;; ++allowed) {
      QVERIFY2(allowed < 100000, "the resize never ran without a failure");
      Make({2, 0, 3});
      source_.lines[1] = line;
      layout_->InvalidateAll();
      layout_->EnsureVisible({1, 200000});
      const auto topStart = [&] {
        const RowIndex top = layout_->Top();
        return layout_->Layout(top.line).RowStart(top.row);
      };
      const output_list::Column topColumn = topStart();
      const qreal before = layout_->Width();
      bool threw = false;
      failing_allocation::FailAfter(allowed);
      try {
        layout_->SetSize(before * 1.5, layout_->Height());
        layout_->RowsShown();
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      failing_allocation::Stop();
      const bool failed = failing_allocation::Failed();
      QCOMPARE(threw, failed);
      failures += threw ? 1 : 0;
      QCOMPARE(layout_->Top().line, std::uint64_t{1});
      QCOMPARE(topStart(), topColumn);
      QVERIFY(layout_->Settle(std::chrono::steady_clock::time_point::max()));
      QCOMPARE(RowStarts(layout_->Layout(1)), WrapRows(line, advances, layout_->Width()));
      if (!failed) break;
    }
    QVERIFY(failures > 0);
  }

  // Scrolling up from the lines after a long line shows its last rows at once, found from an
  // anchor near its end, and its own rows once it settles.
  void scrollingUpIntoALongLineReadsLittle() {
    Make({2, 0, 30});
    source_.lines[1] = Words(500000);
    layout_->InvalidateAll();
    layout_->EnsureVisible({2, source_.lines[2].size()});
    QCOMPARE(layout_->Top(), (RowIndex{2, 20}));
    source_.columnsRead = 0;
    QVERIFY(layout_->ScrollRows(-40));
    QVERIFY2(source_.columnsRead < 2 * (1 << 16), qPrintable(QString::number(source_.columnsRead)));
    QCOMPARE(layout_->Top().line, std::uint64_t{1});
    output_list::LineLayout& line = layout_->Layout(1);
    QCOMPARE(line.RowEnd(layout_->Top().row + 19), source_.lines[1].size());
    QVERIFY(layout_->Settle(std::chrono::steady_clock::time_point::max()));
    output_list::CharacterAdvances advances(DesignedFont());
    QCOMPARE(RowStarts(layout_->Layout(1)), WrapRows(source_.lines[1], advances, layout_->Width()));
  }

  void aFarJumpDeepInALongLine_data() {
    // What happens after the view jumped to the end of a long line, before its own rows are
    // found.
    QTest::addColumn<QString>("then");
    for (const char* then : {"nothing", "scrolled up", "back to the start", "back into the middle",
                             "typed at the caret", "Enter at the caret", "resized",
                             "far into another line", "invalidated"}) {
      QTest::newRow(then) << then;
    }
  }

  // The caret goes to the end of a long line whose rows were found only near its start (after a
  // long paste, or Ctrl+End): the rows on screen are found from an anchor near it without reading
  // the line before them, its row is at the bottom, and once the layout settles every row is the
  // line's own. A jump far back before that is shown at once too.
  void aFarJumpDeepInALongLine() {
    QFETCH(QString, then);
    Make({2, 0, 3, 0});
    source_.lines[1] = Words(500000);
    source_.lines[3] = Words(300000).mid(5);
    layout_->InvalidateAll();
    output_list::CharacterAdvances advances(DesignedFont());
    // Until it settles, the rows on screen are those of the line wrapped from the anchor, a
    // little before the caret, and the caret's row is the last one shown.
    const auto jump = [&](TextPosition caret, output_list::Column anchor) {
      source_.columnsRead = 0;
      layout_->EnsureVisible(caret);
      QVERIFY2(source_.columnsRead < 2 * (1 << 16),
               qPrintable(QString::number(source_.columnsRead)));
      const std::vector<RowIndex> shown = layout_->RowsShown();
      output_list::LineLayout& layout = layout_->Layout(caret.line);
      const std::size_t whole = static_cast<std::size_t>(layout_->WholeRowsShown());
      // Far ahead, the caret's row is the last whole one; at the line's start, the first.
      QCOMPARE(shown.at(caret.column == 0 ? 0 : whole - 1), layout_->RowOf(caret));
      if (anchor < (1 << 16)) return;
      QVERIFY(!layout_->Settled());
      output_list::LineLayout fresh(source_, caret.line, advances, layout_->Width(), anchor);
      for (std::size_t row = 0; row < whole; ++row) {
        QCOMPARE(shown[row].line, caret.line);
        QCOMPARE(layout.RowStart(shown[row].row), fresh.RowStart(shown[row].row));
      }
    };
    const auto end = [&](std::uint64_t line) {
      return TextPosition{line, source_.lines[line].size()};
    };
    TextPosition caret = end(1);
    // The anchor lies this many columns before the caret it was made for.
    constexpr output_list::Column kLead = 8192;
    jump(caret, caret.column - kLead);
    if (then == "scrolled up") {
      // Past the rows found from the anchor, without the line before them.
      source_.columnsRead = 0;
      QVERIFY(layout_->ScrollRows(-2 * 8192 / 10));
      QVERIFY2(source_.columnsRead < 2 * (1 << 16),
               qPrintable(QString::number(source_.columnsRead)));
      QCOMPARE(layout_->Top().line, std::uint64_t{1});
      QVERIFY(layout_->Layout(1).RowStart(layout_->Top().row) < caret.column - 8192);
      // And back down to the caret, from the rows found.
      layout_->EnsureVisible(caret);
      QVERIFY2(source_.columnsRead < 2 * (1 << 16),
               qPrintable(QString::number(source_.columnsRead)));
    } else if (then == "back to the start") {
      caret = {1, 0};
      jump(caret, 0);
      QCOMPARE(layout_->Top(), (RowIndex{1, 0}));
    } else if (then == "back into the middle") {
      caret = {1, 250000};
      jump(caret, caret.column - kLead);
    } else if (then == "typed at the caret") {
      source_.lines[1] += QStringLiteral(" xyz");
      layout_->Edited(1, caret.column, 0, 4);
      // Typed after the anchor: the rows go on from it.
      jump({1, caret.column + 4}, caret.column - kLead);
      caret.column += 4;
    } else if (then == "Enter at the caret") {
      source_.lines.insert(source_.lines.begin() + 2, QString());
      layout_->Split(1, caret.column);
      caret = {2, 0};
      layout_->EnsureVisible(caret);
    } else if (then == "resized") {
      layout_->SetSize(layout_->Width() * 1.5, layout_->Height());
      layout_->EnsureVisible(caret);
    } else if (then == "far into another line") {
      caret = end(3);
      jump(caret, caret.column - kLead);
      QCOMPARE(layout_->Top().line, std::uint64_t{3});
    } else if (then == "invalidated") {
      layout_->InvalidateFrom(1);
      layout_->EnsureVisible(caret);
    }
    QVERIFY(layout_->Settle(std::chrono::steady_clock::time_point::max()));
    // The caret's row is on screen, and every row is the line's own.
    const std::vector<RowIndex> shown = layout_->RowsShown();
    QVERIFY(std::find(shown.begin(), shown.end(), layout_->RowOf(caret)) != shown.end());
    for (std::uint64_t each = 0; each < source_.lines.size(); ++each) {
      QCOMPARE(RowStarts(layout_->Layout(each)),
               WrapRows(source_.lines[each], advances, layout_->Width()));
    }
  }

  void aNewWidthInALongRunOfBlanks_data() {
    QTest::addColumn<QString>("line");
    // Where a character is typed among the blanks afterwards, or -1.
    QTest::addColumn<int>("typed");
    const QString blanks(400000, QLatin1Char(' '));
    QTest::newRow("blanks only") << blanks << -1;
    QTest::newRow("between words") << Words(3000) + blanks + Words(3000) << -1;
    QTest::newRow("typed among them") << Words(3000) + blanks + Words(3000) << 200000;
    QTest::newRow("typed among them before they are wrapped")
        << Words(3000) + blanks + Words(3000) << 350000;
  }

  // A run of blanks the wrapping read for one width is not read again for another: a row that
  // hangs in them is found at once, and its rows are the line's own.
  void aNewWidthInALongRunOfBlanks() {
    QFETCH(QString, line);
    QFETCH(int, typed);
    Make({1, 0});
    source_.lines[1] = line;
    layout_->InvalidateAll();
    const TextPosition deep{1, 300000};
    layout_->RowOf({1, line.size()});
    const qreal width = layout_->Width() * 1.5;
    layout_->SetSize(width, layout_->Height());
    // Typed where the new width's rows are not yet known.
    const auto type = [&] {
      source_.lines[1].insert(typed, QStringLiteral("x"));
      layout_->Edited(1, typed, 0, 1);
    };
    if (typed > deep.column) type();
    source_.columnsRead = 0;
    const RowIndex row = layout_->RowOf(deep);
    QVERIFY2(source_.columnsRead < 4 * (1 << 16), qPrintable(QString::number(source_.columnsRead)));
    output_list::CharacterAdvances advances(DesignedFont());
    const std::vector<output_list::Column> own = WrapRows(line, advances, width);
    QCOMPARE(layout_->Layout(1).RowStart(row.row),
             *(std::upper_bound(own.begin(), own.end(), deep.column) - 1));
    if (typed >= 0 && typed < deep.column) type();
    QCOMPARE(RowStarts(layout_->Layout(1)), WrapRows(source_.lines[1], advances, width));
  }

  // Scrolling down into a long last line wraps it only as far as the view goes.
  void scrollingIntoALongLineReadsLittle() {
    Make({1, 1});
    source_.lines.push_back(Rows(200000));
    layout_->InvalidateAll();
    source_.columnsRead = 0;
    QVERIFY(layout_->ScrollRows(30));
    QCOMPARE(layout_->Top(), (RowIndex{2, 28}));
    QVERIFY2(source_.columnsRead < 3 * (1 << 16), qPrintable(QString::number(source_.columnsRead)));
    // Its end is shown at once from an anchor near it, its last row at the bottom, and is the
    // line's own last row once the layout settles.
    const output_list::Column end = source_.lines[2].size();
    source_.columnsRead = 0;
    layout_->EnsureVisible({2, end});
    QVERIFY2(source_.columnsRead < 3 * (1 << 16), qPrintable(QString::number(source_.columnsRead)));
    QVERIFY(!layout_->Settled());
    const std::vector<RowIndex> shown = layout_->RowsShown();
    QCOMPARE(shown.size(), std::size_t(layout_->WholeRowsShown()));
    QCOMPARE(layout_->Layout(2).RowEnd(shown.back().row), end);
    QVERIFY(layout_->Settle(std::chrono::steady_clock::time_point::max()));
    QCOMPARE(layout_->Top(), (RowIndex{2, 200000 - 10}));
  }

  void pointsBeyondTheRowsShown_data() {
    QTest::addColumn<qreal>("y");
    QTest::addColumn<int>("expectedLine");
    QTest::newRow("above") << -30.0 << 0;
    QTest::newRow("first row") << 1.0 << 0;
    QTest::newRow("second row") << 1.5 << 1;
    QTest::newRow("below") << 1000.0 << 2;
  }

  void pointsBeyondTheRowsShown() {
    QFETCH(qreal, y);
    QFETCH(int, expectedLine);
    Make({1, 1, 1});
    const qreal rowY = y == 1.5 ? layout_->RowHeight() * 1.5 : y;
    QCOMPARE(layout_->PositionAt({2, rowY}).line, std::uint64_t(expectedLine));
  }

  void rowMovesStopAtTheEnds() {
    Make({2, 2});
    QCOMPARE(layout_->RowsFrom({0, 1}, -5), (RowIndex{0, 0}));
    QCOMPARE(layout_->RowsFrom({0, 1}, 1), (RowIndex{1, 0}));
    QCOMPARE(layout_->RowsFrom({0, 1}, 9), (RowIndex{1, 1}));
  }
};

QTEST_MAIN(ViewLayoutTest)
#include "view_layout_test.moc"
