// boxshape-list FILE: the help viewer, one text file in an 80 x 25 text-mode window, closed with Esc or q.
//
// Lines longer than 80 columns are cut, not wrapped, so that the status line counts the file's own lines.
// Exit status: 0 when the user closes the viewer, 1 for a usage error, 2 when no window can be opened.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl_window.h"
#include "screen/font.h"

namespace {

constexpr int Columns = 80;
constexpr int Rows = 25;
constexpr int BodyRows = Rows - 1;  // the last row is the status line
constexpr int PixelWidth = Columns * 8;
constexpr int PixelHeight = Rows * 8;
constexpr std::uint32_t InkColour = 0xFFAAAAAAu;  // the light grey of the text screen
constexpr std::uint32_t PaperColour = 0xFF000000u;
constexpr int TabWidth = 8;
constexpr int WheelLines = 3;
constexpr char EndOfText = 26;  // Ctrl-Z ends the text of files written by older editors

struct Document {
  std::string Name;                // shown on the status line
  std::vector<std::string> Lines;  // tabs expanded, at most Columns characters each
  bool Failed = false;             // Lines hold a message instead of the file
};

struct Viewer {
  SdlWindow View;
  int Top = 0;                     // index of the first line shown
  unsigned char Cells[Rows][Columns];
  bool CellsChanged = true;        // the texture must be drawn again from Cells
  bool WindowStale = true;         // the window must be presented again
};

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Splits the text at LF (dropping the CR of a CR LF), expands tabs and cuts each line at Columns.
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
        if (column < Columns) line += ' ';
        ++column;
      } while (column % TabWidth != 0);
      continue;
    }
    if (column < Columns) line += c;
    ++column;
  }
  if (open) lines.push_back(line);
  return lines;
}

// A message broken into rows of the window's width.
std::vector<std::string> MessageLines(const std::string& message) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < message.size(); start += Columns) lines.push_back(message.substr(start, Columns));
  return lines;
}

Document LoadDocument(const std::string& path) {
  Document document;
  document.Name = BaseName(path);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    document.Failed = true;
    document.Lines = MessageLines("Can't open " + path + ": " + std::strerror(errno));
    return document;
  }
  std::string text;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  int readError = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (readError) {
    document.Failed = true;
    document.Lines = MessageLines("Can't read " + path + ": " + std::strerror(readError));
    return document;
  }
  document.Lines = SplitLines(text);
  return document;
}

int LineCount(const Document& document) { return static_cast<int>(document.Lines.size()); }

int LastTop(const Document& document) { return LineCount(document) > BodyRows ? LineCount(document) - BodyRows : 0; }

// The status line: the file, the first line shown, and the keys, shortened to what fits.
std::string StatusText(const Document& document, int top) {
  static const char* const keyHints[] = {"  -  arrows, PgUp, PgDn, Home, End; Esc or q to return",
                                         "  arrows PgUp PgDn Home End; Esc or q to return",
                                         "  Esc or q to return", ""};
  std::string place;
  if (!document.Failed) {
    std::string total = std::to_string(LineCount(document));
    std::string shown = std::to_string(LineCount(document) == 0 ? 0 : top + 1);
    // The number is padded to the width of the total so that the line does not jitter while scrolling.
    place = "  line " + std::string(total.size() - shown.size(), ' ') + shown + " of " + total;
  }
  std::string head = " " + document.Name + place;
  // A message cannot be scrolled, so only the way back is offered.
  for (const char* hint : keyHints) {
    if (document.Failed && std::strstr(hint, "arrows")) continue;
    if (head.size() + std::strlen(hint) <= static_cast<size_t>(Columns)) return head + hint;
  }
  return head.substr(0, Columns);
}

void ComposeCells(const Document& document, Viewer& viewer) {
  std::memset(viewer.Cells, ' ', sizeof viewer.Cells);
  for (int row = 0; row < BodyRows; ++row) {
    int index = viewer.Top + row;
    if (index >= LineCount(document)) break;
    const std::string& line = document.Lines[index];
    std::memcpy(viewer.Cells[row], line.data(), std::min(line.size(), static_cast<size_t>(Columns)));
  }
  std::string status = StatusText(document, viewer.Top);
  std::memcpy(viewer.Cells[Rows - 1], status.data(), status.size());
  viewer.CellsChanged = true;
}

// Draws the cells into the texture; the status row is shown in reverse to set it apart from the text.
void DrawCells(Viewer& viewer) {
  void* locked;
  int pitch;
  if (SDL_LockTexture(viewer.View.Texture, nullptr, &locked, &pitch) != 0) return;
  auto* texels = static_cast<std::uint32_t*>(locked);
  int pitchTexels = pitch / 4;
  for (int row = 0; row < Rows; ++row) {
    bool reverse = row == Rows - 1;
    std::uint32_t ink = reverse ? PaperColour : InkColour;
    std::uint32_t paper = reverse ? InkColour : PaperColour;
    for (int line = 0; line < 8; ++line) {
      std::uint32_t* out = texels + (row * 8 + line) * pitchTexels;
      for (int column = 0; column < Columns; ++column) {
        unsigned bits = Font8x8[viewer.Cells[row][column]][line];
        for (int bit = 0; bit < 8; ++bit) *out++ = (bits & (0x80u >> bit)) ? ink : paper;
      }
    }
  }
  SDL_UnlockTexture(viewer.View.Texture);
  viewer.CellsChanged = false;
  viewer.WindowStale = true;
}

void Present(Viewer& viewer) {
  if (viewer.CellsChanged) DrawCells(viewer);
  if (!viewer.WindowStale) return;
  PresentSdlWindow(viewer.View);
  viewer.WindowStale = false;
}

void ScrollTo(const Document& document, Viewer& viewer, int top) {
  if (top > LastTop(document)) top = LastTop(document);
  if (top < 0) top = 0;
  if (top == viewer.Top) return;
  viewer.Top = top;
  ComposeCells(document, viewer);
}

// The keypad's cursor keys move when Num Lock is off; with it on they type digits.
SDL_Keycode CursorKey(const SDL_Keysym& keysym) {
  if (!(keysym.mod & KMOD_NUM)) {
    switch (keysym.scancode) {
      case SDL_SCANCODE_KP_8: return SDLK_UP;
      case SDL_SCANCODE_KP_2: return SDLK_DOWN;
      case SDL_SCANCODE_KP_9: return SDLK_PAGEUP;
      case SDL_SCANCODE_KP_3: return SDLK_PAGEDOWN;
      case SDL_SCANCODE_KP_7: return SDLK_HOME;
      case SDL_SCANCODE_KP_1: return SDLK_END;
      default: break;
    }
  }
  return keysym.sym;
}

// Acts on one key; returns true when the viewer is to close.
bool HandleKey(const Document& document, Viewer& viewer, const SDL_Keysym& keysym) {
  switch (CursorKey(keysym)) {
    case SDLK_ESCAPE:
    case SDLK_q: return true;
    case SDLK_UP: ScrollTo(document, viewer, viewer.Top - 1); break;
    case SDLK_DOWN: ScrollTo(document, viewer, viewer.Top + 1); break;
    case SDLK_PAGEUP: ScrollTo(document, viewer, viewer.Top - BodyRows); break;
    case SDLK_PAGEDOWN:
    case SDLK_SPACE: ScrollTo(document, viewer, viewer.Top + BodyRows); break;
    case SDLK_HOME: ScrollTo(document, viewer, 0); break;
    case SDLK_END: ScrollTo(document, viewer, LastTop(document)); break;
    default: break;
  }
  return false;
}

// Acts on one event; returns true when the viewer is to close.
bool HandleEvent(const Document& document, Viewer& viewer, const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: return true;
    case SDL_KEYDOWN: return HandleKey(document, viewer, event.key.keysym);
    case SDL_MOUSEWHEEL: {
      int lines = event.wheel.y * WheelLines;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) lines = -lines;
      ScrollTo(document, viewer, viewer.Top - lines);
      break;
    }
    case SDL_WINDOWEVENT:
      if (SdlWindowStaleAfter(event)) viewer.WindowStale = true;
      break;
    default: break;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("boxshape-list %s\n", BOXSHAPE_VERSION);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::printf("usage: boxshape-list FILE\nShows a text file in a window; Esc or q closes it.\n");
    return 0;
  }
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: %s FILE\n", argc > 0 ? argv[0] : "boxshape-list");
    return 1;
  }
  Document document = LoadDocument(argv[1]);
  Viewer viewer;
  if (!OpenSdlWindow(viewer.View, "boxshape " BOXSHAPE_VERSION " help", PixelWidth, PixelHeight)) {
    std::fprintf(stderr, "boxshape-list: no display found (%s)\n", SDL_GetError());
    CloseSdlWindow(viewer.View);
    return 2;
  }
  SDL_RaiseWindow(viewer.View.Window);
  ComposeCells(document, viewer);
  Present(viewer);
  // Nothing moves on its own: sleep until an event, handle all that are waiting, then draw once.
  SDL_Event event;
  bool done = false;
  while (!done && SDL_WaitEvent(&event)) {
    done = HandleEvent(document, viewer, event);
    while (!done && SDL_PollEvent(&event)) done = HandleEvent(document, viewer, event);
    if (!done) Present(viewer);
  }
  CloseSdlWindow(viewer.View);
  return 0;
}
