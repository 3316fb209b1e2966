// What the output list shows: the top row, scrolling by rows, keeping the caret's row on screen
// with the least scrolling, and the layouts forgotten after edits.
#include <QTest>
#include <vector>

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

  // Scrolling down into a long last line wraps it only as far as the view goes.
  void scrollingIntoALongLineReadsLittle() {
    Make({1, 1});
    source_.lines.push_back(Rows(200000));
    layout_->InvalidateAll();
    source_.columnsRead = 0;
    QVERIFY(layout_->ScrollRows(30));
    QCOMPARE(layout_->Top(), (RowIndex{2, 28}));
    QVERIFY2(source_.columnsRead < 3 * (1 << 16), qPrintable(QString::number(source_.columnsRead)));
    // Its end is reached through every row of it.
    layout_->EnsureVisible({2, source_.lines[2].size()});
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
