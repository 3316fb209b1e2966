// The wrapping of one output-list line into rows: word boundaries, words wider than a row, hanging
// blanks, graphemes kept whole, and caret positions within rows.
#include <QFontMetricsF>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <vector>

#include "ui/output_list/layout/line_breaks.h"
#include "ui/output_list/layout/line_layout.h"
#include "ui/output_list/layout/tests/string_lines.h"
#include "ui/toolkit/form.h"

using output_list::CharacterAdvances;
using output_list::Column;
using output_list::LineLayout;
using Rows = std::vector<Column>;

Q_DECLARE_METATYPE(Rows)

namespace {

// Random words of letters, joined by one or two blanks. Capitals and "f" among them make pairs
// that the font kerns or joins into one glyph ("ffi").
QString RandomWords(QRandomGenerator& random, int words) {
  static const char16_t kLetters[] = u"abcdefghijklmnopqrstuvwxyzfffAVTWYLo.,";
  QString text;
  for (int word = 0; word < words; ++word) {
    const int length = random.bounded(1, 12);
    for (int letter = 0; letter < length; ++letter) {
      text += QChar(kLetters[random.bounded(int(std::size(kLetters)) - 1)]);
    }
    if (word + 1 < words) text += QString(random.bounded(1, 3), QLatin1Char(' '));
  }
  return text;
}

// Random words of many scripts and kinds, some that may not begin a row after a blank.
QString RandomMixedWords(QRandomGenerator& random, int words) {
  static const char16_t* const kWords[] = {
      u"AVAWAY",     u"Type",
      u"office",     u"3.14",
      u"-42",        u"(round)",
      u"\"quoted\"", u"Tokyo,",
      u"中文",       u"請直接在要作修改的格子上",
      u"。",         u"，",
      u"кириллица",  u"Ελληνικά",
      u"👍🏽",   u"e\u0301te\u0301",
      u"fj",         u"!",
      u")",          u"iiii",
      u"WWWW",       u"x",
      u"ITEM5-A",    u"👨‍👩‍👧",
  };
  QString text;
  for (int word = 0; word < words; ++word) {
    text += QString::fromUtf16(kWords[random.bounded(int(std::size(kWords)))]);
    if (word + 1 < words) text += QString(random.bounded(1, 3), QLatin1Char(' '));
  }
  return text;
}

// Where the toolkit's own word wrap begins the rows of `text`.
Rows ToolkitRows(const QString& text, const QFont& font, qreal width) {
  QTextLayout toolkit(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  toolkit.setTextOption(option);
  Rows rows;
  toolkit.beginLayout();
  for (QTextLine row = toolkit.createLine(); row.isValid(); row = toolkit.createLine()) {
    row.setLineWidth(width);
    rows.push_back(row.textStart());
  }
  toolkit.endLayout();
  return rows;
}

// A line of `length` columns made as it is read: "abcdefg " over and over.
class RepeatedWords : public output_list::LineSource {
 public:
  explicit RepeatedWords(Column length) : length_(length) {}
  mutable Column columnsRead = 0;
  std::uint64_t LineCount() const override { return 1; }
  Column LineLength(std::uint64_t) const override { return length_; }
  output_list::LineStretch Stretch(std::uint64_t, Column from, Column to) const override {
    columnsRead += to - from;
    QString text(to - from, Qt::Uninitialized);
    for (Column column = from; column < to; ++column) text[column - from] = u"abcdefg "[column % 8];
    return {text, from, {}};
  }

 private:
  Column length_;
};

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
    QTest::addColumn<Rows>("rowStarts");
    const QString x25(25, QLatin1Char('x'));
    const QString x10(10, QLatin1Char('x'));
    QTest::newRow("empty line") << QString() << "xx" << Rows{0};
    QTest::newRow("fits") << "alpha beta"
                          << "alpha beta gamma" << Rows{0};
    QTest::newRow("at the last blank") << "alpha beta gamma"
                                       << "alpha beta" << Rows{0, 11};
    QTest::newRow("every word") << "alpha beta gamma"
                                << "gamma" << Rows{0, 6, 11};
    QTest::newRow("blanks hang past the edge") << "aaaa     aaaa"
                                               << "aaaa" << Rows{0, 9};
    QTest::newRow("long word alone") << x25 << x10 << Rows{0, 10, 20};
    QTest::newRow("long word after a short one") << "ab " + x25 << x10 << Rows{0, 3, 13, 23};
    QTest::newRow("short word after a long one") << x25 + " ab" << x10 << Rows{0, 10, 20};
    QTest::newRow("hyphen is a break") << "well-known words"
                                       << "well-known" << Rows{0, 11};
    QTest::newRow("blanks end a row before what may not begin one") << "alpha ) b"
                                                                    << "alpha" << Rows{0, 6};
    QTest::newRow("combining marks stay with their letter")
        << QString("e\u0301e\u0301e\u0301e\u0301") << QString("e\u0301") << Rows{0, 2, 4, 6};
    QTest::newRow("surrogate pairs stay whole")
        << QString::fromUcs4(U"\U0001F600\U0001F600\U0001F600") << QString::fromUcs4(U"\U0001F600")
        << Rows{0, 2, 4};
    QTest::newRow("chinese breaks between characters")
        << QString("中文中文中文") << QString("中文") << Rows{0, 2, 4};
  }

  void wrapping() {
    QFETCH(QString, text);
    QFETCH(QString, rowHolds);
    QFETCH(Rows, rowStarts);
    CharacterAdvances advances(DesignedFont());
    const qreal width = WidthOf(advances, rowHolds) + 0.5;
    QCOMPARE(WrapRows(text, advances, width), rowStarts);
  }

  // The rows are the toolkit's own, kerning, ligatures, marks and other scripts included, at
  // widths where row ends land on every fraction of a pixel.
  void rowsAsTheToolkitWrapsWords_data() {
    QTest::addColumn<qreal>("width");
    QTest::addColumn<bool>("mixed");
    QTest::addColumn<bool>("kerning");
    QTest::newRow("the output list's width") << 711.0 << false << true;
    QTest::newRow("narrow") << 150.5 << false << true;
    QTest::newRow("wide") << 1500.0 << false << true;
    QTest::newRow("without kerning") << 711.0 << false << false;
    QTest::newRow("scripts, the output list's width") << 711.0 << true << true;
    QTest::newRow("scripts, narrow") << 150.25 << true << true;
    QTest::newRow("scripts, between pixels") << 433.7 << true << true;
  }

  void rowsAsTheToolkitWrapsWords() {
    QFETCH(qreal, width);
    QFETCH(bool, mixed);
    QFETCH(bool, kerning);
    QFont font = DesignedFont();
    font.setKerning(kerning);
    CharacterAdvances advances(font);
    QRandomGenerator random(20261222);
    for (int line = 0; line < 300; ++line) {
      const int words = random.bounded(1, 80);
      const QString text = mixed ? RandomMixedWords(random, words) : RandomWords(random, words);
      QCOMPARE(WrapRows(text, advances, width), ToolkitRows(text, font, width));
    }
  }

  // Lines of plain words (ASCII letters, digits, hyphens, blanks), which are summed in whole 64ths
  // of a pixel, and plain words next to other characters, which are not, in several fonts and at
  // widths that rows end exactly at or a 64th of a pixel away from. (Runs of blanks longer than
  // a stretch are checked in longBlanksAreReadInStretches: the toolkit cuts them in pieces.)
  void plainWordsAsTheToolkitWrapsThem_data() {
    QTest::addColumn<QStringList>("tokens");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("font");
    // The row is as wide as the toolkit lays out this text, plus `extra`; or `extra` alone.
    QTest::addColumn<QString>("rowHolds");
    QTest::addColumn<qreal>("extra");
    const QStringList words = {"ITEM5-A ", "alpha ", "ITEM128-A ", "beta ", "gamma ", "delta "};
    const QStringList kerned = {"AVATAR ", "WAVE ", "To ", "Ty ", "LT ", "Yo ", "AV-AT ", "fly "};
    const QStringList hyphens = {"well-known ", "re-",    "entry ", "-lead ",
                                 "trail- ",     "a-b-c ", "--",     "x-1 "};
    const QStringList digits = {"3 ", "14 ", "2147483647 ", "007", " ", "42-7 ", "x1y2 ", "9-a "};
    const QStringList longWords = {QString(3000, QLatin1Char('w')), " alpha ", "beta  "};
    const QStringList punctuated = {"alpha, ", "beta. ", "(gamma) ", "delta! ", "\"x\" ", "a/b "};
    const QStringList mixed = {"alpha ", "中文", "beta ", "e\u0301te ", "ITEM5-A ", "。"};
    const QStringList chinese = {"請直接", "在要作", "修改的", "格子上", "輸入", "。", "，", "、"};
    const int stretches = 3 << 16;
    QTest::newRow("words") << words << stretches << "designed" << QString() << 711.0;
    QTest::newRow("words, narrow") << words << 20000 << "designed" << QString() << 150.5;
    QTest::newRow("words, between pixels") << words << 20000 << "designed" << QString() << 433.7;
    QTest::newRow("words, a row ends at the width") << words << 20000 << "designed"
                                                    << "ITEM5-A alpha ITEM128-A" << 0.0;
    QTest::newRow("words, a row ends a 64th past the width")
        << words << 20000 << "designed"
        << "ITEM5-A alpha ITEM128-A" << -1.0 / 64;
    QTest::newRow("words, a row ends half a 64th before the width")
        << words << 20000 << "designed"
        << "ITEM5-A alpha ITEM128-A" << 1.0 / 128;
    QTest::newRow("words, a row ends a 64th before the width")
        << words << 20000 << "designed"
        << "ITEM5-A alpha ITEM128-A" << 1.0 / 64;
    QTest::newRow("kerning pairs") << kerned << 20000 << "designed" << QString() << 300.5;
    QTest::newRow("kerning pairs, a row ends at the width") << kerned << 20000 << "designed"
                                                            << "AVATAR WAVE To" << 0.0;
    QTest::newRow("kerning pairs without kerning")
        << kerned << 20000 << "without kerning" << QString() << 300.5;
    QTest::newRow("hyphens") << hyphens << 20000 << "designed" << QString() << 211.5;
    QTest::newRow("hyphens, a row ends at a hyphen") << hyphens << 20000 << "designed"
                                                     << "well-" << 0.0;
    QTest::newRow("digits") << digits << 20000 << "designed" << QString() << 177.25;
    QTest::newRow("long words broken at graphemes")
        << longWords << 20000 << "designed" << QString() << 401.5;
    QTest::newRow("long words, larger") << longWords << 20000 << "larger" << QString() << 401.5;
    QTest::newRow("ideographs") << chinese << stretches << "designed" << QString() << 711.0;
    QTest::newRow("ideographs, a row ends at the width") << chinese << 20000 << "designed"
                                                         << "請直接在要作修改的" << 0.0;
    QTest::newRow("ideographs, a row ends half a 64th before the width")
        << chinese << 20000 << "designed"
        << "請直接在要作修改的" << 1.0 / 128;
    QTest::newRow("ideographs, a row ends a 64th past the width")
        << chinese << 20000 << "designed"
        << "請直接在要作修改的" << -1.0 / 64;
    QTest::newRow("ideographs, narrow") << chinese << 20000 << "designed" << QString() << 40.5;
    QTest::newRow("punctuation") << punctuated << 20000 << "designed" << QString() << 250.5;
    QTest::newRow("words among other scripts")
        << mixed << 20000 << "designed" << QString() << 250.5;
  }

  void plainWordsAsTheToolkitWrapsThem() {
    QFETCH(QStringList, tokens);
    QFETCH(int, length);
    QFETCH(QString, font);
    QFETCH(QString, rowHolds);
    QFETCH(qreal, extra);
    QFont rowFont = DesignedFont();
    if (font == "without kerning") rowFont.setKerning(false);
    if (font == "larger")
      rowFont.setPixelSize(17), rowFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    CharacterAdvances advances(rowFont);
    const qreal width =
        rowHolds.isEmpty() ? extra : QFontMetricsF(rowFont).horizontalAdvance(rowHolds) + extra;
    QRandomGenerator random(20261226);
    QString text;
    while (text.size() < length) text += tokens[random.bounded(int(tokens.size()))];
    if (!rowHolds.isEmpty()) text.prepend(rowHolds + QLatin1Char(' '));
    const Rows rows = WrapRows(text, advances, width);
    QCOMPARE(rows, ToolkitRows(text, rowFont, width));
    QVERIFY(rows.size() > 2);
  }

  // A line many times longer than the stretches it is read in breaks where the toolkit breaks it
  // whole: nothing is lost or changed where one stretch ends and the next begins.
  void longLineAsTheToolkitWrapsIt() {
    QFont font = DesignedFont();
    CharacterAdvances advances(font);
    QRandomGenerator random(4711);
    const QString text = RandomWords(random, 60000);
    QVERIFY(text.size() > 5 * (1 << 16));
    QCOMPARE(WrapRows(text, advances, 711), ToolkitRows(text, font, 711));
  }

  void longBlanksAreReadInStretches_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("blanks only") << QString() << QString();
    QTest::newRow("a word and blanks") << "word" << QString();
    QTest::newRow("words around blanks") << "alpha beta"
                                         << "gamma delta";
    QTest::newRow("long words around blanks")
        << QString(3000, QLatin1Char('w')) << QString(3000, QLatin1Char('w'));
  }

  // However long a run of blanks, the line is read in stretches of bounded length, and the run
  // hangs past its row's end as a short one does, which rows the toolkit's.
  void longBlanksAreReadInStretches() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    const QFont font = DesignedFont();
    CharacterAdvances advances(font);
    const qreal width = 400.5;
    const int shortRun = 1000;
    const QString shortLine = before + QString(shortRun, QLatin1Char(' ')) + after;
    const Rows shortRows = WrapRows(shortLine, advances, width);
    QCOMPARE(shortRows, ToolkitRows(shortLine, font, width));

    const int longRun = 300000;
    StringLines source;
    source.lines.push_back(before + QString(longRun, QLatin1Char(' ')) + after);
    LineLayout layout(source, 0, advances, width);
    Rows expected;
    for (Column start : shortRows) {
      expected.push_back(start > before.size() ? start + longRun - shortRun : start);
    }
    QCOMPARE(RowStarts(layout), expected);
    QVERIFY2(source.longestRead < 1 << 17, qPrintable(QString::number(source.longestRead)));

    // An edit among the blanks is wrapped again in stretches too.
    const int column = static_cast<int>(before.size()) + longRun / 2;
    source.lines[0].insert(column, QStringLiteral("typed "));
    layout.Edited(column, 0, 6);
    source.longestRead = 0;
    QCOMPARE(RowStarts(layout), WrapRows(source.lines[0], advances, width));
    QVERIFY2(source.longestRead < 1 << 17, qPrintable(QString::number(source.longestRead)));

    // Typed near the start of the blanks, the rows after them are taken over, not found again,
    // in a line of one row too.
    if (after.isEmpty()) {
      source.lines[0].remove(column, 6);
      layout.Edited(column, 6, 0);
      QCOMPARE(RowStarts(layout), WrapRows(source.lines[0], advances, width));
    }
    const int nearStart = static_cast<int>(before.size()) + 10;
    source.lines[0].insert(nearStart, QStringLiteral("x"));
    layout.Edited(nearStart, 0, 1);
    source.columnsRead = 0;
    QCOMPARE(RowStarts(layout), WrapRows(source.lines[0], advances, width));
    QVERIFY2(source.columnsRead < 4 * (1 << 16), qPrintable(QString::number(source.columnsRead)));
  }

  void shapesOfLongLinesAsTheToolkitWrapsThem_data() {
    QTest::addColumn<QStringList>("tokens");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("length");
    const QStringList words = {"ITEM5-A ", "alpha ", "ITEM128-A ", "beta ", "gamma "};
    const QStringList chinese = {"請直接", "在要作", "修改的", "格子上",
                                 "輸入",   "。",     "，",     "中文"};
    const QStringList mixed = {"中文", "ITEM5-A ", "資料", "3.14 ", "alpha ", "2147483647 ", "。"};
    const QStringList emoji = {"👍🏽", "e\u0301", "👨‍👩‍👧", "a\u0308\u0301", "🇯🇵",
                               " ",        "✌🏼"};
    // Several stretches long, but for what the toolkit shapes in pieces of 4096 units: it ends
    // a row of blanks hanging past the edge where a piece ends, and shapes a cluster that a
    // piece's end cuts (an emoji and its modifier) as two.
    const int stretches = 3 << 16;
    const int piece = 4000;
    QTest::newRow("ASCII words") << words << 711.0 << stretches;
    QTest::newRow("Chinese without blanks") << chinese << 711.0 << stretches;
    QTest::newRow("Chinese without blanks, between pixels") << chinese << 433.7 << stretches;
    QTest::newRow("Chinese, Latin and digits") << mixed << 711.0 << stretches;
    QTest::newRow("Chinese, Latin and digits, narrow") << mixed << 150.25 << stretches;
    QTest::newRow("emoji with modifiers and marks") << emoji << 711.0 << piece;
    QTest::newRow("emoji with modifiers and marks, between pixels") << emoji << 433.7 << piece;
    QTest::newRow("emoji with modifiers and marks, narrow") << emoji << 150.25 << piece;
    QTest::newRow("emoji with modifiers and marks, wide") << emoji << 1003.4 << piece;
    QTest::newRow("emoji without blanks")
        << QStringList(emoji.begin(), emoji.end() - 2) << 527.9 << piece;
    // Clusters whose characters' advances sum far from the cluster's, or that are too long to
    // keep, or that begin with a blank.
    const QStringList clusters = {"❤️",
                                  "1️⃣",
                                  "👩🏾‍💻",
                                  "e\u0301\u0302\u0303\u0304",
                                  "o" + QString(20, QChar(0x0308)),
                                  "🏳️‍🌈",
                                  "x",
                                  " "};
    QTest::newRow("clusters of every kind") << clusters << 711.0 << piece;
    QTest::newRow("clusters of every kind, between pixels") << clusters << 301.3 << piece;
    QTest::newRow("clusters of every kind, narrow") << clusters << 61.5 << piece;
    QTest::newRow("blanks only") << QStringList{" "} << 711.0 << piece;
    // Marks, a joiner and a skin tone on blanks: each makes one grapheme with its blank, which
    // hangs as the blank does, and a row begins after it.
    const QStringList marked = {"alpha ",     "beta",          " \u0301", "gamma ", "\u0301",
                                "  \u0302x ", " \u200D\u0301", " 🏽",   "ITEM5-A"};
    QTest::newRow("marks on blanks") << marked << 711.0 << piece;
    QTest::newRow("marks on blanks, between pixels") << marked << 301.3 << piece;
    QTest::newRow("marks on blanks, narrow") << marked << 61.5 << piece;
  }

  // Lines of each shape break where the toolkit breaks them whole.
  void shapesOfLongLinesAsTheToolkitWrapsThem() {
    QFETCH(QStringList, tokens);
    QFETCH(qreal, width);
    QFETCH(int, length);
    const QFont font = DesignedFont();
    CharacterAdvances advances(font);
    QRandomGenerator random(20261226);
    QString text;
    while (text.size() < length) text += tokens[random.bounded(int(tokens.size()))];
    QCOMPARE(WrapRows(text, advances, width), ToolkitRows(text, font, width));
  }

  void edits_data() {
    // The edit's column, from the start of row `atRow` when that is not negative.
    QTest::addColumn<int>("atRow");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("inserted");
    // Whether the rows after the edit meet the old ones soon, so that little is read again.
    QTest::addColumn<bool>("readsLittle");
    // The line: random words, a word of 3000 letters at column 200000, more words.
    const QString wide(30, QLatin1Char('w'));
    QTest::newRow("letter typed") << -1 << 150001 << 0 << "x" << true;
    QTest::newRow("word typed") << -1 << 150001 << 0 << "wording " << true;
    QTest::newRow("letter deleted") << -1 << 150001 << 1 << "" << true;
    QTest::newRow("blanks deleted") << -1 << 150000 << 40 << "" << true;
    QTest::newRow("letters made wider") << -1 << 150001 << 30 << wide << true;
    QTest::newRow("a row's words deleted") << 1500 << 0 << 20 << "" << true;
    QTest::newRow("at the start") << -1 << 0 << 0 << "start " << true;
    QTest::newRow("at the end") << -1 << -1 << 0 << " end" << true;
    QTest::newRow("blank into the long word") << -1 << 201500 << 0 << " " << true;
    QTest::newRow("long word cut to fit") << -1 << 200002 << 2998 << "" << true;
    QTest::newRow("long word taken out") << -1 << 199990 << 3030 << "" << true;
    QTest::newRow("a line break's worth of text") << -1 << 1000 << 150000 << "joined" << true;
    QTest::newRow("all of it") << -1 << 0 << -1 << "" << true;
  }

  // After an edit the rows are those of the edited text wrapped afresh; where the new rows meet
  // the old ones soon after the edit, only the text around it is read again.
  void edits() {
    QFETCH(int, atRow);
    QFETCH(int, column);
    QFETCH(int, removed);
    QFETCH(QString, inserted);
    QFETCH(bool, readsLittle);
    CharacterAdvances advances(DesignedFont());
    QRandomGenerator random(99);
    StringLines source;
    QString text = RandomWords(random, 30000);
    text.insert(200000, QString(3000, QLatin1Char('w')) + QLatin1Char(' '));
    source.lines.push_back(text);
    const qreal width = 400.5;
    LineLayout layout(source, 0, advances, width);
    layout.RowCount();

    if (atRow >= 0) column += static_cast<int>(layout.RowStart(atRow));
    if (column < 0) column = static_cast<int>(text.size());
    if (removed < 0) removed = static_cast<int>(text.size()) - column;
    source.lines[0].replace(column, removed, inserted);
    layout.Edited(column, removed, inserted.size());
    source.columnsRead = 0;
    layout.RowOf(column + inserted.size());
    layout.RowCount();
    if (readsLittle)
      QVERIFY2(source.columnsRead < 4 * (1 << 16), qPrintable(QString::number(source.columnsRead)));
    QCOMPARE(RowStarts(layout), WrapRows(source.lines[0], advances, width));
    QCOMPARE(layout.Length(), source.lines[0].size());
  }

  // The first rows of a line, and the rows around an edit, are found by reading a few thousand
  // columns, not a whole stretch: a line of emoji and marks takes a millisecond for each thousand.
  void rowsNearWhatIsAskedReadLittle() {
    const QFont font = DesignedFont();
    CharacterAdvances advances(font);
    const QStringList emoji = {"👍🏽", "e\u0301", "👨‍👩‍👧", "a\u0308\u0301", "🇯🇵",
                               " ",        "✌🏼"};
    QRandomGenerator random(20261226);
    StringLines source;
    QString text;
    while (text.size() < 200000) text += emoji[random.bounded(int(emoji.size()))];
    source.lines.push_back(text);
    LineLayout layout(source, 0, advances, 711);
    QVERIFY(layout.HasRow(2));
    QVERIFY2(source.columnsRead < 8192, qPrintable(QString::number(source.columnsRead)));

    layout.RowOf(150000);
    int column = 100000;
    if (text[column].isLowSurrogate()) ++column;
    source.lines[0].insert(column, QStringLiteral("x"));
    layout.Edited(column, 0, 1);
    source.columnsRead = 0;
    layout.RowOf(column);
    QVERIFY2(source.columnsRead < 8192, qPrintable(QString::number(source.columnsRead)));
    QCOMPARE(RowStarts(layout), WrapRows(source.lines[0], advances, 711));
  }

  // An edit beyond the rows wrapped so far reads nothing, and the rows found later are the
  // edited text's.
  void editBeyondTheRowsWrapped() {
    CharacterAdvances advances(DesignedFont());
    QRandomGenerator random(7);
    StringLines source;
    source.lines.push_back(RandomWords(random, 100000));
    LineLayout layout(source, 0, advances, 300.5);
    QVERIFY(layout.HasRow(3));
    QVERIFY(source.columnsRead < 1 << 17);
    source.lines[0].insert(500000, QStringLiteral("inserted words "));
    source.columnsRead = 0;
    layout.Edited(500000, 0, 15);
    QCOMPARE(source.columnsRead, 0);
    layout.RowCount();
    QCOMPARE(RowStarts(layout), WrapRows(source.lines[0], advances, 300.5));
  }

  // A line longer than INT_MAX columns: its length and the rows near its start are had by reading
  // only a stretch of it.
  void lineLongerThanIntMax() {
    CharacterAdvances advances(DesignedFont());
    const Column length = Column{3} << 30;
    RepeatedWords source(length);
    LineLayout layout(source, 0, advances, WidthOf(advances, "abcdefg abcdefg") + 0.5);
    QCOMPARE(layout.Length(), length);
    QVERIFY(layout.HasRow(1000));
    QCOMPARE(layout.RowStart(1000), Column{16000});
    QCOMPARE(layout.RowOf(16001), 1000);
    QVERIFY(source.columnsRead < 1 << 18);
  }

  void breaksAsTheToolkitFindsThem_data() {
    QTest::addColumn<QString>("alphabet");
    QTest::newRow("letters, digits, blanks and hyphens") << "aZ5 -";
    QTest::newRow("with punctuation") << "aZ5 -(.,\"')?";
    QTest::newRow("with other scripts and marks") << "a5 -\u00e9\u4e2d\u0301\t\u3000";
    QTest::newRow("CJK text among Latin words and numbers")
        << "\u4e2d\u6587\u8cc7\u3002\uff0c\u3001aZ5 -.";
    QTest::newRow("CJK text and its punctuation")
        << "\u4e2d\u6587\u3400\u3002\uff0c\u3001\u300c\u300d\u30fc\u3005\u3041\u302a\u200b"
           "\u3000 5a\u0301\"(";
    QTest::newRow("numbers among words and CJK text") << "5.5 5a-\u4e2d\uff0c\u3002";
    QTest::newRow("numbers and their signs") << "55.,:;/ -a()[]{}$+%<=~\\!\"'#\u4e2d\u3002";
  }

  // The breaks found by their neighbours are the finder's own, whatever surrounds them.
  void breaksAsTheToolkitFindsThem() {
    QFETCH(QString, alphabet);
    QRandomGenerator random(1234);
    for (int sample = 0; sample < 3000; ++sample) {
      QString text;
      const int length = random.bounded(1, 120);
      for (int unit = 0; unit < length; ++unit) text += alphabet[random.bounded(alphabet.size())];
      QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
      std::vector<qsizetype> expected;
      for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        expected.push_back(next);
      }
      output_list::LineBreaks breaks(text);
      std::vector<qsizetype> found;
      for (qsizetype at = 0; at < text.size();) found.push_back(at = breaks.Next(at));
      QVERIFY2(found == expected, qPrintable(text));
    }
  }

  // A last letter whose ink reaches past its advance must fit as well, as in the toolkit; a
  // ligature at the row's end ("ff") has an overhang of its own.
  void anOverhangingLastLetterWraps_data() {
    QTest::addColumn<QString>("text");
    // The rows when the row is wider than the advances by half the letter's overhang.
    QTest::addColumn<Rows>("rowStarts");
    QTest::newRow("a letter") << "aaaa af" << Rows{0, 5};
    QTest::newRow("a ligature") << "aaaa ff" << Rows{0};
  }

  void anOverhangingLastLetterWraps() {
    QFETCH(QString, text);
    QFETCH(Rows, rowStarts);
    const QFont font = DesignedFont();
    CharacterAdvances advances(font);
    const qreal overhang = advances.Overhang(U'f');
    if (overhang <= 0) QSKIP("The letter f does not overhang in this font");
    const qreal width = WidthOf(advances, text);
    for (const qreal rowWidth : {width + overhang / 2, width + overhang + 0.1}) {
      QCOMPARE(WrapRows(text, advances, rowWidth), ToolkitRows(text, font, rowWidth));
    }
    QCOMPARE(WrapRows(text, advances, width + overhang / 2), rowStarts);
  }

  // The kerning of pairs beyond ASCII is kept for a bounded number of them: a pair whose place
  // others took is learnt again, the same, and rows wrapped after many pairs are the toolkit's.
  void pairsMetAgainAfterManyOthers() {
    const QFont font = DesignedFont();
    CharacterAdvances fresh(font);
    const std::vector<std::pair<char32_t, char32_t>> pairs = {
        {U'\u00c0', U'V'}, {U'T', U'\u00f6'}, {U'\u4e2d', U'\u6587'}, {U'\u00e9', U'\u0301'}};
    std::vector<CharacterAdvances::Pair> expected;
    for (const auto& [left, right] : pairs) expected.push_back(fresh.PairOf(left, right));

    CharacterAdvances advances(font);
    for (const auto& [left, right] : pairs) advances.PairOf(left, right);
    for (char32_t left = 0x4E00; left < 0x4E00 + 450; ++left) {
      for (char32_t right = 0x4E00; right < 0x4E00 + 450; ++right) advances.PairOf(left, right);
    }
    for (std::size_t pair = 0; pair < pairs.size(); ++pair) {
      const CharacterAdvances::Pair again = advances.PairOf(pairs[pair].first, pairs[pair].second);
      QCOMPARE(again.kerning, expected[pair].kerning);
      QCOMPARE(again.joins, expected[pair].joins);
    }
    QRandomGenerator random(31);
    for (int line = 0; line < 20; ++line) {
      const QString text = RandomMixedWords(random, 60);
      QCOMPARE(WrapRows(text, advances, 433.7), ToolkitRows(text, font, 433.7));
    }
  }

  void clustersTakeTheToolkitsAdvance_data() {
    QTest::addColumn<QString>("cluster");
    QTest::newRow("emoji and its modifier") << QString("👍🏽");
    QTest::newRow("joined family") << QString("👨‍👩‍👧");
    QTest::newRow("flag") << QString("🇯🇵");
    QTest::newRow("letter and two marks") << QString("a\u0308\u0301");
    QTest::newRow("blank and a mark") << QString(" \u0301");
    QTest::newRow("keycap") << QString("1\uFE0F\u20E3");
    QTest::newRow("sixteen units") << QString("e") + QString(15, QChar(0x0301));
  }

  // A grapheme cluster's advance is the one the toolkit gives the cluster alone, however far its
  // characters' own advances are from it, the same when asked again after thousands of other
  // clusters took its place; one longer than the clusters kept has none.
  void clustersTakeTheToolkitsAdvance() {
    QFETCH(QString, cluster);
    const QFont font = DesignedFont();
    CharacterAdvances advances(font);
    QTextLayout toolkit(cluster, font);
    toolkit.beginLayout();
    QTextLine line = toolkit.createLine();
    toolkit.endLayout();
    const qreal expected = line.cursorToX(static_cast<int>(cluster.size()));
    const auto units = reinterpret_cast<const char16_t*>(cluster.utf16());
    const auto size = static_cast<std::size_t>(cluster.size());
    QCOMPARE(advances.ClusterOf(units, size), expected);
    for (char16_t base = u'a'; base <= u'z'; ++base) {
      for (char16_t mark = 0x0300; mark < 0x0370; ++mark) {
        const char16_t other[] = {base, mark, 0x0301};
        advances.ClusterOf(other, 3);
      }
    }
    QCOMPARE(advances.ClusterOf(units, size), expected);
    const QString longer = cluster + QString(CharacterAdvances::kClusterUnits, QChar(0x0301));
    QVERIFY(advances.ClusterOf(reinterpret_cast<const char16_t*>(longer.utf16()),
                               static_cast<std::size_t>(longer.size())) < 0);
  }

  // A megabyte word is broken into rows of equal length; with the toolkit's own wrapping this
  // took minutes.
  void megabyteWordBreaksAnywhere() {
    const int length = 1 << 20;
    const QString text(length, QLatin1Char('m'));
    CharacterAdvances advances(DesignedFont());
    const int perRow = 97;
    const Rows rows = WrapRows(text, advances, perRow * advances.Of(U'm') + 0.5);
    QCOMPARE(rows.size(), std::size_t((length + perRow - 1) / perRow));
    for (std::size_t row = 0; row < rows.size(); ++row) QCOMPARE(rows[row], Column(row) * perRow);
  }

  void megabyteOfWordsBreaksAtBlanks() {
    QString text;
    for (int word = 0; word < (1 << 17); ++word) text += QStringLiteral("abcdefg ");
    CharacterAdvances advances(DesignedFont());
    const Rows rows = WrapRows(text, advances, WidthOf(advances, "abcdefg abcdefg abcdefg") + 0.5);
    QCOMPARE(rows.size(), std::size_t((1 << 17) / 3 + 1));
    for (std::size_t row = 0; row < rows.size(); ++row) QCOMPARE(rows[row], Column(row) * 24);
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
    StringLines source;
    source.lines.push_back(text);
    LineLayout layout(source, 0, advances, WidthOf(advances, rowHolds) + 0.5);
    for (std::int64_t row = 0; row < layout.RowCount(); ++row) {
      const bool last = row + 1 == layout.RowCount();
      const Column end = layout.RowCaretEnd(row);
      if (last) {
        QCOMPARE(end, layout.Length());
      } else {
        QCOMPARE(end, layout.RowEnd(row) - 1);
        QCOMPARE(layout.RowOf(end), row);
      }
      qreal previousX = -1;
      for (Column column = layout.RowStart(row); column <= end; ++column) {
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

  // A caret among the blanks that hang past a row's end stands at the row's edge, where the
  // toolkit puts it.
  void caretInHangingBlanksAtTheEdge() {
    CharacterAdvances advances(DesignedFont());
    const QString text = "aaaa          aaaa";
    const qreal width = WidthOf(advances, "aaaa  ") + 0.5;
    StringLines source;
    source.lines.push_back(text);
    LineLayout layout(source, 0, advances, width);
    QCOMPARE(layout.RowStart(1), Column(14));
    QTextLayout toolkit(text, DesignedFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    toolkit.setTextOption(option);
    toolkit.beginLayout();
    toolkit.createLine().setLineWidth(width);
    toolkit.endLayout();
    for (int column = 0; column < 14; ++column) {
      QCOMPARE(layout.XOf(0, column), toolkit.lineAt(0).cursorToX(column));
    }
    QCOMPARE(layout.XOf(0, 13), width);
  }
};

QTEST_MAIN(LineLayoutTest)
#include "line_layout_test.moc"
