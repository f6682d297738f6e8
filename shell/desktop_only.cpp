// What the page does without the libraries it is not built with: the messages that say where it is done.
#include "shell/editor_state.h"

void FitToBackdrop() { ShowMessage("Can't fit in the page: boxshape-fit fits a picture's shape on the desktop."); }
