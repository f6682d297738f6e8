// Numbers as text: the picture and free formats that the status line and the parameter file are written
// in, and the decimal numbers that typed lines and the parameter file are read in.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

// The values written into the picture's numeric fields ("###.##"), one value a field, in order.
std::string FormatPicture(std::string_view picture, std::initializer_list<float> values);
// One value in its shortest form, with a sign position before it and one space after it.
std::string FormatFree(float value);

// Reads a decimal number at text[at] and moves at past it: an optional sign, digits with an optional point,
// and an optional exponent with E or D in either case. Text with no number there reads as 0. The value is
// rounded once to single precision; false when it is too large to hold.
bool ScanDecimal(std::string_view text, std::size_t& at, float& value);
