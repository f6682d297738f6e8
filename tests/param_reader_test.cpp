// Tests for reading a parameter file's text into the count and the seven numbers of each box.
#include "maps/param_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Box = std::array<float, 7>;

// The count line and then the second number, which the reader does not keep, as a written file
// begins.
const std::string Header1 = " 1 \r\n 0 \r\n";
const std::string UnitLine = "   1.00000   0.00000   0.00000   1.00000   0.00000   0.00000   1.00000";
const std::string TurnedLine = "   0.00000  -0.50000   0.50000   0.00000   0.50000   0.00000   1.00000";
const std::string WorkedExample = Header1 + UnitLine + "\r\n";
// The seven parameters of UnitLine and TurnedLine as floats, in the order they stand in the file.
const Box UnitSquare = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
const Box Turned = {0.0f, -0.5f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f};

// Contents hold boxes and parameters from index 1, so box i of the list is Params[i + 1] and its
// parameter k is Params[i + 1][k]. The count is asserted first, so a short read stops before
// anything past it is compared.
void ExpectBoxes(const ParamFileContents& contents, const std::vector<Box>& boxes) {
  ASSERT_EQ(contents.BoxCount, static_cast<int>(boxes.size()));
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (int k = 1; k <= 7; ++k) {
      EXPECT_EQ(contents.Params[i + 1][k], boxes[i][k - 1]) << "box " << i + 1 << ", parameter " << k;
    }
  }
}

struct LoadCase {
  const char* Name;
  std::string Text;
  std::vector<Box> Boxes;
};

// Every case must be accepted. Separators may be spaces, commas, CR, LF or CR LF in any mix, an
// empty field between commas or a word reads as 0, and reading stops after the last box, at
// Ctrl-Z, or before whatever text follows.
TEST(ReadParamText, ReadsTheBoxesOfTheText) {
  const LoadCase cases[] = {
      {"worked example", WorkedExample, {UnitSquare}},
      {"quarter-turned box", Header1 + TurnedLine + "\r\n", {Turned}},
      {"two boxes in file order", " 2 \r\n 0 \r\n" + UnitLine + "\r\n" + TurnedLine + "\r\n", {UnitSquare, Turned}},
      {"no line end after the last box", Header1 + TurnedLine, {Turned}},
      {"numbers spread over several lines",
       Header1 + "   0.00000  -0.50000\r\n   0.50000\r\n   0.00000   0.50000   0.00000\r\n   1.00000\r\n",
       {Turned}},
      {"one number a line, CR LF right after each", "1\r\n0\r\n0\r\n-0.5\r\n.5\r\n0\r\n0.5\r\n0\r\n1\r\n", {Turned}},
      {"lone CR right after a number", "1\r0\r0 -0.5 0.5 0 0.5 0 1\r", {Turned}},
      {"commas", "1,0,0,-0.5,0.5,0,0.5,0,1", {Turned}},
      {"commas with spaces around them", "1 , 0 ,0 ,-0.5,  0.5 , 0,0.5 ,0, 1\r\n", {Turned}},
      {"empty fields between commas read as 0", "1,,,-0.5,0.5,,0.5,,1", {Turned}},
      {"lone LF line ends", " 1 \n 0 \n" + TurnedLine + "\n", {Turned}},
      {"lone LF right after each number", "1\n0\n0\n-0.5\n0.5\n0\n0.5\n0\n1\n", {Turned}},
      {"LF line ends over several lines", " 1 \n 0 \n   0.00000  -0.50000\n   0.50000   0.00000\n"
                                          "   0.50000   0.00000   1.00000\n",
       {Turned}},
      {"overflow fields read as the numbers written",
       Header1 + " %1234.50000   0.00000 %-100.00000   1.00000 % 12.34568E+06 %-12.34568E+06   1.00000\r\n",
       {{1234.5f, 0.0f, -100.0f, 1.0f, 12345680.0f, -12345680.0f, 1.0f}}},
      {"D exponents", "1 0 1D0 0d0 0 1.0D+00 5d-1 -2.5D1 1", {{1.0f, 0.0f, 0.0f, 1.0f, 0.5f, -25.0f, 1.0f}}},
      {"count written with a point and an exponent", " 1.00000 \r\n 0 \r\n" + UnitLine + "\r\n", {UnitSquare}},
      {"count 1E0", "1E0 0 " + UnitLine, {UnitSquare}},
      {"unused second number may be anything", " 1 \r\n-7.5e30\r\n" + UnitLine + "\r\n", {UnitSquare}},
      {"text after the last box is ignored", WorkedExample + "rubbish 1e39 \r\n", {UnitSquare}},
      {"Ctrl-Z after the data", WorkedExample + "\x1a" + " 5 5 5", {UnitSquare}},
      {"overflow mark alone before a line end reads as 0", "1 0 % \r\n2 3 4 5 6 7", {{0.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f}}},
      {"garbage reads as 0", Header1 + "one 0 zero 1 none x 1", {{0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f}}},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ParamFileContents contents{};
    // An empty message means the text was accepted.
    EXPECT_EQ(ReadParamText(c.Text, contents), "");
    ExpectBoxes(contents, c.Boxes);
  }
}

struct FieldCase {
  const char* Field;
  float Value;
};

// Each field sits between the count and six more numbers, so a field taken as two numbers shows.
TEST(ReadParamText, ReadsEachFieldAsOneNumber) {
  // A field reads as the longest number at its start, so "1.2.3" is 1.2 and "3-4" is 3. D and d
  // work as E, and an exponent with no digits is dropped, so "1E" is 1. Hex, inf and nan read as
  // 0. A "%" followed by a space, sign or digit reads as the number after it, while "%x5" and
  // "%%5" read as 0.
  const FieldCase cases[] = {
      {"0.5", 0.5f},
      {"-0.5", -0.5f},
      {"+2", 2.0f},
      {".25", 0.25f},
      {"-.25", -0.25f},
      {"5.", 5.0f},
      {"007", 7.0f},
      {"1.2.3", 1.2f},
      {"12abc", 12.0f},
      {"3-4", 3.0f},
      {"abc", 0.0f},
      {"-", 0.0f},
      {".", 0.0f},
      {"--5", 0.0f},
      {"0x10", 0.0f},
      {"inf", 0.0f},
      {"nan", 0.0f},
      {"E5", 0.0f},
      {"1E2", 100.0f},
      {"1e2", 100.0f},
      {"1D2", 100.0f},
      {"1d-2", 0.01f},
      {"2.5D+3", 2500.0f},
      {"1E", 1.0f},
      {"1E+", 1.0f},
      {"1Ex", 1.0f},
      {"1e-50", 0.0f},
      {"3.4028235E38", FLT_MAX},
      {"%1234.50000", 1234.5f},
      {"%-100.00000", -100.0f},
      {"% 12.34568E+06", 12345680.0f},
      {"%-12.34568E+06", -12345680.0f},
      {"%12345.59961", 12345.6f},
      {"%x5", 0.0f},
      {"%%5", 0.0f},
      // Just above 1 + 2^-24: rounded once it is the float after 1; through a double first it ties down to 1.
      {"1.0000000596046447755", 1.00000012f},
      {"0.1", 0.1f},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.Field);
    ParamFileContents contents{};
    // The field sits between "1 0 " and six more numbers; parameters 2 and 7 landing on 2 and 7
    // show it took exactly one number.
    ASSERT_EQ(ReadParamText(std::string("1 0 ") + c.Field + " 2 3 4 5 6 7", contents), "");
    EXPECT_EQ(contents.Params[1][1], c.Value);
    EXPECT_EQ(contents.Params[1][2], 2.0f);
    EXPECT_EQ(contents.Params[1][7], 7.0f);
  }
}

TEST(ReadParamText, ReadsTheLargestDrawing) {
  std::string text = " 20 \r\n 0 \r\n";
  // Box i carries i as its sixth parameter, so a box read into the wrong slot shows.
  for (int i = 1; i <= MaxBoxes; ++i) {
    text += "   0.50000   0.00000   0.00000   0.50000   0.00000 " + std::to_string(i) + ".00000   1.00000\r\n";
  }
  ParamFileContents contents{};
  ASSERT_EQ(ReadParamText(text, contents), "");
  ASSERT_EQ(contents.BoxCount, MaxBoxes);
  for (int i = 1; i <= MaxBoxes; ++i) EXPECT_EQ(contents.Params[i][6], static_cast<float>(i)) << "box " << i;
}

// From both boxes' numbers, corners 1 to 4 are the images of (0,1), (1,1), (1,0) and (0,0) under
// x' = a·x + b·y + e, y' = c·x + d·y + f, with a to f the first six parameters. For the second
// box, corner 2 x is 1 + 2^-24 + 2^-24 = 1 + 2^-23, the float 1.00000012, whereas a float sum 1 +
// 2^-24 would first tie down to 1.
TEST(ReadParamText, BuildsEachBoxAsTheImageOfTheUnitSquare) {
  // Corner 2 is rounded once from the exact sum a + b + e: through a float sum it would come out as 1.
  const float tiny = 5.9604645e-08f;  // 2^-24
  ParamFileContents contents{};
  ASSERT_EQ(ReadParamText(" 2 \r\n 0 \r\n" + TurnedLine + "\r\n 1 5.9604645e-08 0 1 5.9604645e-08 0 1", contents), "");
  const float turnedX[5] = {0, 0.0f, 0.0f, 0.5f, 0.5f}, turnedY[5] = {0, 0.0f, 0.5f, 0.5f, 0.0f};
  // Corner 3 x is a + e = 1 + 2^-24, a tie that rounds to even and gives 1.0; corner 1 x is b + e,
  // exactly 2^-23.
  const float tinyX[5] = {0, 2 * tiny, 1.00000012f, 1.0f, tiny}, tinyY[5] = {0, 1.0f, 1.0f, 0.0f, 0.0f};
  for (int corner = 1; corner <= 4; ++corner) {
    SCOPED_TRACE(corner);
    EXPECT_EQ(contents.CornerX[1][corner], turnedX[corner]);
    EXPECT_EQ(contents.CornerY[1][corner], turnedY[corner]);
    EXPECT_EQ(contents.CornerX[2][corner], tinyX[corner]);
    EXPECT_EQ(contents.CornerY[2][corner], tinyY[corner]);
  }
}

struct RefusedCase {
  const char* Name;
  std::string Text;
  const char* Message;
};

// A text too short for its boxes is past end of file. The count must be a whole number from 1 to
// 20: "1.00000" and "1E0" pass, but "2.5" does not. A number beyond the float range, the count
// included, or a corner sum beyond it is out of range, so "1e39" as the count gives that message
// rather than the count's. "1e39 0 0" is refused as out of range before its missing numbers are
// noticed.
TEST(ReadParamText, RefusesTextThatHoldsNoDrawing) {
  const char* const PastEnd = "Input past end of file";
  const char* const BadCount = "Can't load: the file must hold 1 to 20 boxes.";
  const char* const OutOfRange = "Can't load: a number in the file is out of range.";
  std::string twentyOneBoxes = " 21 \r\n 0 \r\n";
  for (int i = 0; i < 21; ++i) twentyOneBoxes += UnitLine + "\r\n";
  std::string nineteenOfTwenty = " 20 \r\n 0 \r\n";
  for (int i = 0; i < 19; ++i) nineteenOfTwenty += UnitLine + "\r\n";

  const RefusedCase cases[] = {
      {"empty text", "", PastEnd},
      {"only spaces", "     ", PastEnd},
      {"Ctrl-Z first", "\x1a" + WorkedExample, PastEnd},
      {"count only", " 1 \r\n", PastEnd},
      {"six numbers of a box", Header1 + "   1.00000   0.00000   0.00000   1.00000   0.00000   0.00000\r\n", PastEnd},
      {"six numbers then spaces", Header1 + "1 0 0 1 0 0      ", PastEnd},
      {"trailing comma after six numbers", "1,0,1,0,0,1,0,0,", PastEnd},
      {"Ctrl-Z before the seventh number", Header1 + "1 0 0 1 0 0\x1a" + " 1\r\n", PastEnd},
      {"second box missing", " 2 \r\n 0 \r\n" + UnitLine + "\r\n", PastEnd},
      {"nineteen of twenty boxes", nineteenOfTwenty, PastEnd},
      {"count 0", " 0 \r\n 0 \r\n" + UnitLine + "\r\n", BadCount},
      {"count 0 and nothing else", " 0 \r\n", BadCount},
      {"count 21", twentyOneBoxes, BadCount},
      {"count 2.5", " 2.5 \r\n 0 \r\n" + UnitLine + "\r\n" + UnitLine + "\r\n" + UnitLine + "\r\n", BadCount},
      {"count -1", " -1 \r\n 0 \r\n" + UnitLine + "\r\n", BadCount},
      {"count that is not a number", "two 0 " + UnitLine, BadCount},
      {"count in exponent form beyond the tables", "%-12.34568E+06 0 " + UnitLine, BadCount},
      {"huge count", "1e39 0 " + UnitLine, OutOfRange},
      {"huge second number", "1 1e39 " + UnitLine, OutOfRange},
      {"huge parameter", Header1 + "1 0 0 1e39 0 0 1", OutOfRange},
      {"huge negative parameter", Header1 + "1 0 0 1 -1e39 0 1", OutOfRange},
      {"huge D exponent", Header1 + "1 0 0 1 0 0 1D39", OutOfRange},
      {"exponent beyond any range", Header1 + "1 0 0 1 0 0 1E99999999999999999999", OutOfRange},
      {"many digits", Header1 + "1 0 0 1 0 " + std::string(40, '9') + " 1", OutOfRange},
      {"just above the largest float", Header1 + "1 0 0 1 0 0 3.4028236E38", OutOfRange},
      {"huge number before a short box", Header1 + "1e39 0 0", OutOfRange},
      {"corner 3 beyond the floats", Header1 + "3e38 0 0 1 3e38 0 1", OutOfRange},
      {"corner 1 beyond the floats", Header1 + "1 0 0 -3e38 0 -3e38 1", OutOfRange},
      {"only corner 2 beyond the floats", Header1 + "2e38 2e38 0 1 0 0 1", OutOfRange},
      {"a corner of the second box", " 2 \r\n 0 \r\n" + UnitLine + "\r\n 1 0 0 1e32 0 3.4028235E38 1\r\n", OutOfRange},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The caller's contents keep every byte when the text is refused.
    ParamFileContents contents;
    // Filling every byte with 0x5a and comparing raw bytes afterwards shows that a refused text
    // writes nothing into the caller's contents, not even the count.
    std::memset(&contents, 0x5a, sizeof contents);
    ParamFileContents before = contents;
    EXPECT_EQ(ReadParamText(c.Text, contents), c.Message);
    EXPECT_EQ(std::memcmp(&contents, &before, sizeof contents), 0);
  }
}

// LoadParams reads a file a piece at a time: the start of a text must give the whole text's result, or
// ask for more.
TEST(ReadParamText, TheStartOfATextGivesTheWholeResultOrAsksForMore) {
  // The third argument false marks the text as possibly cut short. Every prefix, from empty to
  // whole, must either ask for more with PastEndOfFileMessage or give exactly the whole text's
  // message and bytes.
  const std::string texts[] = {
      WorkedExample,
      " 2 \r\n 0 \r\n" + UnitLine + "\r\n" + TurnedLine,
      "1,0,0,-0.5,0.5,0,0.5,0,1.5e1",
      "1 0 1 0 0 1 0 0  \r\n1",
      Header1 + " %1234.50000   0.00000 %-100.00000   1.00000 % 12.34568E+06 %-12.34568E+06   1.00000\r\n",
      Header1 + "1 0 0 1 0 0 1\x1a" + "5",
      " 21 \r\n 0 \r\n",
      Header1 + "1 0 0 1e39 0 0 1",
      Header1 + "3e38 0 0 1 3e38 0 1",
      Header1 + "1 0 0 1 0 0",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    ParamFileContents whole{};
    const std::string wholeResult = ReadParamText(text, whole);
    for (std::size_t length = 0; length <= text.size(); ++length) {
      ParamFileContents start{};
      const std::string result = ReadParamText(std::string_view(text).substr(0, length), start, false);
      // Asking for more is allowed at any length; only a definite answer has to match.
      if (result == PastEndOfFileMessage) continue;
      ASSERT_EQ(result, wholeResult) << "first " << length << " bytes";
      // Both are zeroed before reading and compared byte for byte, so a prefix that answers must
      // have filled in exactly what the whole text fills in.
      ASSERT_EQ(std::memcmp(&start, &whole, sizeof start), 0) << "first " << length << " bytes";
    }
  }
  // A number that runs to the end of the start read so far may go on: "1.5e1" is not yet read as 1.
  ParamFileContents contents{};
  EXPECT_EQ(ReadParamText("1,0,0,-0.5,0.5,0,0.5,0,1", contents, false), PastEndOfFileMessage);
  // A "%" followed by a space may still begin an overflow field such as "% 12.34568E+06", so it
  // too asks for more.
  EXPECT_EQ(ReadParamText("1,0,0,-0.5,0.5,0,0.5,0,% ", contents, false), PastEndOfFileMessage);
  // A CR after the last number ends it, so the ninth number is complete and the box is accepted
  // without more text.
  EXPECT_EQ(ReadParamText("1,0,0,-0.5,0.5,0,0.5,0,1\r", contents, false), "");
}

}  // namespace
