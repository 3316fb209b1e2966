#include "ui/toolkit/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QScrollArea>
#include <QShowEvent>
#include <QStringList>
#include <QVBoxLayout>

#include "ui/platform/window_manager_hints.h"
#include "ui/toolkit/application.h"

QFont DesignedFont() {
  QFont font;
  font.setFamilies({"MS Sans Serif", "DejaVu Sans", "WenQuanYi Micro Hei", "Noto Sans CJK TC"});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

namespace {

// Under a style sheet the toolkit hands a widget's font to no child made after the widget was
// polished (the scrolled client area is polished as soon as it goes into its scroller), so every
// control would draw in the application's font: the sheet gives the designed font to all. The
// edit boxes' menus keep the application's font, as the system's menus do.
QString FontRule() {
  const auto rule = [](const QString& selector, const QFont& font) {
    QStringList families;
    for (const QString& family : font.families()) families << QStringLiteral("\"%1\"").arg(family);
    if (families.isEmpty()) families << QStringLiteral("\"%1\"").arg(font.family());
    const QString size = font.pixelSize() > 0 ? QStringLiteral("%1px").arg(font.pixelSize())
                                              : QStringLiteral("%1pt").arg(font.pointSizeF());
    return QStringLiteral("%1 { font-size: %2; font-family: %3; }")
        .arg(selector, size, families.join(QStringLiteral(", ")));
  };
  return rule(QStringLiteral("*"), DesignedFont()) + QLatin1Char(' ') +
         rule(QStringLiteral("QMenu"), QApplication::font());
}

// Flat look: edit boxes get a thin single-line border instead of a sunken edge (the memo paints
// the same border itself).
// A style sheet on the window takes the scrolled area's background out of the palette's hands,
// so the area is coloured here as well.
QString FormStyleSheet(TColor color) {
  const QString window = SystemColor(TColor::clWindow).name();
  const QString text = SystemColor(TColor::clWindowText).name();
  return FontRule() + QStringLiteral(
                          " QLineEdit { border: 1px solid %1; background: %2; color: %1;"
                          " padding: 0px; }"
                          " #clientArea, QScrollArea#formScroller { background: %3; }")
                          .arg(text, window, SystemColor(color).name());
}

}  // namespace

TForm::TForm(const TFormDesign& design) : QWidget(nullptr), borderless_(design.borderless) {
  Qt::WindowFlags flags = Qt::Window;
  if (design.borderless) flags |= Qt::FramelessWindowHint;
  setWindowFlags(flags);
  setWindowTitle(design.caption);
  setFont(DesignedFont());
  setStyleSheet(FormStyleSheet(design.color));
  PaintBackground(this, design.color);
  move(design.position);
  // A window without a frame has no edge to resize it by, and it keeps its size however asked.
  if (borderless_) {
    setFixedSize(design.clientSize);
  } else {
    resize(design.clientSize);
  }

  if (design.autoScroll) {
    scrollArea_ = new QScrollArea(this);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(false);
    scrollArea_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scrollArea_->setObjectName("formScroller");
    // The scroll bars are the window's own, not a control: it takes no keyboard focus.
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    clientArea_ = new QWidget;
    clientArea_->setObjectName("clientArea");
    PaintBackground(clientArea_, design.color);
    scrollArea_->setWidget(clientArea_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollArea_);
  } else {
    clientArea_ = this;
  }
}

void TForm::FitScrollRangeToControls() {
  if (!scrollArea_) return;
  QRect extent;
  for (const QObject* child : clientArea_->children()) {
    if (const auto* control = qobject_cast<const QWidget*>(child)) {
      extent = extent.united(control->geometry());
    }
  }
  clientArea_->resize(extent.x() + extent.width(), extent.y() + extent.height());
}

void TForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window that comes back from being minimised is still mapped: its hints stand.
  if (event->spontaneous()) return;
  DispatchEvent([this] {
    if (borderless_) HintFixedInPlace(this);
    if (Application->MainForm() != this) HintNoTaskbarEntry(this);
  });
}

void TForm::closeEvent(QCloseEvent* event) {
  event->accept();
  if (!Application) return;
  DispatchEvent([this] {
    QWidget* mainForm = Application->MainForm();
    if (mainForm == this) {
      Application->Terminate();
    } else if (mainForm && isActiveWindow()) {
      // Activation passes to the main window, whatever the window manager would choose.
      mainForm->activateWindow();
    }
  });
}

void TForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !Application ||
      Application->MainForm() != this) {
    return;
  }
  DispatchEvent([this] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (auto* form = dynamic_cast<TForm*>(window); form && form != this) {
        form->FollowMainForm(isMinimized());
      }
    }
  });
}

void TForm::FollowMainForm(bool minimised) {
  if (minimised && isVisible()) {
    hiddenWithMainForm_ = true;
    hide();
  } else if (!minimised && hiddenWithMainForm_) {
    hiddenWithMainForm_ = false;
    // Back as it was, leaving the activation to the main window the user restores.
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
  }
}
