// The parameter file's text: written from maps, and read as a sequence of numbers (the count, one unused
// number, seven a box).
#include "maps/param_text.h"

#include "maps/number_format.h"

#include <cmath>
#include <cstddef>

namespace {

constexpr char EndOfData = 26;  // Ctrl-Z: whatever follows it is not part of the file

const char ParamPicture[] = " ###.#####";
const char* const CountMessage = "Can't load: the file must hold 1 to 20 boxes.";
const char* const RangeMessage = "Can't load: a number in the file is out of range.";

struct TextCursor {
  std::string_view Text;
  std::size_t Pos;
  bool Whole;  // the text is the whole file, so its end ends a number
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool EndsField(char c) { return c == ' ' || c == ',' || c == '\r' || c == '\n'; }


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
    } else if (text[pos] == '\r' && pos + 1 == text.size() && !cursor.Whole) {
      pos = text.size();  // whether this CR separates depends on the byte after it, not yet read
    }
  }
}

// Reads the next number; false when the data has ended before one begins, or, in the start of a file,
// before the number has ended.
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
    if (j == text.size() && !cursor.Whole) return false;
    if (j < text.size() && StartsNumber(text[j])) start = pos = j;
  }
  std::size_t end = pos;
  while (end < text.size() && !EndsField(text[end])) ++end;
  if (end == text.size() && !cursor.Whole) return false;
  pos = end;
  value = FieldValue(text.substr(start, pos - start));
  SkipSeparator(cursor);
  return true;
}

// "" when a number could be read and fits a float, else the message that refuses the file.
std::string ReadChecked(TextCursor& cursor, float& value) {
  if (!ReadNumber(cursor, value)) return PastEndOfFileMessage;
  if (std::isinf(value)) return RangeMessage;
  return "";
}

}  // namespace

bool StartsNumber(char c) { return IsDigit(c) || c == '+' || c == '-' || c == '.'; }

std::string ReadParamText(std::string_view text, ParamFileContents& contents, bool whole) {
  const std::size_t endOfData = text.find(EndOfData);
  if (endOfData != std::string_view::npos) {
    text = text.substr(0, endOfData);
    whole = true;
  }
  TextCursor cursor{text, 0, whole};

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
    if (!BuildCorners(read.Params[box], read.CornerX[box], read.CornerY[box])) return RangeMessage;
  }
  contents = read;
  return "";
}

std::string ParamText(const MapTable& maps) {
  std::string text = FormatFree(static_cast<float>(maps.Count)) + "\r\n" + FormatFree(0) + "\r\n";
  for (int map = 1; map <= maps.Count; ++map) {
    for (int k = 1; k <= 7; ++k) text += FormatPicture(ParamPicture, {maps.P[map][k]});
    text += "\r\n";
  }
  return text;
}
