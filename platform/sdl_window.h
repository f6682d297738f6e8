// The 4:3 SDL window that the editor and the help viewer both show their 640 x 200 picture in.
#pragma once

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;
union SDL_Event;

struct SdlWindow {
  SDL_Window* Window = nullptr;
  SDL_Renderer* Renderer = nullptr;
  SDL_Texture* Texture = nullptr;  // streaming ARGB8888 texels, one a picture pixel
};

// Starts SDL's video and opens a resizable window of the largest usual 4:3 size that fits the desktop, with
// a texture of the picture's size. False when there is no usable display: SDL_GetError() says why, and
// CloseSdlWindow is still due. SDL's invisible fallback drivers are refused unless SDL_VIDEODRIVER names
// them.
bool OpenSdlWindow(SdlWindow& window, const char* title, int pictureWidth, int pictureHeight);
// Shows the texture (the window's own when none is given) stretched over the window's 4:3 area, on black.
void PresentSdlWindow(const SdlWindow& window, SDL_Texture* texture = nullptr);
// The window's 4:3 area, centred, in the renderer's output pixels.
SDL_Rect SdlPictureArea(const SdlWindow& window);
// A point of the window, as mouse events give it, in the picture's pixels (width x height), fractions kept.
void SdlWindowToPicture(const SdlWindow& window, int x, int y, int pictureWidth, int pictureHeight, float& pictureX,
                        float& pictureY);
// True for a window event after which the picture must be presented again: exposed, shown, resized.
bool SdlWindowStaleAfter(const SDL_Event& event);
// Destroys whatever OpenSdlWindow made and ends SDL.
void CloseSdlWindow(SdlWindow& window);
