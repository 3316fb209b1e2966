// The output list: a multi-line edit box of our own, built for texts of any size. It consists of
// the store (text_store.h: the text as pieces, no Qt), the edit history (edit_history.h), the
// layout of the lines on screen (line_layout.h, view_layout.h) and this widget, which paints the
// lines and takes the user's input. Every event handler runs through the guarded dispatch.
#pragma once

#include <QWidget>
#include <memory>
#include <string_view>

#include "ui/controls.h"
#include "ui/output_list/edit_history.h"
#include "ui/output_list/text_store.h"

namespace engine {
class SeriesRun;
}

// Multi-line edit box: word wrap at word boundaries, no scroll bars, Enter inserts a line break,
// Tab moves on to the next control, flat with a thin border on the window background colour.
class TMemo : public QWidget {
 public:
  TMemo(QWidget* parent, const QString& name, TBounds bounds);
  ~TMemo() override;

  // The append rule of the output list; the caret goes to the end and the end is shown. The
  // appends between BeginAppends and EndAppends make one undo step and one repaint.
  void AppendLine(std::string_view line);
  void AppendRun(const std::shared_ptr<const engine::SeriesRun>& run);
  void BeginAppends();
  void EndAppends();

  const output_list::TextStore& Store() const;
  // The whole text as the toolkit's string (for small texts: tests, accessibility of a few
  // characters); raises EOutOfMemory beyond the capacity.
  QString toPlainText() const;

  // Caret and selection as byte offsets into the store's text; the anchor is where the
  // selection began, the caret where it ends.
  std::uint64_t CaretOffset() const;
  std::uint64_t AnchorOffset() const;
  void SetSelection(std::uint64_t anchor, std::uint64_t caret);
  bool HasSelection() const { return AnchorOffset() != CaretOffset(); }

  // ... the view's helper adds the rest (the first line shown, undo and redo, clipboard, ...).

 private:
  struct View;
  std::unique_ptr<View> view_;
};
