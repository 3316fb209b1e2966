// Where the rows of one line begin when it is wrapped to a width, as the toolkit's word wrap
// begins them, found a stretch of the line at a time and only as far as they are asked for.
#pragma once

#include <QtGlobal>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "ui/output_list/layout/character_advances.h"
#include "ui/output_list/layout/line_source.h"

namespace output_list {

// Rows are numbered from 0 in their line. The first begins at 0, every next one at a line-break
// opportunity or, inside a word wider than the row, at a grapheme boundary; blanks at the end of
// a row hang past its width. The row ends are found by summing the advances of characters, and
// by the toolkit's own shaping of the row where the sum is too near the width to tell.
class LineWrapper {
 public:
  // Line `line` of `source`, which must outlive the wrapper, as do `advances`. Its rows are found
  // from `from` on, a row taken to begin there: 0, or a grapheme boundary where an anchored
  // layout begins a row.
  LineWrapper(const LineSource& source, std::uint64_t line, CharacterAdvances& advances,
              qreal width, Column from = 0);
  ~LineWrapper();

  Column Length() const { return length_; }
  // The row starts found so far, in order; the first is where the wrapping began.
  const std::vector<Column>& RowStarts() const { return rows_; }
  // Whether every row of the line is known.
  bool Done() const { return point_.done; }
  // Whether every row that begins before `column` is known.
  bool WrappedPast(Column column) const { return point_.done || point_.at > column; }
  // Finds the rows of the next stretch of the line, of at most `most` columns when the line
  // lets the wrapping go on within them.
  void WrapFurther(Column most = std::numeric_limits<Column>::max());

  // The source's line changed: columns [column, column + removed) became `inserted` columns.
  // The rows before the edit stay, those after it are found again when asked for, and as soon
  // as a row begins where an old one began (moved by the edit) the old rows from there on are
  // taken over.
  void Edited(Column column, Column removed, Column inserted);
  // This line is now what `whole` held from `column` on (a line break was put in there): once a
  // row begins where one of `whole` began, its rows from there on are taken over.
  void ContinueFrom(const LineWrapper& whole, Column column);
  // This line, `column` long, and the next, wrapped by `next` if it was, became one (the break
  // between them was taken out): the rows of this line stay but those near its end, and those
  // of the next are taken over once a row begins where one of them began.
  void Joined(Column column, const LineWrapper* next);
  // The line is now line `line` of the source.
  void MovedTo(std::uint64_t line) { line_ = line; }

  // Columns [from, to) of the line, which hold ' ' only.
  struct Spaces {
    Column from = 0;
    Column to = 0;
  };
  // The longest run of ' ' the wrapping has read past a row's text, if any: what the text holds,
  // whatever the width.
  std::optional<Spaces> SpacesRead() const;
  // The line holds `spaces`: where they hang past a row's end, the wrapping goes on over them by
  // their width without reading them. An edit forgets those from its column on.
  void KnowSpaces(Spaces spaces) { knownSpaces_ = spaces; }

 private:
  class StretchWrap;

  // What lies at the point where the wrapping goes on.
  enum class Within {
    Row,     // the row goes on: a row may begin here
    Word,    // a word wider than a row, which breaks at graphemes
    Blanks,  // the blanks after a row's text, which hang past its end: no row begins here
  };
  // Where the wrapping goes on.
  struct Point {
    Column at = 0;   // every row that begins before this column is known
    qreal x = 0;     // the width of the last row up to `at`, its hanging blanks included
    int doubts = 0;  // how many characters of the last row up to `at` the sum may misjudge
    Within within = Within::Row;
    bool done = false;
  };
  // The last row found to end in blanks longer than a stretch: where its text ends, the row's
  // width and doubts there, and how far only ' ' follows. An edit deep among those blanks goes on
  // from near it with the width they add, without reading them again.
  struct BlankTail {
    Column rowStart = 0;
    Column contentEnd = 0;
    qreal x = 0;
    int doubts = 0;
    Column spacesEnd = 0;
  };
  // The rows after the last edit as they were: once a new row begins where one of them began,
  // moved by `shift`, the rest are the same.
  struct Before {
    std::vector<Column> rows;
    std::size_t next = 0;
    Column shift = 0;
    Column meetFrom = 0;  // from here on the text around a row start is as it was
    Point point;
    std::optional<BlankTail> tail;
  };

  // Adds a row; true when it met an old row and the rest were taken over.
  bool Push(Column start);
  // The point lies among blanks [from, point) as wide as `blanksWidth`, which hang past the
  // row's end: when they are wider than a row, more than a shaped row long and as they were
  // before the last edit, the row ends as it ended then, and the rest is taken over.
  void MeetAmongBlanks(Column from, qreal blanksWidth);
  // Moves the point on over known spaces it lies among, hanging past a row's end.
  void PassKnownSpaces();
  // Wraps what `stretch` tells of the line; false when it is too short to go on.
  bool Wrap(const LineStretch& stretch);
  // The point among the blanks of tail_ just before `column`, when they lie deep enough in them
  // for the rows up to there to stay after an edit at `column`.
  std::optional<Point> AmongTailBlanks(Column column) const;
  // The old rows were taken over from old column `oldAt` on: so is the old tail, if it lies there.
  // (`reached`: where the new wrapping was).
  void TakeOverTail(const Before& old, Column oldAt, Column reached);

  const LineSource& source_;
  std::uint64_t line_;
  CharacterAdvances& advances_;
  qreal width_;
  Column length_;
  std::vector<Column> rows_;
  Point point_;
  std::optional<Before> before_;
  std::optional<BlankTail> tail_;
  std::optional<Spaces> knownSpaces_;
  // How long the next stretch read is.
  Column stretchColumns_;
};

}  // namespace output_list
