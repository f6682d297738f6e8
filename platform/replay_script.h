// The scripted driver's key script: parsed from text into keys and quiet polls.
#pragma once
#include <string>
#include <string_view>

// Replaces the keys still to come by the script's; false with the offending token in error.
bool LoadScript(std::string_view script, std::string& error);
