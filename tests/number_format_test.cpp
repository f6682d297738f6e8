// Tests of the picture and free number formats, including rounding at the single-precision limits.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "maps/number_format.h"

namespace {

// One row of the table: a picture with its literal characters, the single value given to it, and
// the whole text expected back, literals included.
struct PictureCase {
  const char* picture;
  float value;
  const char* expected;
};

// Where the value does not fit the field's integer places, the output shows "%" and then the
// number at the width it needs, so " ###.#####" with 1000 gives " %1000.00000"; for larger values
// the mantissa keeps the picture's own shape and an exponent follows, as 12345678 gives " %
// 12.34568E+06".
const PictureCase kPictureCases[] = {
    // Parameter file field.
    {" ###.#####", 0.0f, "   0.00000"},
    {" ###.#####", 1.0f, "   1.00000"},
    {" ###.#####", 0.5f, "   0.50000"},
    {" ###.#####", -1.0f, "  -1.00000"},
    {" ###.#####", 1.0f / 3.0f, "   0.33333"},
    {" ###.#####", 2.0f / 3.0f, "   0.66667"},
    {" ###.#####", 123.456f, " 123.45600"},
    {" ###.#####", -99.5f, " -99.50000"},
    // At the field's limits.
    {" ###.#####", 999.99994f, " 999.99994"},
    {" ###.#####", 1000.0f, " %1000.00000"},
    {" ###.#####", -99.99999f, " -99.99999"},
    {" ###.#####", -100.0f, " %-100.00000"},
    {" ###.#####", -123.456f, " %-123.45600"},
    {" ###.#####", 1234.5f, " %1234.50000"},
    {" ###.#####", 12345.6f, " %12345.59961"},
    {" ###.#####", 12345678.0f, " % 12.34568E+06"},
    {" ###.#####", -12345678.0f, " %-12.34568E+06"},
    {" ###.#####", FLT_MAX, " % 34.02823E+37"},
    // Near zero: the sign of a negative value survives rounding to zero.
    {" ###.#####", -0.000001f, "  -0.00000"},
    {" ###.#####", -0.000004f, "  -0.00000"},
    {" ###.#####", 0.000004f, "   0.00000"},
    {" ###.#####", -0.000006f, "  -0.00001"},
    {" ###.#####", -0.0f, "   0.00000"},
    // Halvings of 0.25: exact binary ties round away from zero.
    {"#.###", 0.25f, "0.250"},
    {"#.###", 0.125f, "0.125"},
    {"#.###", 0.0625f, "0.063"},
    {"#.###", 0.03125f, "0.031"},
    {"#.###", 0.015625f, "0.016"},
    {"#.###", 0.0078125f, "0.008"},
    {"#.###", 0.00390625f, "0.004"},
    {"#.###", 0.001953125f, "0.002"},
    {"#.###", 0.0009765625f, "0.001"},
    {"#.###", 0.00048828125f, "0.000"},
    {"#.###", -0.25f, "-.250"},
    {"#.##", 0.125f, "0.13"},
    {"#.##", 2.675f, "2.67"},  // stored just below the tie
    // A carry that adds an integer digit.
    {"##.###", 9.9996f, "10.000"},
    {"#.###", 9.9996f, "%10.000"},
    // Whole-number fields.
    {"##", 1.0f, " 1"},
    {"##", 20.0f, "20"},
    {"##", 2.5f, " 3"},
    {"##", 0.3f, " 0"},
    {"##", -0.3f, "-0"},
    {"##", 100.0f, "%100"},
    {"###", 90.0f, " 90"},
    {"###", 5.0f, "  5"},
    {"###", 180.0f, "180"},
    {"###", 1000.0f, "%1000"},
    {"##.###", 0.0f, " 0.000"},
    {"##.###", -0.25f, "-0.250"},
    {"##.###", 1.333333f, " 1.333"},
    {"##.###", -12.5f, "%-12.500"},
    {"##.###", 100.5f, "%100.500"},
    // Exponent form in narrow fields.
    {"#.###", 12345.0f, "%12345.000"},
    {"#.###", 1e7f, "% .100E+08"},
    {"#.###", -1e7f, "%-.100E+08"},
    {"##.#", 9999999.0f, "% 1.0E+07"},  // the carry moves the exponent
    {"###", 12345678.0f, "% 12.E+06"},
    {"###", 1e8f, "% 10.E+07"},
    {"###", -12345678.0f, "%-12.E+06"},
    {"#", 1e6f, "% 1.E+06"},  // a lone "#" still shows one digit
};

// One EXPECT serves every row, so the message names the picture and value of a failing one.
TEST(PictureFormatTest, WritesEachField) {
  for (const PictureCase& c : kPictureCases)
    EXPECT_EQ(FormatPicture(c.picture, {c.value}), c.expected) << "picture \"" << c.picture << "\" value " << c.value;
}

// Five values fill the five fields left to right, and the text after the last field, up to the
// closing parenthesis, is still written.
TEST(PictureFormatTest, StatusLineFillsFiveFieldsAndKeepsTheClosingLiteral) {
  EXPECT_EQ(FormatPicture("Box ##   \x7fPos. #.###   \x7fRot. ###   Home (##.###, ##.###)",
                          {1, 0.25f, 90, 0, 1}),
            "Box  1   \x7fPos. 0.250   \x7fRot.  90   Home ( 0.000,  1.000)");
}

// Three values against a one-field picture: each value beyond the fields writes the whole picture
// again, literals included.
TEST(PictureFormatTest, ExtraValuesStartThePictureOver) {
  EXPECT_EQ(FormatPicture("<##>", {1, -2, 3}), "< 1><-2>< 3>");
}

// Infinities come out as FLT_MAX does in the table, with the sign kept, so the field never holds
// text other than a number.
TEST(PictureFormatTest, NonFiniteValuesStayWellFormed) {
  EXPECT_EQ(FormatPicture("###.#####", {INFINITY}), "% 34.02823E+37");
  EXPECT_EQ(FormatPicture("###.#####", {-INFINITY}), "%-34.02823E+37");
}

struct FreeCase {
  float value;
  const char* expected;
};

// Non-negative values lead with a space and negative ones with "-", and every result ends with a
// space. A zero integer part is dropped (" .1 ") and -0 prints as " 0 ". Beyond seven significant
// digits the value is either rounded (1234567.5 gives " 1234568 ") or written with an exponent
// (12345678 gives " 1.234568E+07 ").
const FreeCase kFreeCases[] = {
    {3.0f, " 3 "},
    {0.0f, " 0 "},
    {-0.0f, " 0 "},
    {-3.0f, "-3 "},
    {0.1f, " .1 "},
    {-0.5f, "-.5 "},
    {1500.0f, " 1500 "},
    {2.5f, " 2.5 "},
    {1234567.5f, " 1234568 "},
    {12345678.0f, " 1.234568E+07 "},
    {100000000.0f, " 1E+08 "},
    {0.0001234f, " .0001234 "},
    {0.00012345f, " 1.2345E-04 "},
    {-0.00012345f, "-1.2345E-04 "},
    {1e-8f, " 1E-08 "},
};

TEST(FreeFormatTest, WritesTheShortestForm) {
  for (const FreeCase& c : kFreeCases) EXPECT_EQ(FormatFree(c.value), c.expected) << "value " << c.value;
}

// Each whole number from 0 to 20 prints as its plain digits framed by spaces, with no point or
// exponent.
TEST(FreeFormatTest, WholeNumbersUpToTwenty) {
  for (int n = 0; n <= 20; ++n)
    EXPECT_EQ(FormatFree(static_cast<float>(n)), " " + std::to_string(n) + " ");
}

}  // namespace
