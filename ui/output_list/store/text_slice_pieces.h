// What a TextSlice holds: its pieces in order and the budget of the store they came from.
#pragma once

#include <memory>
#include <vector>

#include "ui/output_list/store/chunk_budget.h"
#include "ui/output_list/store/piece.h"
#include "ui/output_list/store/text_counts.h"
#include "ui/output_list/store/text_store.h"

namespace output_list {

struct TextSlice::Pieces {
  std::vector<Piece> pieces;
  TextCounts counts;
  std::shared_ptr<Budget> budget;
};

}  // namespace output_list
