#include "engine/series_operator.h"

#include <limits>

#include "engine/failures.h"

namespace engine {
namespace {

// Wrap-around arithmetic is done on unsigned values, where it is defined, and read back as
// signed, which C++20 defines as the same 32-bit pattern.
using Pattern = std::uint32_t;

Integer Divide(Integer left, Integer right) {
  if (right == 0) throw EDivByZero();
  if (left == std::numeric_limits<Integer>::min() && right == -1) throw EIntOverflow();
  return left / right;
}

}  // namespace

Integer ApplySeriesOperator(SeriesOperator op, Integer left, Integer right) {
  const auto l = static_cast<Pattern>(left);
  const auto r = static_cast<Pattern>(right);
  switch (op) {
    case SeriesOperator::Add:
      return static_cast<Integer>(l + r);
    case SeriesOperator::Subtract:
      return static_cast<Integer>(l - r);
    case SeriesOperator::Multiply:
      return static_cast<Integer>(l * r);
    case SeriesOperator::Divide:
      return Divide(left, right);
  }
  return 0;  // every enumerator is handled above
}

}  // namespace engine
