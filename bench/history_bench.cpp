// Undo bookkeeping on a full table of 20 boxes: the cost every command pays, a recorded step, Ctrl-Z + Ctrl-Y.
#include <benchmark/benchmark.h>

#include "boxes/box_table.h"
#include "boxes/history.h"
#include "screen/screen.h"
#include "shell/editor_state.h"

namespace {

void TwentyBoxes() {
  StartUp();
  while (BoxTable.BoxCount < MaxBoxes) InsertBox();
  StartHistory();
}

// The snapshot before a command that changes nothing, and the comparison after it.
void UnchangedCommandBench(benchmark::State& state) {
  TwentyBoxes();
  for (auto _ : state) {
    DrawingSnapshot before = TakeSnapshot();
    RecordChange(before);
  }
}

// A command that moved a corner: the step is kept, and at the depth limit the oldest one goes.
void RecordedStepBench(benchmark::State& state) {
  TwentyBoxes();
  bool flip = false;
  for (auto _ : state) {
    DrawingSnapshot before = TakeSnapshot();
    flip = !flip;
    BoxTable.CornerX[MaxBoxes][UL] = flip ? 0.5f : 0.25f;
    RecordChange(before);
  }
}

// One undo and one redo, each restoring the table and redrawing the 20 boxes on a cleared drawing area.
void UndoRedoBench(benchmark::State& state) {
  TwentyBoxes();
  DrawingSnapshot before = TakeSnapshot();
  BoxTable.CornerX[MaxBoxes][UL] = 0.5f;
  RecordChange(before);
  for (auto _ : state) {
    UndoChange();
    RedoChange();
    benchmark::DoNotOptimize(Screen.Pixels);
  }
}

}  // namespace

BENCHMARK(UnchangedCommandBench);
BENCHMARK(RecordedStepBench);
BENCHMARK(UndoRedoBench)->Unit(benchmark::kMicrosecond);
