// What a widget needs of the program's shell, handed to it rather than reached for: the guard its
// event handling runs in, and a place to post a failure where no box may open (paint, queries).
#pragma once

#include <exception>

#include "ui/guard/function_ref.h"

class EventGuard {
 public:
  virtual ~EventGuard() = default;

  // Runs `work`; a failure that escapes it is reported in the error box and the run goes on.
  virtual void HandleEvent(FunctionRef<void()> work) noexcept = 0;

  // Reports `failure` once the toolkit's current handling has returned: for work that must
  // answer or draw at once and so cannot wait for a box. Reports posted before the first one is
  // shown make one box.
  virtual void Post(std::exception_ptr failure) noexcept = 0;
};
