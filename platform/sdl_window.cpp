// Opening, presenting and closing the 4:3 SDL window shared by the editor and the help viewer.
#include "platform/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The picture is shown at 4:3, so that the unit square looks square.
constexpr int LogicalWidth = 640;
constexpr int LogicalHeight = 480;

// The largest of the usual 4:3 sizes that fits on the desktop with room for a title bar.
void ChooseWindowSize(int* width, int* height) {
  static const int widths[] = {1280, 960, 640};
  SDL_Rect usable;
  *width = LogicalWidth;
  *height = LogicalHeight;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return;
  for (int w : widths) {
    int h = w * 3 / 4;
    if (w <= usable.w && h + 64 <= usable.h) {
      *width = w;
      *height = h;
      return;
    }
  }
}

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

}  // namespace

bool OpenSdlWindow(SdlWindow& window, const char* title, int pictureWidth, int pictureHeight) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");  // crisp two-colour pixels when stretched
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  bool driverChosen = chosen && *chosen;
  if (!driverChosen && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
    SDL_SetError("neither DISPLAY nor WAYLAND_DISPLAY is set");
    return false;
  }
  // Probing for Wayland where there is none prints a warning of its own.
  if (!driverChosen && !IsSet("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  // Without a display SDL falls back to an invisible window that no key can ever reach.
  const char* driver = SDL_GetCurrentVideoDriver();
  bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  if (invisible && !driverChosen) {
    SDL_SetError("only the %s video driver is available", driver);
    return false;
  }
  int width, height;
  ChooseWindowSize(&width, &height);
  window.Window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_RESIZABLE);
  if (!window.Window) return false;
  SDL_SetWindowMinimumSize(window.Window, LogicalWidth / 2, LogicalHeight / 2);
  // No vsync: a present must not hold up plotting, which presents between batches of points.
  window.Renderer = SDL_CreateRenderer(window.Window, -1, 0);
  if (!window.Renderer) window.Renderer = SDL_CreateRenderer(window.Window, -1, SDL_RENDERER_SOFTWARE);
  if (!window.Renderer) return false;
  window.Texture = SDL_CreateTexture(window.Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     pictureWidth, pictureHeight);
  return window.Texture != nullptr;
}

SDL_Rect SdlPictureArea(const SdlWindow& window) {
  int width = LogicalWidth, height = LogicalHeight;
  SDL_GetRendererOutputSize(window.Renderer, &width, &height);
  int areaWidth = std::min(width, height * LogicalWidth / LogicalHeight);
  int areaHeight = std::min(height, width * LogicalHeight / LogicalWidth);
  return {(width - areaWidth) / 2, (height - areaHeight) / 2, areaWidth, areaHeight};
}

void SdlWindowToPicture(const SdlWindow& window, int x, int y, int pictureWidth, int pictureHeight, float& pictureX,
                        float& pictureY) {
  // Mouse events count the window's points; on a high-density display the output has more pixels.
  int windowWidth = 1, windowHeight = 1, outputWidth = 1, outputHeight = 1;
  SDL_GetWindowSize(window.Window, &windowWidth, &windowHeight);
  SDL_GetRendererOutputSize(window.Renderer, &outputWidth, &outputHeight);
  SDL_Rect area = SdlPictureArea(window);
  float outputX = (x + 0.5f) * outputWidth / windowWidth, outputY = (y + 0.5f) * outputHeight / windowHeight;
  pictureX = (outputX - area.x) * pictureWidth / area.w;
  pictureY = (outputY - area.y) * pictureHeight / area.h;
}

void PresentSdlWindow(const SdlWindow& window, SDL_Texture* texture) {
  SDL_SetRenderDrawColor(window.Renderer, 0, 0, 0, 255);
  SDL_RenderClear(window.Renderer);
  SDL_Rect area = SdlPictureArea(window);
  SDL_RenderCopy(window.Renderer, texture ? texture : window.Texture, nullptr, &area);
  SDL_RenderPresent(window.Renderer);
}

bool SdlWindowStaleAfter(const SDL_Event& event) {
  if (event.type != SDL_WINDOWEVENT) return false;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      return true;
    default:
      return false;
  }
}

void CloseSdlWindow(SdlWindow& window) {
  if (window.Texture) SDL_DestroyTexture(window.Texture);
  if (window.Renderer) SDL_DestroyRenderer(window.Renderer);
  if (window.Window) SDL_DestroyWindow(window.Window);
  window.Texture = nullptr;
  window.Renderer = nullptr;
  window.Window = nullptr;
  SDL_Quit();
}
