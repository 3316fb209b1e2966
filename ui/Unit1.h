// The main window: the template row of eighteen cells, the start, operator and step fields, the
// output list and the five buttons.
#pragma once

#include <array>

#include "engine/template_row.h"
#include "ui/control_fields.h"
#include "ui/output_list/widget/memo.h"
#include "ui/toolkit/controls.h"
#include "ui/toolkit/form.h"

// Handlers pass the work on to MainTemplateRow, the line-count window or close(); the form keeps
// no engine state, only the controls and fields_, through which the engine reads and writes them.
class TForm1 : public TForm {
 public:
  TForm1();

  // The controls, in tab order.
  TEdit* Edit1;
  // Members are initialised in declaration order, whatever the constructor's list says, so moving
  // a line here moves that control in the tab order: Edit2 follows Button1, not Edit1.
  TEdit* Edit3;
  TEdit* Edit4;
  TEdit* Edit5;
  TEdit* Edit6;
  TEdit* Edit7;
  TEdit* Edit8;
  TEdit* Edit9;
  TEdit* Edit10;
  TEdit* Edit11;
  TEdit* Edit12;
  TEdit* Edit13;
  TEdit* Edit14;
  TEdit* Edit16;
  TEdit* Edit17;
  TEdit* Edit18;
  TButton* Button1;
  TEdit* Edit2;
  TEdit* Edit15;
  TMemo* Memo1;
  TButton* Button2;
  TButton* Button4;
  TButton* Button5;
  TButton* Button6;
  TEdit* Edit19;
  TEdit* Edit20;
  TEdit* Edit21;

  void Button1Click(QObject* sender);
  void Button2Click(QObject* sender);
  void Button4Click(QObject* sender);
  // The cell handlers share one signature so that the constructor can keep them in a table indexed
  // by cell - 1: entry 4 is Edit5MouseDown, which selects cell 5.
  void Edit1MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int);
  void Edit2MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int);
  void Edit3MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int);
  void Edit4MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int);
  void Edit5MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int);
  void Edit6MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int);
  void Edit7MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int);
  void Edit8MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int);
  void Edit9MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int);
  void Edit10MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int);
  void Edit11MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int);
  void Edit12MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int);
  void Edit13MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int);
  void Edit14MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int);
  void Edit15MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int);
  void Edit16MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int);
  void Edit17MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int);
  void Edit18MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int);
  void Button6Click(QObject* sender);

  // The edit box of cell 1 to 18.
  TEdit* Cell(int cell) const { return cells_.at(cell - 1); }

 private:
  void SelectCell(int cell);

  // In number order, unlike the declarations above: Edit2 is at index 1. Cell() looks up with
  // at(), so cell 0 or 19 throws std::out_of_range.
  std::array<TEdit*, engine::kCellCount> cells_;
  // Built from cells_ and the control pointers, so it must stay declared after them.
  ControlFields fields_;
};

// TApplication::CreateForm stores a window only after its constructor returns, so code run during
// construction must use `this`.
extern TForm1* Form1;

// The template row of the run: it outlives the main window and is not part of it.
extern engine::TemplateRow MainTemplateRow;
