// The line-count window: a small borderless window holding the count field.
#pragma once

#include "ui/toolkit/controls.h"
#include "ui/toolkit/form.h"

class TForm2 : public TForm {
 public:
  TForm2();

  TPanel* Panel1;
  TEdit* Edit1;
  TButton* Button1;

  // Hides the window; the count field keeps its text.
  void Button1Click(QObject* sender);
};

extern TForm2* Form2;
