// The edit dialog ("e").
#include "boxes/box_table.h"

void EditDialog() {}
