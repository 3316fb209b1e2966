// The desktop session's request to end the program (SIGTERM, as at log-out) closes the main
// window, so the run ends as when the user closes it.
#pragma once

#include <functional>

// How long the event loop has to take a SIGTERM before the process ends as the signal's default
// action would end it (killed by SIGTERM).
inline constexpr long kTerminationDeadlineMilliseconds = 500;

// Once the event loop runs, a SIGTERM runs `closeMainWindow` in it instead of killing the process;
// the caller runs it in its guard, since it is called from the toolkit. Should the loop not take
// the request within the deadline (it is held up, or has ended), the process ends as killed by the
// signal. Before the loop runs, a SIGTERM kills the process at once, as it always does. With the
// application object this ends: SIGTERM has its default action again.
void CloseOnTermination(std::function<void()> closeMainWindow);
