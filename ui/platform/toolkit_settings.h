// The toolkit's own settings in the environment that it cannot use: a scale factor that is not a
// positive number crashes it or leaves the program without a window, and one too large makes the
// windows larger than any screen and the program too slow to answer.
#pragma once

#include <string>

// Removes each such setting from the environment before the application object is made, with one
// line on standard error for each ("<programName>: QT_SCALE_FACTOR=-1 is ignored: ...").
void IgnoreUnusableToolkitSettings(const std::string& programName);
