// The maps and selection probabilities derived from the boxes.
#include "ifs/param_table.h"

float ParamTable[MaxBoxes + 1][8];

void DeriveParams() {}
