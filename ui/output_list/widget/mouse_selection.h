// How a drag of the mouse selects: by characters after a press, by words after a double click,
// by whole lines after a triple click, as the toolkit's edit boxes do; and where a drag of the
// selection itself may start.
#pragma once

#include <QPointF>
#include <cstdint>

namespace output_list {

struct EditorState;

class MouseSelection {
 public:
  // A press at `offset` (without Shift): the caret goes there and the drag selects characters.
  void Pressed(EditorState& state, std::uint64_t offset);
  // A double click: the word at `offset` is selected, and a drag extends it by words.
  void DoubleClicked(EditorState& state, std::uint64_t offset);
  // A triple click: the line of the caret that the double click left, with its break, whatever
  // the view showed under the pointer since; a drag extends it by lines.
  void TripleClicked(EditorState& state);
  // The pointer at `offset` (x `pointX` in text-area pixels) while the button is held, or a
  // Shift+click there: the selection reaches it in the unit the drag selects by.
  void ExtendTo(EditorState& state, std::uint64_t offset, qreal pointX);

 private:
  enum class Unit { Characters, Words, Lines };
  void ExtendByWords(EditorState& state, std::uint64_t offset, qreal pointX);
  void ExtendByLines(EditorState& state, std::uint64_t offset);

  Unit unit_ = Unit::Characters;
  // What the double or triple click selected.
  std::uint64_t begin_ = 0;
  std::uint64_t end_ = 0;
};

}  // namespace output_list
