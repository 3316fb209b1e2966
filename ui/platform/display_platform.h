// Which display platform the toolkit takes, and whether it can open a display there: both settled
// before the application object is made, since the toolkit aborts where it cannot open one.
#pragma once

#include <string>

// In a Wayland session where the user has chosen no platform (QT_QPA_PLATFORM unset), the X
// platform first and Wayland after it: a Wayland client cannot place its windows, and the
// designed windows stand where the design puts them; where no X server answers, Wayland alone,
// so that the toolkit says nothing of the X platform it cannot use. A platform the user chose is
// kept.
void ChooseDisplayPlatform();

// Why none of the platforms the toolkit is to try can open a display, as one line ("cannot open a
// display: set DISPLAY or WAYLAND_DISPLAY"); empty when one of them can, or when one needs no
// display (offscreen, vnc...).
std::string DisplayProblem();
