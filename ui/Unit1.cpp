#include "ui/Unit1.h"

#include "engine/series_output.h"
#include "ui/Unit2.h"
#include "ui/output_list/store/memory_capacity.h"
#include "ui/toolkit/application.h"

TForm1* Form1 = nullptr;
engine::TemplateRow MainTemplateRow;

namespace {

// Cells are 121 by 19 pixels in three rows of six; neighbours share a border column, and the
// sixth column starts at 599.
TBounds CellBounds(int cell) {
  constexpr int kColumnLefts[] = {0, 120, 240, 360, 480, 599};
  const int index = cell - 1;
  return {kColumnLefts[index % 6], 8 + 32 * (index / 6), 121, 19};
}

// A press on a cell selects it and leaves its text as typed, so no middle-button paste. Screen
// readers call a cell by its number in the row.
TEdit* NewCell(QWidget* parent, int cell) {
  auto* edit = new TEdit(parent, QStringLiteral("Edit%1").arg(cell), CellBounds(cell));
  edit->SetMiddleButtonPaste(false);
  edit->setAccessibleName(QStringLiteral("第 %1 格").arg(cell));
  return edit;
}

}  // namespace

TForm1::TForm1()
    : TForm({.caption = "Form1",
             .position = {192, 107},
             .clientSize = {728, 377},
             .color = TColor::clMenuHighlight,
             .autoScroll = true}),
      // Created in tab order, which is the order the toolkit's focus chain follows.
      Edit1(NewCell(ClientArea(), 1)),
      Edit3(NewCell(ClientArea(), 3)),
      Edit4(NewCell(ClientArea(), 4)),
      Edit5(NewCell(ClientArea(), 5)),
      Edit6(NewCell(ClientArea(), 6)),
      Edit7(NewCell(ClientArea(), 7)),
      Edit8(NewCell(ClientArea(), 8)),
      Edit9(NewCell(ClientArea(), 9)),
      Edit10(NewCell(ClientArea(), 10)),
      Edit11(NewCell(ClientArea(), 11)),
      Edit12(NewCell(ClientArea(), 12)),
      Edit13(NewCell(ClientArea(), 13)),
      Edit14(NewCell(ClientArea(), 14)),
      Edit16(NewCell(ClientArea(), 16)),
      Edit17(NewCell(ClientArea(), 17)),
      Edit18(NewCell(ClientArea(), 18)),
      Button1(new TButton(ClientArea(), "Button1", {0, 104, 129, 25}, "記憶")),
      Edit2(NewCell(ClientArea(), 2)),
      Edit15(NewCell(ClientArea(), 15)),
      // The output list holds at most what the machine and the process's address-space limit
      // allow (ui/output_list/memory_capacity.h); beyond it an append fails with nothing lost.
      Memo1(new TMemo(ClientArea(), "Memo1", QRect(0, 168, 721, 209), *Application,
                      output_list::OutputListCapacity(output_list::ReadMemoryFacts()))),
      Button2(new TButton(ClientArea(), "Button2", {152, 104, 129, 25}, "設定輸出倍數")),
      Button4(new TButton(ClientArea(), "Button4", {296, 104, 129, 25}, "輸出")),
      Button5(new TButton(ClientArea(), "Button5", {448, 104, 129, 25}, "儲存")),
      Button6(new TButton(ClientArea(), "Button6", {592, 104, 129, 25}, "結束程式")),
      Edit19(new TEdit(ClientArea(), "Edit19", {0, 144, 313, 19},
                       "請直接在要作修改的格子上按一下滑鼠左鍵")),
      Edit20(new TEdit(ClientArea(), "Edit20", {320, 144, 209, 19}, "在此輸入運算符號")),
      Edit21(new TEdit(ClientArea(), "Edit21", {536, 144, 185, 19}, "此輸入值")),
      cells_{Edit1,  Edit2,  Edit3,  Edit4,  Edit5,  Edit6,  Edit7,  Edit8,  Edit9,
             Edit10, Edit11, Edit12, Edit13, Edit14, Edit15, Edit16, Edit17, Edit18},
      fields_(cells_, Edit19, Edit20, Edit21, Memo1) {
  FitScrollRangeToControls();
  // What screen readers call the fields that have no caption.
  Edit19->setAccessibleName(QStringLiteral("起始值"));
  Edit20->setAccessibleName(QStringLiteral("運算符號"));
  Edit21->setAccessibleName(QStringLiteral("步進值"));
  Memo1->setAccessibleName(QStringLiteral("輸出清單"));

  Button1->OnClick = [this](QObject* sender) { Button1Click(sender); };
  Button2->OnClick = [this](QObject* sender) { Button2Click(sender); };
  Button4->OnClick = [this](QObject* sender) { Button4Click(sender); };
  Button6->OnClick = [this](QObject* sender) { Button6Click(sender); };
  using MouseDownHandler =
      void (TForm1::*)(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int);
  constexpr MouseDownHandler kMouseDownHandlers[engine::kCellCount] = {
      &TForm1::Edit1MouseDown,  &TForm1::Edit2MouseDown,  &TForm1::Edit3MouseDown,
      &TForm1::Edit4MouseDown,  &TForm1::Edit5MouseDown,  &TForm1::Edit6MouseDown,
      &TForm1::Edit7MouseDown,  &TForm1::Edit8MouseDown,  &TForm1::Edit9MouseDown,
      &TForm1::Edit10MouseDown, &TForm1::Edit11MouseDown, &TForm1::Edit12MouseDown,
      &TForm1::Edit13MouseDown, &TForm1::Edit14MouseDown, &TForm1::Edit15MouseDown,
      &TForm1::Edit16MouseDown, &TForm1::Edit17MouseDown, &TForm1::Edit18MouseDown};
  for (int cell = 1; cell <= engine::kCellCount; ++cell) {
    Cell(cell)->OnMouseDown = std::bind_front(kMouseDownHandlers[cell - 1], this);
  }

  MainTemplateRow.ClearFlags();
}

void TForm1::Button1Click(QObject*) {
  MainTemplateRow.Memorize(fields_);
}

void TForm1::Button2Click(QObject*) {
  Form2->show();
  Form2->raise();
  Form2->activateWindow();
}

void TForm1::Button4Click(QObject*) {
  // The whole output is one undo step. Lines appended before a failure stay, and the failure
  // goes on to the application's error box.
  const TMemo::AppendGroup appends = fields_.BeginOutput();
  engine::OutputSeries(MainTemplateRow, fields_);
}

void TForm1::Button6Click(QObject*) {
  close();
}

void TForm1::SelectCell(int cell) {
  MainTemplateRow.SelectCell(cell, fields_);
}

// The eighteen cells select themselves alike; each handler is bound to its own cell.
void TForm1::Edit1MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  SelectCell(1);
}
void TForm1::Edit2MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  SelectCell(2);
}
void TForm1::Edit3MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  SelectCell(3);
}
void TForm1::Edit4MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  SelectCell(4);
}
void TForm1::Edit5MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  SelectCell(5);
}
void TForm1::Edit6MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  SelectCell(6);
}
void TForm1::Edit7MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  SelectCell(7);
}
void TForm1::Edit8MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  SelectCell(8);
}
void TForm1::Edit9MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  SelectCell(9);
}
void TForm1::Edit10MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  SelectCell(10);
}
void TForm1::Edit11MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  SelectCell(11);
}
void TForm1::Edit12MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  SelectCell(12);
}
void TForm1::Edit13MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  SelectCell(13);
}
void TForm1::Edit14MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  SelectCell(14);
}
void TForm1::Edit15MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  SelectCell(15);
}
void TForm1::Edit16MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  SelectCell(16);
}
void TForm1::Edit17MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  SelectCell(17);
}
void TForm1::Edit18MouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  SelectCell(18);
}
