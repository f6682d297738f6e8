// F4 where the fitting library is not built in (the page): the message that says where a shape is fitted.
#include "shell/editor_state.h"

void FitToBackdrop() { ShowMessage("Can't fit in the page: boxshape-fit fits a picture's shape on the desktop."); }
