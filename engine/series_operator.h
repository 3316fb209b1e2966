// The four series operators on Integers: "+", "-" and "*" wrap around, "/" truncates toward zero.
#pragma once

#include <array>
#include <string_view>

#include "engine/text.h"

namespace engine {

enum class SeriesOperator { Add, Subtract, Multiply, Divide };

struct SeriesOperatorSpelling {
  SeriesOperator op;
  std::string_view text;
};

// The operators in the order series output tries them, with the text the user types for each.
inline constexpr std::array<SeriesOperatorSpelling, 4> kSeriesOperators{{
    {SeriesOperator::Add, "+"},
    {SeriesOperator::Subtract, "-"},
    {SeriesOperator::Multiply, "*"},
    {SeriesOperator::Divide, "/"},
}};

// Applies the operator to left and right. Division raises EDivByZero for a right operand of 0
// and EIntOverflow for -2147483648 / -1; the other operators never fail.
Integer ApplySeriesOperator(SeriesOperator op, Integer left, Integer right);

}  // namespace engine
