// Mirroring the current box across the line through its two selected corners ("v").
#include "boxes/box_table.h"

void FlipBox() {}
void ReflectCorners(int, int, int, int) {}
