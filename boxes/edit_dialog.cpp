// The edit dialog ("e"): typed rotation, position and step sizes.
#include <cstdlib>

#include "boxes/box_table.h"
#include "screen/screen.h"

namespace {

// The typed angle, in degrees, is where edge 1→2 should point, and the box turns by the difference
// from its present direction. Example: an edge at 30° and 90 typed give a 60° turn.
void SetRotation() {
  ShowPrompt("Enter the rotation: ");
  float wantedDegrees = LeadingNumber(ReadLine(true));
  int box = BoxTable.CurrentBox;
  float edgeX = BoxTable.CornerX[box][UR] - BoxTable.CornerX[box][UL];
  float edgeY = BoxTable.CornerY[box][UR] - BoxTable.CornerY[box][UL];
  float present = AngleOf(edgeX, edgeY);
  float wanted = DegreesToRadians(wantedDegrees);
  float turn = wanted - present;
  RotateBox(turn);
}

void SetStepSize() {
  ShowPrompt("(D)rag step size or (R)otate step size: ");
  Key key = WaitKey();
  // Only lowercase 'd' and 'r' are tested; any other key ends the dialog with both steps
  // unchanged.
  if (key == 'd') {
    ShowPrompt("Enter the drag step size: ");
    ReadNumbers(1, true, &EditorState.DragStep);
  } else if (key == 'r') {
    ShowPrompt("Enter the rotate step size: ");
    ReadNumbers(1, true, &EditorState.RotateStep);
  }
}

// Two different corners next to each other along an edge: 1-2, 2-3, 3-4 or 4-1.
bool AdjacentCorners(int first, int second) {
  if (first == 0 || second == 0 || first == second) return false;
  int apart = std::abs(first - second);
  // Example: 4 and 1 are 3 apart, so they are adjacent along edge 4-1. Corners 1 and 3 are 2
  // apart, so they lie on a diagonal.
  return apart == 1 || apart == 3;
}

// The typed point is where TurningPoint's point lands: the first selected corner, or the middle of
// the diagonal. Two adjacent selected corners move alone, which stretches the box; otherwise all
// four corners move. Example: corner 2 at (1,1) and a target of (3,2) give an offset of (2,1).
void SetPosition() {
  EditorState.Modified = true;
  ShowPrompt("Enter the X, Y coordinates: ");
  float target[2];
  ReadNumbers(2, true, target);
  int box = BoxTable.CurrentBox;
  float* x = BoxTable.CornerX[box];
  float* y = BoxTable.CornerY[box];
  int first = EditorState.SelectedCorner1;
  int second = EditorState.SelectedCorner2;
  EraseBox(box);
  float referenceX, referenceY;
  TurningPoint(box, referenceX, referenceY);
  float dx = target[0] - referenceX;
  float dy = target[1] - referenceY;
  if (AdjacentCorners(first, second)) {
    x[first] += dx;
    y[first] += dy;
    x[second] += dx;
    y[second] += dy;
  } else {
    for (int corner = UL; corner <= LL; ++corner) {
      x[corner] += dx;
      y[corner] += dy;
    }
  }
  DrawBox(box, SolidStyle);
}

}  // namespace

void EditDialog() {
  for (;;) {
    ShowPrompt("Enter (R)otation, (P)osition, or (S)tep size: ");
    switch (WaitKey()) {
      case 'r': SetRotation(); return;
      case 's': SetStepSize(); return;
      case 'p': SetPosition(); return;
      case KeyEsc: return;
      default: ShowMessage("Unrecognized command."); break;
    }
  }
}
