// The 4:3 SDL window that the editor and the help viewer both show their 640 x 200 picture in.
#pragma once

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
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
// Shows the texture stretched over the window's 4:3 area, on black.
void PresentSdlWindow(const SdlWindow& window);
// True for a window event after which the picture must be presented again: exposed, shown, resized.
bool SdlWindowStaleAfter(const SDL_Event& event);
// Destroys whatever OpenSdlWindow made and ends SDL.
void CloseSdlWindow(SdlWindow& window);
