// Where a line may break, as the toolkit's line-break finder says, found quickly in the text most
// lines are made of (letters, digits, blanks and hyphens), where the finder spends most of the
// time of wrapping a long line; anywhere else the finder itself is asked.
#pragma once

#include <QString>
#include <QTextBoundaryFinder>
#include <memory>

namespace output_list {

class LineBreaks {
 public:
  // `text` must outlive this.
  explicit LineBreaks(const QString& text);
  ~LineBreaks();

  // The first line-break opportunity after `position`, or the text's length.
  qsizetype Next(qsizetype position);

 private:
  // Whether the line may break at `position` (0 < position < length), by its neighbours when
  // they tell; -1 when the finder must be asked.
  int ByNeighbours(qsizetype position) const;
  bool ByFinder(qsizetype position);

  const QString& text_;
  const char16_t* units_;
  qsizetype length_;
  std::unique_ptr<QTextBoundaryFinder> finder_;  // over the whole text, made once asked often
  int finderAsked_ = 0;
};

}  // namespace output_list
