// Saving ("p") and loading ("g") the parameter file.
#include "files/param_file.h"

void SaveParams() {}
void LoadParams() {}
