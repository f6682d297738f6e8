// Keys and typed lines: lower-casing, the line editor on the text rows, and reading values from a line.
#include "screen/keyboard.h"

#include <algorithm>
#include <cctype>

#include "maps/number_format.h"
#include "screen/screen.h"
#include "screen/services.h"

KeyboardState Keyboard;

namespace {

constexpr std::size_t MaxLineLength = 255;

struct LineEditor {
  std::string Text;
  std::size_t Cursor = 0;  // position in Text
  bool Insert = false;
  int Origin = 0;          // cell of Text[0], counted from column 1 of the text viewport's top row
  std::size_t Shown = 0;   // characters on the screen after the last redraw
};

int CellRow(int cell) { return Screen.TextTop + cell / ScreenColumns; }
int CellColumn(int cell) { return cell % ScreenColumns + 1; }

// Draws the line where it is typed, scrolling the text rows when it runs past the last one.
void ShowLine(LineEditor& line) {
  std::size_t width = std::max(line.Text.size(), line.Shown);
  for (std::size_t i = 0; i < width; ++i) {
    int cell = line.Origin + static_cast<int>(i);
    while (CellRow(cell) > Screen.TextBottom) {
      ScrollTextViewport();
      line.Origin -= ScreenColumns;
      cell -= ScreenColumns;
    }
    if (cell >= 0) PutCharacter(CellRow(cell), CellColumn(cell), i < line.Text.size() ? line.Text[i] : ' ');
  }
  line.Shown = line.Text.size();
  // After a character in the last cell the mark stays in that cell until the rows scroll.
  int lastCell = (Screen.TextBottom - Screen.TextTop + 1) * ScreenColumns - 1;
  int cursorCell = std::clamp(line.Origin + static_cast<int>(line.Cursor), 0, lastCell);
  Screen.LineCursorShown = true;
  Screen.LineCursorInsert = line.Insert;
  Screen.LineCursorRow = CellRow(cursorCell);
  Screen.LineCursorColumn = CellColumn(cursorCell);
}

// Leaves the text cursor after the line's last character, as if it had been printed.
void PlaceCursorAfterLine(const LineEditor& line) {
  int end = std::max(0, line.Origin + static_cast<int>(line.Text.size()));
  if (!line.Text.empty() && end % ScreenColumns == 0) {
    Screen.CursorRow = CellRow(end) - 1;
    Screen.CursorColumn = ScreenColumns + 1;
  } else {
    Screen.CursorRow = std::min(CellRow(end), Screen.TextBottom);
    Screen.CursorColumn = CellColumn(end);
  }
}

bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// A character typed now would be added, not written over one.
bool TypingLengthens(const LineEditor& line) { return line.Insert || line.Cursor == line.Text.size(); }

void TypeCharacter(LineEditor& line, char character) {
  bool lengthens = TypingLengthens(line);
  if (lengthens && line.Text.size() >= MaxLineLength) {
    ScreenBeep();
    return;
  }
  if (lengthens) line.Text.insert(line.Cursor, 1, character);
  else line.Text[line.Cursor] = character;
  ++line.Cursor;
}

// Applies one key; returns true when the key ends the line.
bool EditLine(LineEditor& line, Key key) {
  if (key >= 32 && key <= 255) {
    TypeCharacter(line, static_cast<char>(key));
    return false;
  }
  switch (key) {
    case KeyEnter:
      return true;
    case KeyBackspace:
      if (line.Cursor > 0) line.Text.erase(--line.Cursor, 1);
      else if (!line.Text.empty()) line.Text.erase(0, 1);
      return false;
    case KeyDel:
      if (line.Cursor < line.Text.size()) line.Text.erase(line.Cursor, 1);
      return false;
    case KeyIns:
    case CtrlKey('r'):
      line.Insert = !line.Insert;
      return false;
    case KeyTab:
      do TypeCharacter(line, ' ');
      while (line.Cursor % 8 != 0 && !(TypingLengthens(line) && line.Text.size() >= MaxLineLength));
      return false;
    case CtrlKey('c'):
    case BreakKey:
      Screen.LineCursorShown = false;
      PlaceCursorAfterLine(line);
      ScreenBreak();
    case CtrlKey('j'):
      return false;
    default:
      break;
  }
  // Every other editing key moves the cursor or deletes, and returns to overwrite mode.
  std::size_t& cursor = line.Cursor;
  switch (key) {
    case KeyLeft:
    case 29:  // Ctrl-]
      if (cursor > 0) --cursor;
      break;
    case KeyRight:
    case 28:  // Ctrl-backslash
      if (cursor == line.Text.size()) TypeCharacter(line, ' ');
      else ++cursor;
      break;
    case KeyHome:
    case CtrlKey('k'):
      cursor = 0;
      break;
    case KeyEnd:
    case CtrlKey('n'):
      cursor = line.Text.size();
      break;
    case KeyCtrlLeft:
    case CtrlKey('b'):
      while (cursor > 0 && !IsWordCharacter(line.Text[cursor - 1])) --cursor;
      while (cursor > 0 && IsWordCharacter(line.Text[cursor - 1])) --cursor;
      break;
    case KeyCtrlRight:
    case CtrlKey('f'):
      while (cursor < line.Text.size() && IsWordCharacter(line.Text[cursor])) ++cursor;
      while (cursor < line.Text.size() && !IsWordCharacter(line.Text[cursor])) ++cursor;
      break;
    case KeyCtrlEnd:
    case CtrlKey('e'):
      line.Text.erase(cursor);
      break;
    case KeyEsc:
    case CtrlKey('u'):
      line.Text.clear();
      cursor = 0;
      break;
    default:
      if ((key >= KeyF1 && key <= KeyF10) || key == KeyF11 || key == KeyF12) return false;
      if (key >= ScanKey(0)) ScreenBeep();
      return false;  // other control characters do nothing
  }
  line.Insert = false;
  return false;
}

// Lets the user type one line after the cursor into text, then moves to the next row. With escapeEnds,
// Esc gives the line up at once and the result is false; otherwise Esc clears the line.
bool TypeLine(std::string& text, bool escapeEnds) {
  LineEditor line;
  ++Keyboard.LinesBegun;
  line.Origin = (Screen.CursorRow - Screen.TextTop) * ScreenColumns + Screen.CursorColumn - 1;
  ShowLine(line);
  bool given = true;
  for (;;) {
    InputEvent event = PollEvent();
    if (event.Type == InputEvent::Kind::None) {
      ScreenIdle();
      continue;
    }
    // The pointer does nothing while a line is typed; the page's button is refused as a key no line takes.
    if (event.Type == InputEvent::Kind::Pointer) continue;
    if (event.Type == InputEvent::Kind::SavePicture) {
      ScreenBeep();
      continue;
    }
    if (escapeEnds && event.Pressed == KeyEsc) {
      given = false;
      break;
    }
    if (EditLine(line, event.Pressed)) break;
    ShowLine(line);
  }
  Screen.LineCursorShown = false;
  PlaceCursorAfterLine(line);
  NewLine();
  text = line.Text;
  return given;
}

enum class Scan { Ok, WrongForm, Overflow };

void SkipBlanks(const std::string& text, std::size_t& at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
}

// A text value: quoted up to the next quote, else up to a comma or the end without trailing blanks.
void ScanText(const std::string& text, std::size_t& at, std::string& value) {
  if (at < text.size() && text[at] == '"') {
    std::size_t close = text.find('"', at + 1);
    if (close == std::string::npos) close = text.size();
    value = text.substr(at + 1, close - at - 1);
    at = std::min(close + 1, text.size());
    return;
  }
  std::size_t end = std::min(text.find(',', at), text.size());
  std::size_t last = end;
  while (last > at && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
  value = text.substr(at, last - at);
  at = end;
}

// Reads count values from a typed line; numbers when the destination is given, else one text.
Scan ScanValues(const std::string& text, int count, float* numbers, std::string* words) {
  std::size_t at = 0;
  for (int i = 0; i < count; ++i) {
    SkipBlanks(text, at);
    if (numbers) {
      if (!ScanDecimal(text, at, numbers[i])) return Scan::Overflow;
    } else {
      ScanText(text, at, *words);
    }
    SkipBlanks(text, at);
    bool last = i == count - 1;
    if (last && at != text.size()) return Scan::WrongForm;
    if (!last) {
      if (at == text.size() || text[at] != ',') return Scan::WrongForm;
      ++at;
    }
  }
  return Scan::Ok;
}

// A typed line that could not be read: the user is told, and types it again on the row below.
void ShowRedo(Scan result) {
  NewLine();
  if (result == Scan::Overflow) {
    PrintText("Overflow");
    NewLine();
  }
  PrintText("Redo from start");
  NewLine();
}

void ReadValues(int count, bool questionMark, float* numbers, std::string* words) {
  for (;;) {
    if (questionMark) PrintText("? ");
    std::string text;
    TypeLine(text, false);
    Scan result = ScanValues(text, count, numbers, words);
    if (result == Scan::Ok) return;
    ShowRedo(result);
  }
}

}  // namespace

Key LowerCaseKey(Key key) { return key >= 'A' && key <= 'Z' ? key + ('a' - 'A') : key; }

std::string ReadLine(bool questionMark) {
  std::string value;
  ReadValues(1, questionMark, nullptr, &value);
  return value;
}

void ReadNumbers(int count, bool questionMark, float* values) { ReadValues(count, questionMark, values, nullptr); }

bool ReadNumberOrKeep(float& value) {
  for (;;) {
    std::string text;
    if (!TypeLine(text, true)) return false;
    std::size_t at = 0;
    SkipBlanks(text, at);
    if (at == text.size()) return true;
    float typed = 0;
    Scan result = ScanValues(text, 1, &typed, nullptr);
    if (result == Scan::Ok) {
      value = typed;
      return true;
    }
    ShowRedo(result);
  }
}

float LeadingNumber(const std::string& text) {
  std::size_t at = 0;
  SkipBlanks(text, at);
  float value = 0;
  return ScanDecimal(text, at, value) ? value : 0;
}
