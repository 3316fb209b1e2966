/*
 * Keeps exceptions from reaching the toolkit, posting the first and muting those that follow; once
 * a query has failed, a successful paint no longer lifts the mute, only a text change.
 */
#include "ui/output_list/widget/fallback_reports.h"

#include <exception>

namespace output_list {

bool FallbackReports::Run(Kind kind, FunctionRef<void()> work) noexcept {
  try {
    work();
    if (kind == Kind::Paint && !queryFailed_) reported_.End();
    return true;
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    if (reported_.First(failure)) guard_.Post(failure);
    if (kind == Kind::Query) queryFailed_ = true;
    return false;
  }
}

void FallbackReports::TextChanged() noexcept {
  reported_.End();
  queryFailed_ = false;
}

}  // namespace output_list
