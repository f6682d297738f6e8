// Moving a box or one of its edges so that a picked corner lands on a fixed corner ("a").
#include "boxes/box_table.h"

int AlignMode() { return 0; }
void AlignBoxes() {}
