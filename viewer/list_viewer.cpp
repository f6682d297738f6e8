// boxshape-list FILE: the help viewer, one text file in an 80 x 25 text-mode window, closed with Esc or q.
//
// Exit status: 0 when the user closes the viewer, 1 for a usage error, 2 when no window can be opened.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/sdl_window.h"
#include "viewer/pager.h"

namespace {

constexpr int WheelLines = 3;

struct Viewer {
  SdlWindow View;
  Pager Text;
  bool CellsChanged = true;  // the texture must be drawn again from the cells
  bool WindowStale = true;   // the window must be presented again
};

void Present(Viewer& viewer) {
  if (viewer.CellsChanged) {
    void* locked;
    int pitch;
    if (SDL_LockTexture(viewer.View.Texture, nullptr, &locked, &pitch) != 0) return;
    DrawPagerCells(viewer.Text, static_cast<std::uint32_t*>(locked), pitch / 4);
    SDL_UnlockTexture(viewer.View.Texture);
    viewer.CellsChanged = false;
    viewer.WindowStale = true;
  }
  if (!viewer.WindowStale) return;
  PresentSdlWindow(viewer.View);
  viewer.WindowStale = false;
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

PagerAction ActionOfKey(const SDL_Keysym& keysym) {
  switch (CursorKey(keysym)) {
    case SDLK_ESCAPE:
    case SDLK_q: return PagerAction::Close;
    case SDLK_UP: return PagerAction::LineUp;
    case SDLK_DOWN: return PagerAction::LineDown;
    case SDLK_PAGEUP: return PagerAction::PageUp;
    case SDLK_PAGEDOWN:
    case SDLK_SPACE: return PagerAction::PageDown;
    case SDLK_HOME: return PagerAction::First;
    case SDLK_END: return PagerAction::Last;
    default: return PagerAction::None;
  }
}

// Acts on one event; returns true when the viewer is to close.
bool HandleEvent(Viewer& viewer, const SDL_Event& event) {
  int top = viewer.Text.Top;
  bool done = false;
  switch (event.type) {
    case SDL_QUIT: return true;
    case SDL_KEYDOWN: done = ApplyPagerAction(viewer.Text, ActionOfKey(event.key.keysym)); break;
    case SDL_MOUSEWHEEL: {
      int lines = event.wheel.y * WheelLines;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) lines = -lines;
      ScrollPager(viewer.Text, -lines);
      break;
    }
    case SDL_WINDOWEVENT:
      if (SdlWindowStaleAfter(event)) viewer.WindowStale = true;
      break;
    default: break;
  }
  if (viewer.Text.Top != top) viewer.CellsChanged = true;
  return done;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("boxshape-list %s, %s\n", BOXSHAPE_VERSION, BOXSHAPE_LICENSE);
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
  static Viewer viewer;
  OpenPager(viewer.Text, argv[1]);
  if (!OpenSdlWindow(viewer.View, "boxshape " BOXSHAPE_VERSION " help", PagerPixelWidth, PagerPixelHeight)) {
    std::fprintf(stderr, "boxshape-list: no display found (%s)\n", SDL_GetError());
    CloseSdlWindow(viewer.View);
    return 2;
  }
  SDL_RaiseWindow(viewer.View.Window);
  Present(viewer);
  // Nothing moves on its own: sleep until an event, handle all that are waiting, then draw once.
  SDL_Event event;
  bool done = false;
  while (!done && SDL_WaitEvent(&event)) {
    done = HandleEvent(viewer, event);
    while (!done && SDL_PollEvent(&event)) done = HandleEvent(viewer, event);
    if (!done) Present(viewer);
  }
  CloseSdlWindow(viewer.View);
  return 0;
}
