// Reads a parameter file's text as a sequence of numbers: the count, one unused number, seven a box.
#include "files/param_reader.h"

#include "screen/number_format.h"

#include <cmath>
#include <cstddef>

namespace {

constexpr char EndOfData = 26;  // Ctrl-Z: whatever follows it is not part of the file

const char* const PastEndMessage = "Input past end of file";
const char* const CountMessage = "Can't load: the file must hold 1 to 20 boxes.";
const char* const RangeMessage = "Can't load: a number in the file is out of range.";

struct TextCursor {
  std::string_view Text;
  std::size_t Pos;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool EndsField(char c) { return c == ' ' || c == ',' || c == '\r' || c == '\n'; }

bool StartsNumber(char c) { return IsDigit(c) || c == '+' || c == '-' || c == '.'; }

// The decimal real at the start of the field, 0 when the field does not begin with one.
float FieldValue(std::string_view field) {
  std::size_t at = 0;
  float value = 0;
  ScanDecimal(field, at, value);
  return value;
}

// Moves past the separator after a field: a comma, CR with an optional LF, or LF, possibly after spaces.
void SkipSeparator(TextCursor& cursor) {
  const std::string_view text = cursor.Text;
  std::size_t& pos = cursor.Pos;
  if (pos >= text.size()) return;
  const char ended = text[pos];
  if (ended == ',' || ended == '\n') {
    ++pos;
  } else if (ended == '\r') {
    ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  } else if (ended == ' ') {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos >= text.size()) return;
    if (text[pos] == ',' || text[pos] == '\n') {
      ++pos;
    } else if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') {
      pos += 2;
    }
  }
}

// Reads the next number; false when the data has ended before one begins.
bool ReadNumber(TextCursor& cursor, float& value) {
  const std::string_view text = cursor.Text;
  std::size_t& pos = cursor.Pos;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  if (pos >= text.size()) return false;
  std::size_t start = pos;
  // The writer's overflow mark, and the space it may put before an exponent form, belong to the number.
  if (text[pos] == '%') {
    std::size_t j = pos + 1;
    while (j < text.size() && text[j] == ' ') ++j;
    if (j < text.size() && StartsNumber(text[j])) start = pos = j;
  }
  while (pos < text.size() && !EndsField(text[pos])) ++pos;
  value = FieldValue(text.substr(start, pos - start));
  SkipSeparator(cursor);
  return true;
}

// "" when a number could be read and fits a float, else the message that refuses the file.
std::string ReadChecked(TextCursor& cursor, float& value) {
  if (!ReadNumber(cursor, value)) return PastEndMessage;
  if (std::isinf(value)) return RangeMessage;
  return "";
}

}  // namespace

std::string ReadParamText(std::string_view text, ParamFileContents& contents) {
  const std::size_t endOfData = text.find(EndOfData);
  if (endOfData != std::string_view::npos) text = text.substr(0, endOfData);
  TextCursor cursor{text, 0};

  // Filled aside so the caller's contents change only when the whole text holds a drawing.
  ParamFileContents read{};
  float count = 0.0f;
  std::string failure = ReadChecked(cursor, count);
  if (!failure.empty()) return failure;
  if (!(count >= 1.0f && count <= static_cast<float>(MaxBoxes) && std::floor(count) == count)) {
    return CountMessage;
  }
  read.BoxCount = static_cast<int>(count);

  float unused = 0.0f;
  failure = ReadChecked(cursor, unused);
  if (!failure.empty()) return failure;

  for (int box = 1; box <= read.BoxCount; ++box) {
    for (int k = 1; k <= 7; ++k) {
      failure = ReadChecked(cursor, read.Params[box][k]);
      if (!failure.empty()) return failure;
    }
  }
  contents = read;
  return "";
}
