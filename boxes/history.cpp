// Undo and redo: snapshots of the drawing taken around each command, and the drawing last saved.
#include "boxes/history.h"

#include <cstring>
#include <deque>

#include "screen/screen.h"

namespace {

struct HistoryRecord {
  std::deque<DrawingSnapshot> UndoSteps;  // oldest first; the last is what Ctrl-Z returns to
  std::deque<DrawingSnapshot> RedoSteps;  // the last is what Ctrl-Y returns to
  BoxTableRecord SavedBoxes;              // the drawing last saved or loaded, or the start-up one
};

HistoryRecord History;

// The same boxes in the same order, corner for corner, bit for bit; rows above the count do not matter.
bool SameBoxes(const BoxTableRecord& a, const BoxTableRecord& b) {
  if (a.BoxCount != b.BoxCount) return false;
  std::size_t rows = sizeof a.CornerX[0] * a.BoxCount;
  return std::memcmp(a.CornerX[1], b.CornerX[1], rows) == 0 && std::memcmp(a.CornerY[1], b.CornerY[1], rows) == 0;
}

// Makes the snapshot the drawing, first keeping the drawing as it is now on the other list.
void StepTo(std::deque<DrawingSnapshot>& from, std::deque<DrawingSnapshot>& to) {
  to.push_back(TakeSnapshot());
  const DrawingSnapshot& target = from.back();
  BoxTable = target.Boxes;
  EditorState.SelectedCorner1 = target.SelectedCorner1;
  EditorState.SelectedCorner2 = target.SelectedCorner2;
  from.pop_back();
  EditorState.Modified = !SameBoxes(BoxTable, History.SavedBoxes);
  ClearGraphicsViewport();
  RedrawAll();
}

}  // namespace

DrawingSnapshot TakeSnapshot() {
  return {BoxTable, EditorState.SelectedCorner1, EditorState.SelectedCorner2};
}

void StartHistory() {
  History.UndoSteps.clear();
  History.RedoSteps.clear();
  History.SavedBoxes = BoxTable;
}

void RecordChange(const DrawingSnapshot& before) {
  if (!EditorState.Modified) History.SavedBoxes = BoxTable;
  if (SameBoxes(before.Boxes, BoxTable)) return;
  History.UndoSteps.push_back(before);
  if (History.UndoSteps.size() > MaxUndoSteps) History.UndoSteps.pop_front();
  History.RedoSteps.clear();
}

void UndoChange() {
  if (History.UndoSteps.empty()) {
    ShowMessage("Nothing to undo.");
    return;
  }
  StepTo(History.UndoSteps, History.RedoSteps);
}

void RedoChange() {
  if (History.RedoSteps.empty()) {
    ShowMessage("Nothing to redo.");
    return;
  }
  StepTo(History.RedoSteps, History.UndoSteps);
}
