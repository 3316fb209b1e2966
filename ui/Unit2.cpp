/*
 * Builds the small window whose edit box supplies the line count, which ControlFields::CountText
 * reads from Form2 directly.
 */
#include "ui/Unit2.h"

TForm2* Form2 = nullptr;

TForm2::TForm2()
    : TForm({.caption = "Form2",
             .position = {356, 279},
             .clientSize = {330, 37},
             .color = TColor::clGradientActiveCaption,
             .borderless = true}) {
  Panel1 = new TPanel(ClientArea(), "Panel1", {0, 0, 321, 33}, TColor::clGradientActiveCaption);
  // A child of Panel1, so its position counts from the panel's corner, not the window's.
  Edit1 = new TEdit(Panel1, "Edit1", {8, 6, 241, 19});
  Edit1->setAccessibleName(QStringLiteral("輸出行數"));  // as screen readers call it
  Button1 = new TButton(Panel1, "Button1", {254, 8, 59, 17}, "確定");
  Button1->OnClick = [this](QObject* sender) { Button1Click(sender); };
}

void TForm2::Button1Click(QObject*) {
  close();
}
