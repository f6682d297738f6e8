// F4's fit of the boxes to the backdrop's shape, shared by the window and the scripted driver.
#pragma once
#include <string>

#include "platform/layers.h"

// Prepares the backdrop's shape and starts refining the maps toward it; "" or the message why not.
// Called by a platform's PlatformStartFit with its own layers.
std::string StartBackdropFit(const LayerSet& layers, const float maps[][6], int count);
