// Another program may destroy a window of ours on the X server (as `xdotool windowclose` does):
// the toolkit goes on without it, and a run without its main window can never be ended.
#pragma once

#include <string>

class QWidget;

// Once `window` is destroyed by anyone but the toolkit, writes "<title>: <reason>" on standard
// error and ends the process with the status 1, as the end of the X connection ends it. Nothing
// happens on other platforms, nor when the toolkit itself destroys the window.
void EndWhenDestroyedFromOutside(QWidget* window, const std::string& title);
