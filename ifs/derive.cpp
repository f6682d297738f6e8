// The editor's maps: derived from its boxes into ParamTable before every plot and save.
#include <algorithm>

#include "boxes/box_table.h"
#include "ifs/param_table.h"

float ParamTable[MaxBoxes + 1][8];

BoxCorners EditorBoxes() { return {BoxTable.CornerX, BoxTable.CornerY, BoxTable.BoxCount}; }

bool DerivationInRange() { return MapsInRange(EditorBoxes()); }

void DeriveParams() {
  const MapTable maps = DeriveMaps(EditorBoxes());
  for (int box = 1; box <= maps.Count; ++box) std::copy(maps.P[box] + 1, maps.P[box] + 8, ParamTable[box] + 1);
}
