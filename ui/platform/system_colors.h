// The named system colours of the designed windows, mapped onto the toolkit's palette.
#pragma once

#include <QColor>

enum class TColor { clMenuHighlight, clGradientActiveCaption, clWindow, clWindowText };

class QWidget;

QColor SystemColor(TColor color);

// Fills the widget's background with the colour, whatever its parent's is.
void PaintBackground(QWidget* widget, TColor color);
