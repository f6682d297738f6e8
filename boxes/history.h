// Undo and redo: the boxes and the corner selection as they were before each change to the drawing.
#pragma once
#include "boxes/box_table.h"

constexpr int MaxUndoSteps = 1000;  // the oldest step goes when one more is recorded

struct DrawingSnapshot {
  BoxTableRecord Boxes;  // the whole table, so a restored box keeps its home mark as it was drawn
  int SelectedCorner1;
  int SelectedCorner2;
};

// The boxes and the selection as they are now; taken by the command loop before each command.
DrawingSnapshot TakeSnapshot();
// Called by StartUp once the first box stands: no steps yet, and this drawing counts as the saved one.
void StartHistory();
// Called by the command loop after each command other than undo and redo, with the snapshot from before
// it. When the boxes changed, that snapshot becomes an undo step and nothing is left to redo. When the
// command left Modified false (a save or a load), the drawing now is the saved one.
void RecordChange(const DrawingSnapshot& before);
// Ctrl-Z and Ctrl-Y: step back or forward, draw the boxes as "b" does, and set Modified to whether the
// drawing differs from the saved one; "Nothing to undo." or "Nothing to redo." at either end.
void UndoChange();
void RedoChange();
