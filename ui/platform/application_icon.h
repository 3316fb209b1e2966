// The application's icon, "MAINICON": the icon of its taskbar entry and of every window of it.
#pragma once

#include <QIcon>

// Every drawn size (16 to 256 pixels), so that the desktop takes the one it shows rather than
// scaling one picture.
QIcon ApplicationIcon();
