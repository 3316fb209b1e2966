// The wrapping of one output-list line into rows: word boundaries, words wider than a row, hanging
// blanks, graphemes kept whole, and caret positions within rows.
#include <QRandomGenerator>
#include <QTest>
#include <vector>

#include "ui/output_list/layout/line_layout.h"
#include "ui/toolkit/form.h"

using output_list::CharacterAdvances;
using output_list::LineLayout;
using output_list::WrapRows;

Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// The width of `text` as the wrapping sums it.
qreal WidthOf(CharacterAdvances& advances, const QString& text) {
  qreal width = 0;
  for (char32_t character : text.toUcs4()) width += advances.Of(character);
  return width;
}

}  // namespace

class LineLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void wrapping_data() {
    QTest::addColumn<QString>("text");
    // The row is as wide as this text plus half a pixel.
    QTest::addColumn<QString>("rowHolds");
    QTest::addColumn<std::vector<int>>("rowStarts");
    const QString x25(25, QLatin1Char('x'));
    const QString x10(10, QLatin1Char('x'));
    QTest::newRow("empty line") << QString() << "xx" << std::vector<int>{0};
    QTest::newRow("fits") << "alpha beta"
                          << "alpha beta gamma" << std::vector<int>{0};
    QTest::newRow("at the last blank") << "alpha beta gamma"
                                       << "alpha beta" << std::vector<int>{0, 11};
    QTest::newRow("every word") << "alpha beta gamma"
                                << "gamma" << std::vector<int>{0, 6, 11};
    QTest::newRow("blanks hang past the edge") << "aaaa     aaaa"
                                               << "aaaa" << std::vector<int>{0, 9};
    QTest::newRow("long word alone") << x25 << x10 << std::vector<int>{0, 10, 20};
    QTest::newRow("long word after a short one")
        << "ab " + x25 << x10 << std::vector<int>{0, 3, 13, 23};
    QTest::newRow("short word after a long one")
        << x25 + " ab" << x10 << std::vector<int>{0, 10, 20};
    QTest::newRow("hyphen is a break") << "well-known words"
                                       << "well-known" << std::vector<int>{0, 11};
    QTest::newRow("combining marks stay with their letter")
        << QString("e\u0301e\u0301e\u0301e\u0301") << QString("e\u0301")
        << std::vector<int>{0, 2, 4, 6};
    QTest::newRow("surrogate pairs stay whole")
        << QString::fromUcs4(U"\U0001F600\U0001F600\U0001F600") << QString::fromUcs4(U"\U0001F600")
        << std::vector<int>{0, 2, 4};
    QTest::newRow("chinese breaks between characters")
        << QString("中文中文中文") << QString("中文") << std::vector<int>{0, 2, 4};
  }

  void wrapping() {
    QFETCH(QString, text);
    QFETCH(QString, rowHolds);
    QFETCH(std::vector<int>, rowStarts);
    CharacterAdvances advances(DesignedFont());
    const qreal width = WidthOf(advances, rowHolds) + 0.5;
    QCOMPARE(WrapRows(text, advances, width), rowStarts);
  }

  // For words narrower than a row the rows are the toolkit's own, as the old list showed them.
  // The words have no "f": its ligatures shape narrower than their letters' advances, which the
  // wrapping sums, so a row with one may break a word earlier than the toolkit (never later).
  void rowsAsTheToolkitWrapsWords_data() {
    QTest::addColumn<qreal>("width");
    QTest::newRow("the output list's width") << 711.0;
    QTest::newRow("narrow") << 150.5;
    QTest::newRow("wide") << 1500.0;
  }

  void rowsAsTheToolkitWrapsWords() {
    QFETCH(qreal, width);
    QFont font = DesignedFont();
    font.setKerning(false);
    CharacterAdvances advances(font);
    QRandomGenerator random(20261222);
    for (int line = 0; line < 300; ++line) {
      QString text;
      const int words = random.bounded(1, 80);
      for (int word = 0; word < words; ++word) {
        const int length = random.bounded(1, 12);
        for (int letter = 0; letter < length; ++letter) {
          text += QChar(u"abcdeghijklmnopqrstuvwxyz"[random.bounded(25)]);
        }
        if (word + 1 < words) text += QString(random.bounded(1, 3), QLatin1Char(' '));
      }
      QTextLayout toolkit(text, font);
      QTextOption option;
      option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      toolkit.setTextOption(option);
      std::vector<int> expected;
      toolkit.beginLayout();
      for (QTextLine row = toolkit.createLine(); row.isValid(); row = toolkit.createLine()) {
        row.setLineWidth(width);
        expected.push_back(row.textStart());
      }
      toolkit.endLayout();
      QCOMPARE(WrapRows(text, advances, width), expected);
    }
  }

  // A last letter whose ink reaches past its advance must fit as well.
  void anOverhangingLastLetterWraps() {
    CharacterAdvances advances(DesignedFont());
    const qreal overhang = advances.Overhang(U'f');
    if (overhang <= 0) QSKIP("The letter f does not overhang in this font");
    const qreal width = WidthOf(advances, "aaaa ff");
    QCOMPARE(WrapRows("aaaa ff", advances, width + overhang / 2), (std::vector<int>{0, 5}));
    QCOMPARE(WrapRows("aaaa ff", advances, width + overhang + 0.1), std::vector<int>{0});
  }

  // A megabyte word is broken into rows of equal length; with the toolkit's own wrapping this
  // took minutes.
  void megabyteWordBreaksAnywhere() {
    const int length = 1 << 20;
    const QString text(length, QLatin1Char('m'));
    CharacterAdvances advances(DesignedFont());
    const int perRow = 97;
    const std::vector<int> rows = WrapRows(text, advances, perRow * advances.Of(U'm') + 0.5);
    QCOMPARE(rows.size(), std::size_t((length + perRow - 1) / perRow));
    for (std::size_t row = 0; row < rows.size(); ++row) QCOMPARE(rows[row], int(row) * perRow);
  }

  void megabyteOfWordsBreaksAtBlanks() {
    QString text;
    for (int word = 0; word < (1 << 17); ++word) text += QStringLiteral("abcdefg ");
    CharacterAdvances advances(DesignedFont());
    const std::vector<int> rows =
        WrapRows(text, advances, WidthOf(advances, "abcdefg abcdefg abcdefg") + 0.5);
    QCOMPARE(rows.size(), std::size_t((1 << 17) / 3 + 1));
    for (std::size_t row = 0; row < rows.size(); ++row) QCOMPARE(rows[row], int(row) * 24);
  }

  void caretPositionsInRows_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("rowHolds");
    QTest::newRow("words") << "alpha beta gamma delta"
                           << "alpha beta";
    QTest::newRow("a long word") << QString(40, QLatin1Char('w')) << QString(12, QLatin1Char('w'));
    QTest::newRow("one row") << "short"
                             << "short and more";
  }

  // x of every caret position in a row leads back to that position, and the last one stays on
  // its row: before the blank a row was broken at, before the last character of a broken word.
  void caretPositionsInRows() {
    QFETCH(QString, text);
    QFETCH(QString, rowHolds);
    CharacterAdvances advances(DesignedFont());
    const LineLayout layout(text, advances, WidthOf(advances, rowHolds) + 0.5);
    for (int row = 0; row < layout.RowCount(); ++row) {
      const bool last = row + 1 == layout.RowCount();
      const int end = layout.RowCaretEnd(row);
      if (last) {
        QCOMPARE(end, layout.Length());
      } else {
        QCOMPARE(end, layout.RowEnd(row) - 1);
        QCOMPARE(layout.RowOf(end), row);
      }
      qreal previousX = -1;
      for (int column = layout.RowStart(row); column <= end; ++column) {
        const qreal x = layout.XOf(row, column);
        QVERIFY2(x > previousX, qPrintable(QString::number(column)));
        previousX = x;
        QCOMPARE(layout.ColumnAt(row, x), column);
      }
      QCOMPARE(layout.ColumnAt(row, -100), layout.RowStart(row));
      QCOMPARE(layout.ColumnAt(row, 1e6), end);
      QCOMPARE(layout.RowOf(layout.RowStart(row)), row);
    }
  }
};

QTEST_MAIN(LineLayoutTest)
#include "line_layout_test.moc"
