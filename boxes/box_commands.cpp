// Creating, copying, deleting and replacing boxes; moving between boxes, selecting corners, dragging, steps.
#include "boxes/box_table.h"

#include "screen/screen.h"

namespace {

// The unit square that each new box starts as: corner 1 at (0,1), 2 at (1,1), 3 at (1,0) and 4 at
// the origin. Entry 0 is zero, so column 0 of the new row stays zero.
constexpr float UnitSquareX[5] = {0, 0, 1, 1, 0};
constexpr float UnitSquareY[5] = {0, 1, 1, 0, 0};

// Makes another box current: the old one turns dotted, the new one solid with the selection's marks.
void ShowCurrentBoxChange(int old) {
  // Selecting the box that is already current redraws nothing.
  if (BoxTable.CurrentBox == old) return;
  // Each box is erased before it is drawn in its new style, so no part of the old drawing is left
  // showing between the dots.
  EraseBox(old);
  DrawBox(old, DottedStyle);
  EraseBox(BoxTable.CurrentBox);
  DrawBox(BoxTable.CurrentBox, SolidStyle);
}

// A zero offset leaves the coordinate untouched, so that an arrow key changes only its own axis.
void MoveCorner(int corner, float dx, float dy) {
  int box = BoxTable.CurrentBox;
  if (dx != 0) BoxTable.CornerX[box][corner] += dx;
  if (dy != 0) BoxTable.CornerY[box][corner] += dy;
}

}  // namespace

void SelectBox(int box) {
  int old = BoxTable.CurrentBox;
  BoxTable.CurrentBox = box;
  ShowCurrentBoxChange(old);
}

void InsertBox() {
  if (BoxTable.BoxCount >= MaxBoxes) {
    ShowMessage("Can't define any more boxes.");
    return;
  }
  EditorState.Modified = true;
  // With no box yet, as after NewDrawing, there is nothing to dim. EraseBox runs while the old
  // selection still stands, so its marks go before the selection is cleared below.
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

void CopyBox() { CopyBoxMirrored(false, false); }

void CopyBoxMirrored(bool acrossX, bool acrossY) {
  int source = BoxTable.CurrentBox;
  if (BoxTable.BoxCount >= MaxBoxes) {
    ShowMessage("Can't define any more boxes.");
    return;
  }
  EditorState.Modified = true;
  // Only the corners are copied, not HomeMarkDX/DY, so ComputeHomeMark fills in the copy's home
  // mark below.
  int copy = ++BoxTable.BoxCount;
  std::copy(BoxTable.CornerX[source], BoxTable.CornerX[source] + 5, BoxTable.CornerX[copy]);
  std::copy(BoxTable.CornerY[source], BoxTable.CornerY[source] + 5, BoxTable.CornerY[copy]);
  // The mirror image of each corner keeps its number, so the copy's map is the mirror after the source's.
  for (int corner = UL; corner <= LL; ++corner) {
    // Example: corner 2 at (1,1), mirrored across x, becomes (0,1) and is still corner 2.
    if (acrossX) BoxTable.CornerX[copy][corner] = 1 - BoxTable.CornerX[copy][corner];
    if (acrossY) BoxTable.CornerY[copy][corner] = 1 - BoxTable.CornerY[copy][corner];
  }
  BoxTable.CurrentBox = copy;
  ComputeHomeMark(copy);
  EraseBox(source);
  DrawBox(source, DottedStyle);
  DrawBox(copy, SolidStyle);
}

// Example: with three boxes, deleting box 2 moves row 3 to row 2 and makes box 1 current. Deleting
// box 1 moves rows 2 and 3 down and leaves box 1, formerly box 2, current. The corner selection
// carries over to whichever box ends up current.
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
  // With the count at 0, InsertBox dims nothing and makes box 1 the unit square.
  BoxTable.BoxCount = 0;
  InsertBox();
}

void NextBox() {
  int old = BoxTable.CurrentBox;
  SelectBox(old < BoxTable.BoxCount ? old + 1 : 1);
}

void PreviousBox() {
  int old = BoxTable.CurrentBox;
  SelectBox(old > 1 ? old - 1 : BoxTable.BoxCount);
}

// Corner keys by their place on the keypad: Home is upper left, PgUp upper right, PgDn lower right
// and End lower left. Any other key gives 0, which callers read as no corner.
int CornerFromKey(Key key) {
  switch (key) {
    case KeyHome: return UL;
    case KeyPgUp: return UR;
    case KeyPgDn: return LR;
    case KeyEnd: return LL;
    default: return 0;
  }
}

// The first corner comes from the key that started the command and the second from the next key. A
// key that is not a corner key leaves that slot 0. The old marks are erased while they still sit
// at the old corners, and DrawBox then redraws the outline and the new marks.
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
  float step = EditorState.DragStep;
  // Example: a step of 0.25 and Right give (0.25, 0), and Up adds to y. Any other key gives a zero
  // offset.
  float dx = key == KeyRight ? step : key == KeyLeft ? -step : 0;
  float dy = key == KeyUp ? step : key == KeyDown ? -step : 0;
  bool twoCorners = EditorState.SelectedCorner1 != 0 && EditorState.SelectedCorner2 != 0;
  // One corner selected twice moves twice.
  const int selected[2] = {EditorState.SelectedCorner1, EditorState.SelectedCorner2};
  if (twoCorners) MoveCorners(selected, 2, dx, dy);
  else MoveCorners(AllCorners, 4, dx, dy);
}

// The home mark keeps its stored offset from corner 1, because it is not recomputed here.
void MoveCorners(const int* corners, int count, float dx, float dy) {
  EditorState.Modified = true;
  EraseBox(BoxTable.CurrentBox);
  for (int i = 0; i < count; ++i) MoveCorner(corners[i], dx, dy);
  DrawBox(BoxTable.CurrentBox, SolidStyle);
}

void PlaceCorners(const float* x, const float* y) {
  int box = BoxTable.CurrentBox;
  EditorState.Modified = true;
  EraseBox(box);
  std::copy(x + 1, x + 5, BoxTable.CornerX[box] + 1);
  std::copy(y + 1, y + 5, BoxTable.CornerY[box] + 1);
  ComputeHomeMark(box);
  DrawBox(box, SolidStyle);
}

void IncreaseSteps() {
  // Both steps double together, so their ratio holds. Example: drag 0.25 and rotate 90 become 0.5
  // and 180, after which the next press is refused.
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
