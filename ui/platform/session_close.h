// The desktop session's request to end the program (SIGTERM, as at log-out) closes the main
// window, so the run ends as when the user closes it.
#pragma once

#include <functional>

// From now on a SIGTERM runs `closeMainWindow` in the event loop instead of killing the process;
// the caller runs it in its guard, since it is called from the toolkit.
void CloseOnTermination(std::function<void()> closeMainWindow);
