/*
 * Maps colour names to the application palette's active group and paints widget backgrounds with
 * them. The palette is read at each call, so a painted widget keeps its colour until
 * PaintBackground runs again.
 */
#include "ui/platform/system_colors.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

QColor SystemColor(TColor color) {
  const QPalette palette = QApplication::palette();
  switch (color) {
    case TColor::clMenuHighlight:
      return palette.color(QPalette::Active, QPalette::Highlight);
    case TColor::clGradientActiveCaption: {
      // The pale end of an active title bar's gradient: the highlight colour washed with the
      // window background, as the palette has no title-bar colours.
      const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
      const QColor base = palette.color(QPalette::Active, QPalette::Base);
      // The weights add up to 1, keeping each channel in range: highlight 0.2 over base 1.0 gives
      // 0.06 + 0.7 = 0.76.
      return QColor::fromRgbF(0.3f * highlight.redF() + 0.7f * base.redF(),
                              0.3f * highlight.greenF() + 0.7f * base.greenF(),
                              0.3f * highlight.blueF() + 0.7f * base.blueF());
    }
    case TColor::clWindow:
      return palette.color(QPalette::Active, QPalette::Base);
    case TColor::clWindowText:
      return palette.color(QPalette::Active, QPalette::Text);
  }
  return {};
}

void PaintBackground(QWidget* widget, TColor color) {
  // Changing a copy of the widget's own palette keeps its other roles.
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, SystemColor(color));
  widget->setPalette(palette);
  widget->setBackgroundRole(QPalette::Window);
  // Without this a child widget would let its parent's background show.
  widget->setAutoFillBackground(true);
}
