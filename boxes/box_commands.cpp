// Creating, copying, deleting and replacing boxes; moving between boxes, selecting corners, dragging, steps.
#include "boxes/box_table.h"

#include "screen/screen.h"

namespace {

constexpr float UnitSquareX[5] = {0, 0, 1, 1, 0};
constexpr float UnitSquareY[5] = {0, 1, 1, 0, 0};

// Makes another box current: the old one turns dotted, the new one solid with the selection's marks.
void ShowCurrentBoxChange(int old) {
  if (BoxTable.CurrentBox == old) return;
  EraseBox(old);
  DrawBox(old, DottedStyle);
  EraseBox(BoxTable.CurrentBox);
  DrawBox(BoxTable.CurrentBox, SolidStyle);
}

void MoveCorner(int corner, Key key) {
  float step = EditorState.DragStep;
  int box = BoxTable.CurrentBox;
  switch (key) {
    case KeyRight: BoxTable.CornerX[box][corner] += step; break;
    case KeyLeft: BoxTable.CornerX[box][corner] -= step; break;
    case KeyUp: BoxTable.CornerY[box][corner] += step; break;
    case KeyDown: BoxTable.CornerY[box][corner] -= step; break;
    default: break;
  }
}

}  // namespace

void InsertBox() {
  if (BoxTable.BoxCount >= MaxBoxes) {
    ShowMessage("Can't define any more boxes.");
    return;
  }
  EditorState.Modified = true;
  if (BoxTable.BoxCount >= 1) {
    EraseBox(BoxTable.CurrentBox);
    DrawBox(BoxTable.CurrentBox, DottedStyle);
  }
  int box = ++BoxTable.BoxCount;
  std::copy(UnitSquareX, UnitSquareX + 5, BoxTable.CornerX[box]);
  std::copy(UnitSquareY, UnitSquareY + 5, BoxTable.CornerY[box]);
  BoxTable.CurrentBox = box;
  EditorState.SelectedCorner1 = 0;
  EditorState.SelectedCorner2 = 0;
  ComputeHomeMark(box);
  DrawBox(box, SolidStyle);
}

void CopyBox() {
  int source = BoxTable.CurrentBox;
  if (BoxTable.BoxCount >= MaxBoxes) {
    ShowMessage("Can't define any more boxes.");
    return;
  }
  EditorState.Modified = true;
  int copy = ++BoxTable.BoxCount;
  std::copy(BoxTable.CornerX[source], BoxTable.CornerX[source] + 5, BoxTable.CornerX[copy]);
  std::copy(BoxTable.CornerY[source], BoxTable.CornerY[source] + 5, BoxTable.CornerY[copy]);
  BoxTable.CurrentBox = copy;
  ComputeHomeMark(copy);
  EraseBox(source);
  DrawBox(source, DottedStyle);
  DrawBox(copy, SolidStyle);
}

void DeleteBox() {
  if (BoxTable.BoxCount <= 1) {
    ShowMessage("Can't delete the last box.");
    return;
  }
  EditorState.Modified = true;
  int deleted = BoxTable.CurrentBox;
  EraseBox(deleted);
  for (int box = deleted + 1; box <= BoxTable.BoxCount; ++box) {
    std::copy(BoxTable.CornerX[box], BoxTable.CornerX[box] + 5, BoxTable.CornerX[box - 1]);
    std::copy(BoxTable.CornerY[box], BoxTable.CornerY[box] + 5, BoxTable.CornerY[box - 1]);
    BoxTable.HomeMarkDX[box - 1] = BoxTable.HomeMarkDX[box];
    BoxTable.HomeMarkDY[box - 1] = BoxTable.HomeMarkDY[box];
  }
  --BoxTable.BoxCount;
  if (BoxTable.CurrentBox > 1) --BoxTable.CurrentBox;
  EraseBox(BoxTable.CurrentBox);
  DrawBox(BoxTable.CurrentBox, SolidStyle);
}

void NewDrawing() {
  if (!ConfirmDiscard()) return;
  ClearWholeScreen();
  BoxTable.BoxCount = 0;
  InsertBox();
}

void NextBox() {
  int old = BoxTable.CurrentBox;
  BoxTable.CurrentBox = old < BoxTable.BoxCount ? old + 1 : 1;
  ShowCurrentBoxChange(old);
}

void PreviousBox() {
  int old = BoxTable.CurrentBox;
  BoxTable.CurrentBox = old > 1 ? old - 1 : BoxTable.BoxCount;
  ShowCurrentBoxChange(old);
}

int CornerFromKey(Key key) {
  switch (key) {
    case KeyHome: return UL;
    case KeyPgUp: return UR;
    case KeyPgDn: return LR;
    case KeyEnd: return LL;
    default: return 0;
  }
}

void SelectCorners(Key key) {
  int box = BoxTable.CurrentBox;
  EraseCornerMark(box, EditorState.SelectedCorner1, MarkHalfSize1);
  EraseCornerMark(box, EditorState.SelectedCorner2, MarkHalfSize2);
  EditorState.SelectedCorner1 = CornerFromKey(key);
  ShowPrompt("Choose a second corner.");
  EditorState.SelectedCorner2 = CornerFromKey(WaitKey());
  DrawBox(box, SolidStyle);
}

void ClearSelection() {
  int box = BoxTable.CurrentBox;
  EraseCornerMark(box, EditorState.SelectedCorner1, MarkHalfSize1);
  EraseCornerMark(box, EditorState.SelectedCorner2, MarkHalfSize2);
  EditorState.SelectedCorner1 = 0;
  EditorState.SelectedCorner2 = 0;
  DrawBox(box, SolidStyle);
}

void DragBox(Key key) {
  EditorState.Modified = true;
  bool twoCorners = EditorState.SelectedCorner1 != 0 && EditorState.SelectedCorner2 != 0;
  EraseBox(BoxTable.CurrentBox);
  if (twoCorners) {
    MoveCorner(EditorState.SelectedCorner1, key);
    MoveCorner(EditorState.SelectedCorner2, key);
  } else {
    for (int corner = UL; corner <= LL; ++corner) MoveCorner(corner, key);
  }
  DrawBox(BoxTable.CurrentBox, SolidStyle);
}

void IncreaseSteps() {
  if (EditorState.DragStep < 0.5f && EditorState.RotateStep < 180) {
    EditorState.DragStep *= 2;
    EditorState.RotateStep *= 2;
  } else {
    ShowMessage("Can't increase step size.");
  }
}

void DecreaseSteps() {
  EditorState.DragStep /= 2;
  EditorState.RotateStep /= 2;
}
