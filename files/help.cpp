// The help viewer ("?").
#include "files/param_file.h"

void ShowHelp() {}
