// Reading, paging and drawing the help viewer's text file.
//
// Lines longer than 80 columns are cut, not wrapped, so that the status line counts the file's own lines.
#include "viewer/pager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "screen/font.h"

namespace {

constexpr int BodyRows = PagerRows - 1;  // the last row is the status line
constexpr std::uint32_t InkColour = 0xFFAAAAAAu;  // the light grey of the text screen, as ARGB or RGBA
constexpr std::uint32_t PaperColour = 0xFF000000u;
constexpr int TabWidth = 8;
constexpr char EndOfText = 26;  // Ctrl-Z ends the text of files written by older editors

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Splits the text at LF (dropping the CR of a CR LF), expands tabs and cuts each line at PagerColumns.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  int column = 0;
  bool open = false;  // characters have come since the last line end
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == EndOfText) break;
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
      column = 0;
      open = false;
      continue;
    }
    open = true;
    if (c == '\t') {
      do {
        if (column < PagerColumns) line += ' ';
        ++column;
      } while (column % TabWidth != 0);
      continue;
    }
    if (column < PagerColumns) line += c;
    ++column;
  }
  if (open) lines.push_back(line);
  return lines;
}

// A message broken into rows of the viewer's width.
std::vector<std::string> MessageLines(const std::string& message) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < message.size(); start += PagerColumns)
    lines.push_back(message.substr(start, PagerColumns));
  return lines;
}

void LoadLines(Pager& pager, const std::string& path) {
  pager.Name = BaseName(path);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    pager.Failed = true;
    pager.Lines = MessageLines("Can't open " + path + ": " + std::strerror(errno));
    return;
  }
  std::string text;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  int readError = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (readError) {
    pager.Failed = true;
    pager.Lines = MessageLines("Can't read " + path + ": " + std::strerror(readError));
    return;
  }
  pager.Lines = SplitLines(text);
}

int LineCount(const Pager& pager) { return static_cast<int>(pager.Lines.size()); }

int LastTop(const Pager& pager) { return LineCount(pager) > BodyRows ? LineCount(pager) - BodyRows : 0; }

// The status line: the file, the first line shown, and the keys, shortened to what fits.
std::string StatusText(const Pager& pager) {
  static const char* const keyHints[] = {"  -  arrows, PgUp, PgDn, Home, End; Esc or q to return",
                                         "  arrows PgUp PgDn Home End; Esc or q to return",
                                         "  Esc or q to return", ""};
  std::string place;
  if (!pager.Failed) {
    std::string total = std::to_string(LineCount(pager));
    std::string shown = std::to_string(LineCount(pager) == 0 ? 0 : pager.Top + 1);
    // The number is padded to the width of the total so that the line does not jitter while scrolling.
    place = "  line " + std::string(total.size() - shown.size(), ' ') + shown + " of " + total;
  }
  std::string head = " " + pager.Name + place;
  // A message cannot be scrolled, so only the way back is offered.
  for (const char* hint : keyHints) {
    if (pager.Failed && std::strstr(hint, "arrows")) continue;
    if (head.size() + std::strlen(hint) <= static_cast<size_t>(PagerColumns)) return head + hint;
  }
  return head.substr(0, PagerColumns);
}

void ComposeCells(Pager& pager) {
  std::memset(pager.Cells, ' ', sizeof pager.Cells);
  for (int row = 0; row < BodyRows; ++row) {
    int index = pager.Top + row;
    if (index >= LineCount(pager)) break;
    const std::string& line = pager.Lines[index];
    std::memcpy(pager.Cells[row], line.data(), std::min(line.size(), static_cast<size_t>(PagerColumns)));
  }
  std::string status = StatusText(pager);
  std::memcpy(pager.Cells[PagerRows - 1], status.data(), status.size());
}

}  // namespace

void OpenPager(Pager& pager, const std::string& path) {
  pager = Pager();
  LoadLines(pager, path);
  ComposeCells(pager);
}

void ScrollPager(Pager& pager, int lines) {
  int top = std::max(0, std::min(pager.Top + lines, LastTop(pager)));
  if (top == pager.Top) return;
  pager.Top = top;
  ComposeCells(pager);
}

bool ApplyPagerAction(Pager& pager, PagerAction action) {
  switch (action) {
    case PagerAction::Close: return true;
    case PagerAction::LineUp: ScrollPager(pager, -1); break;
    case PagerAction::LineDown: ScrollPager(pager, 1); break;
    case PagerAction::PageUp: ScrollPager(pager, -BodyRows); break;
    case PagerAction::PageDown: ScrollPager(pager, BodyRows); break;
    case PagerAction::First: ScrollPager(pager, -pager.Top); break;
    case PagerAction::Last: ScrollPager(pager, LastTop(pager) - pager.Top); break;
    case PagerAction::None: break;
  }
  return false;
}

void DrawPagerCells(const Pager& pager, std::uint32_t* pixels, int pitchPixels) {
  for (int row = 0; row < PagerRows; ++row) {
    bool reverse = row == PagerRows - 1;
    std::uint32_t ink = reverse ? PaperColour : InkColour;
    std::uint32_t paper = reverse ? InkColour : PaperColour;
    for (int line = 0; line < 8; ++line) {
      std::uint32_t* out = pixels + (row * 8 + line) * pitchPixels;
      for (int column = 0; column < PagerColumns; ++column) {
        unsigned bits = Font8x8[pager.Cells[row][column]][line];
        for (int bit = 0; bit < 8; ++bit) *out++ = (bits & (0x80u >> bit)) ? ink : paper;
      }
    }
  }
}
