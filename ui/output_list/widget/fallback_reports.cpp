#include "ui/output_list/widget/fallback_reports.h"

#include <exception>

namespace output_list {

bool FallbackReports::Run(Kind kind, FunctionRef<void()> work) noexcept {
  try {
    work();
    if (kind == Kind::Paint) paintFailing_ = false;
    return true;
  } catch (...) {
    if (!paintFailing_ && !queryFailed_) guard_.Post(std::current_exception());
    (kind == Kind::Paint ? paintFailing_ : queryFailed_) = true;
    return false;
  }
}

void FallbackReports::TextChanged() noexcept {
  paintFailing_ = false;
  queryFailed_ = false;
}

}  // namespace output_list
