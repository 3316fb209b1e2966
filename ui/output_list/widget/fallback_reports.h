// The failures of what the toolkit asks the output list for at once (a picture, an answer): they
// cannot wait for a box, so the widget falls back and posts the failure to the error box. Each is
// reported once, never as a cascade: a paint that keeps failing, or queries that do, report
// nothing more until a paint succeeds again or the text changes.
#pragma once

#include "ui/guard/event_guard.h"
#include "ui/guard/function_ref.h"
#include "ui/guard/report_once.h"

namespace output_list {

class FallbackReports {
 public:
  enum class Kind { Paint, Query };

  explicit FallbackReports(EventGuard& guard) : guard_(guard) {}

  // Runs `work` for the toolkit; false when it failed, the failure then posted unless one still
  // stands reported.
  bool Run(Kind kind, FunctionRef<void()> work) noexcept;

  // The text changed: a failure from now on is a new one.
  void TextChanged() noexcept;

 private:
  EventGuard& guard_;
  // From the first failure until a paint succeeds or the text changes; a failed query ends it
  // only with the text.
  ReportOnce reported_;
  bool queryFailed_ = false;
};

}  // namespace output_list
