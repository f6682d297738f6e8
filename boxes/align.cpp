// Moving a box or one of its edges so that a picked corner lands on a fixed corner ("a").
#include "boxes/box_table.h"
#include "screen/screen.h"

namespace {

constexpr int WholeBoxMode = 0;
constexpr int HorizontalEdgeMode = 1;
constexpr int VerticalEdgeMode = 2;

// The other corner of the edge a corner shares in each edge mode; corner 0 has none.
constexpr int HorizontalPartner[5] = {0, UR, UL, LL, LR};
constexpr int VerticalPartner[5] = {0, LL, LR, UR, UL};

// One stage of the dialog: corner keys pick a corner of the current box, "+" and "-" change the box.
// Returns the key that ends the stage, Esc or Enter.
Key PickCorner(const char* prompt, int& box, int& corner) {
  for (;;) {
    ShowPrompt(prompt);
    Key key = WaitKey();
    if (EditorState.MessageShown) ClearMessage();
    int picked = CornerFromKey(key);
    if (key == '+' || key == '-') {
      if (key == '+') NextBox();
      else PreviousBox();
      box = BoxTable.CurrentBox;
    } else if (picked != 0) {
      EraseCornerMark(box, corner, MarkHalfSize1);
      corner = picked;
      DrawCornerMark(box, corner, SolidStyle, MarkHalfSize1);
    } else if (key == KeyEnter || key == KeyEsc) {
      return key;
    } else {
      ShowMessage("Unrecognized command.");
    }
  }
}

void MoveCorner(int box, int corner, float dx, float dy) {
  if (corner == 0) return;
  BoxTable.CornerX[box][corner] += dx;
  BoxTable.CornerY[box][corner] += dy;
}

}  // namespace

int AlignMode() {
  switch (5 * EditorState.SelectedCorner1 + EditorState.SelectedCorner2) {
    case 7: case 11: case 19: case 23: return HorizontalEdgeMode;
    case 9: case 21: case 13: case 17: case 8: return VerticalEdgeMode;
    default: return WholeBoxMode;
  }
}

void AlignBoxes() {
  int current = BoxTable.CurrentBox;
  EraseCornerMark(current, EditorState.SelectedCorner1, MarkHalfSize1);
  EraseCornerMark(current, EditorState.SelectedCorner2, MarkHalfSize2);
  DrawBox(current, SolidStyle);
  int mode = AlignMode();
  // Corner 0, never picked, reads as the origin: column 0 of the corner table stays zero.
  int fixedCorner = 0;
  int fixedBox = BoxTable.CurrentBox;
  if (PickCorner("Pick the fixed corner then hit return.", fixedBox, fixedCorner) != KeyEnter) return;
  int movedCorner = 0;
  int movedBox = BoxTable.CurrentBox;
  if (PickCorner("Pick the corner to be moved. ", movedBox, movedCorner) != KeyEnter) return;
  // The moved box is the one current when the dialog ends.
  movedBox = BoxTable.CurrentBox;
  DrawCornerMark(movedBox, movedCorner, SolidStyle, MarkHalfSize1);

  float dx = BoxTable.CornerX[fixedBox][fixedCorner] - BoxTable.CornerX[movedBox][movedCorner];
  float dy = BoxTable.CornerY[fixedBox][fixedCorner] - BoxTable.CornerY[movedBox][movedCorner];
  if (dx == 0 && dy == 0) return;
  EditorState.Modified = true;
  EraseCornerMark(movedBox, movedCorner, MarkHalfSize1);
  EraseCornerMark(fixedBox, fixedCorner, MarkHalfSize1);
  EraseBox(movedBox);
  if (mode == WholeBoxMode) {
    for (int each = UL; each <= LL; ++each) MoveCorner(movedBox, each, dx, dy);
  } else {
    const int* partner = mode == HorizontalEdgeMode ? HorizontalPartner : VerticalPartner;
    MoveCorner(movedBox, movedCorner, dx, dy);
    MoveCorner(movedBox, partner[movedCorner], dx, dy);
  }
  ComputeHomeMark(movedBox);
  DrawBox(movedBox, SolidStyle);
}
