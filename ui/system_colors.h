// The named system colours of the designed windows, mapped onto the toolkit's palette.
#pragma once

#include <QColor>

enum class TColor { clMenuHighlight, clGradientActiveCaption, clWindow, clWindowText };

QColor SystemColor(TColor color);
