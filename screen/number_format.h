// Numbers as text: the picture format of the status line and the parameter file, and the free format.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

// The values written into the picture's numeric fields ("###.##"), one value a field, in order.
std::string FormatPicture(std::string_view picture, std::initializer_list<float> values);
// One value in its shortest form, with a sign position before it and one space after it.
std::string FormatFree(float value);
