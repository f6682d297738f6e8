// The SDL2 window platform: the framebuffer in a 4:3 window, input events into a queue, beeps and commands.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/param_file.h"
#include "platform/key_table.h"
#include "platform/render_command.h"
#include "platform/layers.h"
#include "platform/picture.h"
#include "platform/platform.h"
#include "platform/sdl_window.h"
#include "screen/keyboard.h"
#include "screen/screen.h"

namespace {

constexpr long long FrameMicroseconds = 16000;  // keys and window events are looked at this often
constexpr long long PollsBetweenLooks = 4095;
// While plotting, presenting may take at most this share of the time, however slow the display is.
constexpr long long PresentShare = 32;

SdlWindow View;

EventQueue Events;

// Text input that belongs to a key already turned into a key of its own (Ctrl or Alt chords, editing
// keys) must not arrive a second time as a character.
bool TextWanted = true;

ShownPicture Shown;
std::string StartFile;  // the drawing named on the command line, "" for none
long long LastLook = 0, LastPresent = 0;  // microseconds
long long PresentCost = 0;                 // microseconds the last present took

// The layers beneath the screen, drawn at the window's own resolution into a texture of its size.
LayerSet Layers;
LayerPicture LayersDrawn;
bool LayersStale = true;
SDL_Texture* FrameTexture = nullptr;
std::uint32_t ScreenPicture[ScreenPixelWidth * ScreenPixelHeight];
// The live points of a frame follow the time the last frame took, so that a drag stays smooth.
constexpr long long LayerMicroseconds = 15000;

bool SpaceHeld = false;                  // a left press then pans
bool SpacePanned = false;                // a pan began while Space was held: Space is no key then
float PointerX = 0, PointerY = 0;        // the pointer on the emulated screen, for the title
std::string Title;                       // the window's title as last set

SDL_AudioDeviceID BeepDevice = 0;
bool BeepUnavailable = false;
std::vector<std::int16_t> BeepSamples;

long long NowMicroseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Turns a key press into a key of its own, or leaves it to the text event that follows.
void HandleKeyDown(const SDL_Keysym& keysym) {
  Uint16 mod = keysym.mod;
  KeyPress press = {keysym.scancode, static_cast<unsigned>(keysym.sym), (mod & KMOD_SHIFT) != 0,
                    (mod & KMOD_CTRL) != 0, (mod & KMOD_LALT) != 0, (mod & KMOD_NUM) != 0};
  Key key = KeyOfPress(press, TextWanted);
  if (key != NoKey) PushEvent(Events, KeyEvent(key));
}

// Typed characters in the user's layout; only those with a glyph of the 8-bit character set count.
void HandleText(const char* text) {
  if (!TextWanted) return;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    unsigned codePoint;
    int length;
    if (*p < 0x80) {
      codePoint = *p;
      length = 1;
    } else if ((*p & 0xE0) == 0xC0) {
      codePoint = *p & 0x1F;
      length = 2;
    } else if ((*p & 0xF0) == 0xE0) {
      codePoint = *p & 0x0F;
      length = 3;
    } else {
      codePoint = *p & 0x07;
      length = 4;
    }
    int taken = 1;
    for (; taken < length && (p[taken] & 0xC0) == 0x80; ++taken) codePoint = (codePoint << 6) | (p[taken] & 0x3F);
    p += taken;
    if (taken != length) continue;
    Key key = KeyOfCharacter(codePoint);
    if (key != NoKey) PushEvent(Events, KeyEvent(key));
  }
}

// A pointer event at a window point, queued with the keys.
void QueuePointer(PointerAction action, int x, int y, int notches) {
  PointerEvent event = {action, 0, 0, false, false, notches, 0, 0, 0, 0};
  SdlWindowToPicture(View, x, y, ScreenPixelWidth, ScreenPixelHeight, event.X, event.Y);
  SDL_Keymod mod = SDL_GetModState();
  event.Shift = (mod & KMOD_SHIFT) != 0;
  event.Ctrl = (mod & KMOD_CTRL) != 0;
  PushEvent(Events, PointerInput(event));
}

// The window's title: the editor's name, then what the emulated screen does not show: live mode, and
// once zoomed, the zoom and the world point under the pointer. Unzoomed it stays the plain name.
void ShowTitle() {
  std::string title = "boxshape";
  if (Layers.Live.Live) title += " - live";
  const LiveLayerRequest& live = Layers.Live;
  if (live.Zoom > 0 && live.Zoom != 1 && live.View[2] > live.View[0] && live.View[3] > live.View[1]) {
    char text[96];
    double x = live.World[0] + (PointerX - live.View[0]) * (live.World[2] - live.World[0]) / (live.View[2] - live.View[0]);
    double y = live.World[3] - (PointerY - live.View[1]) * (live.World[3] - live.World[1]) / (live.View[3] - live.View[1]);
    std::snprintf(text, sizeof text, " - zoom %.3g - x %.4f, y %.4f", live.Zoom, x, y);
    title += text;
  }
  if (title == Title) return;
  Title = title;
  if (View.Window) SDL_SetWindowTitle(View.Window, title.c_str());
}

void HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT || event.button.button == SDL_BUTTON_RIGHT ||
          event.button.button == SDL_BUTTON_MIDDLE) {
        // A left press with Space held pans, as the middle button does.
        bool pan = event.button.button == SDL_BUTTON_MIDDLE || (event.button.button == SDL_BUTTON_LEFT && SpaceHeld);
        if (pan && SpaceHeld) SpacePanned = true;
        QueuePointer(pan ? PointerAction::MiddlePress
                     : event.button.button == SDL_BUTTON_LEFT ? PointerAction::Press : PointerAction::RightPress,
                     event.button.x, event.button.y, 0);
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT || event.button.button == SDL_BUTTON_RIGHT ||
          event.button.button == SDL_BUTTON_MIDDLE)
        QueuePointer(PointerAction::Release, event.button.x, event.button.y, 0);
      break;
    case SDL_MOUSEMOTION:
      SdlWindowToPicture(View, event.motion.x, event.motion.y, ScreenPixelWidth, ScreenPixelHeight, PointerX, PointerY);
      ShowTitle();
      // Only a drag needs the pointer's way; a hovering pointer would fill the queue for nothing.
      if (event.motion.state & (SDL_BUTTON_LMASK | SDL_BUTTON_RMASK | SDL_BUTTON_MMASK))
        QueuePointer(PointerAction::Move, event.motion.x, event.motion.y, 0);
      break;
    case SDL_MOUSEWHEEL:
      if (event.wheel.y != 0) {
        // Ctrl and the wheel zoom about the pointer, so the wheel says where it is.
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        QueuePointer(PointerAction::Wheel, x, y,
                     event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
      }
      break;
    case SDL_KEYDOWN:
      // Space may start a pan with the pointer: outside a typed line it is the editor's key only when let go
      // without one.
      if (event.key.keysym.scancode == SDL_SCANCODE_SPACE && !Screen.LineCursorShown &&
          !(event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT))) {
        if (!SpaceHeld) SpacePanned = false;
        SpaceHeld = true;
        TextWanted = false;
        break;
      }
      HandleKeyDown(event.key.keysym);
      break;
    case SDL_KEYUP:
      if (event.key.keysym.scancode == SDL_SCANCODE_SPACE && SpaceHeld) {
        SpaceHeld = false;
        if (!SpacePanned) PushEvent(Events, KeyEvent(' '));
      }
      break;
    case SDL_TEXTINPUT:
      HandleText(event.text.text);
      break;
    case SDL_QUIT:
      if (Keyboard.CloseRequested) PlatformBeep();
      Keyboard.CloseRequested = true;
      break;
    case SDL_WINDOWEVENT:
      if (SdlWindowStaleAfter(event)) Shown.Stale = LayersStale = true;
      break;
    default:
      break;
  }
}

void PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
}

// Draws the live points and the backdrop again when they or the window's size changed, and the frame
// over them into the window-sized texture; false when it cannot be had.
bool ComposeLayeredFrame() {
  SDL_Rect area = SdlPictureArea(View);
  if (area.w <= 0 || area.h <= 0) return false;
  if (!FrameTexture || LayersDrawn.FrameWidth != area.w || LayersDrawn.FrameHeight != area.h) {
    if (FrameTexture) SDL_DestroyTexture(FrameTexture);
    FrameTexture = SDL_CreateTexture(View.Renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, area.w, area.h);
    if (!FrameTexture) return false;
    LayersStale = true;
  }
  if (LayersStale) {
    long long start = NowMicroseconds();
    DrawLayers(Layers, area.w, area.h, LayersDrawn);
    FitLivePoints(Layers, static_cast<double>(NowMicroseconds() - start), LayerMicroseconds);
    LayersStale = false;
  }
  DrawScreenPicture(ScreenPicture, ScreenPixelWidth, Shown);
  void* lockedPixels;
  int pitch;
  if (SDL_LockTexture(FrameTexture, nullptr, &lockedPixels, &pitch) != 0) return false;
  ComposeFrame(LayersDrawn, ScreenPicture, static_cast<std::uint32_t*>(lockedPixels), pitch / 4);
  SDL_UnlockTexture(FrameTexture);
  return true;
}

void Present() {
  LastPresent = NowMicroseconds();
  if (!View.Renderer) return;
  if (LayersShown(Layers) && ComposeLayeredFrame()) {
    PresentSdlWindow(View, FrameTexture);
    PresentCost = NowMicroseconds() - LastPresent;
    return;
  }
  void* lockedPixels;
  int pitch;
  if (SDL_LockTexture(View.Texture, nullptr, &lockedPixels, &pitch) == 0) {
    DrawScreenPicture(static_cast<std::uint32_t*>(lockedPixels), pitch / 4, Shown);
    SDL_UnlockTexture(View.Texture);
  }
  PresentSdlWindow(View);
  PresentCost = NowMicroseconds() - LastPresent;
}

void PresentIfChanged() {
  if (PictureChanged(Shown) || (LayersStale && LayersShown(Layers))) Present();
}

bool OpenBeep() {
  if (BeepDevice) return true;
  if (BeepUnavailable) return false;
  BeepUnavailable = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  BeepDevice = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (!BeepDevice) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // 80 ms of a quiet 800 Hz square wave.
  const int count = want.freq * 80 / 1000;
  const int halfPeriod = want.freq / 800 / 2;
  BeepSamples.resize(count);
  for (int i = 0; i < count; ++i) BeepSamples[i] = (i / halfPeriod) % 2 ? -2500 : 2500;
  SDL_PauseAudioDevice(BeepDevice, 0);
  BeepUnavailable = false;
  return true;
}

}  // namespace

bool PlatformStart(int argc, char** argv) {
  // "--version" is answered by the program entry; besides it the editor takes a backdrop and one drawing
  // to open. "--" lets a drawing's name start with "-".
  int first = argc > 2 && std::strcmp(argv[1], "--backdrop") == 0 ? 3 : 1;
  const char* backdrop = first == 3 ? argv[2] : nullptr;
  if (argc > first && std::strcmp(argv[first], "--") == 0) ++first;
  bool dashes = first > 1 && std::strcmp(argv[first - 1], "--") == 0;
  bool drawing = argc == first + 1 && (dashes || argv[first][0] != '-');
  if (drawing) StartFile = argv[first];
  if (argc > first && !drawing) {
    bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
    if (!help) std::fprintf(stderr, "boxshape: unknown argument: %s\n", argv[argc > first + 1 ? first + 1 : first]);
    std::fprintf(help ? stdout : stderr,
                 "usage: boxshape [--help | --version | [--backdrop PICTURE.png] [--] [FILE]]\n"
                 "Starts the editor in a window, with the drawing FILE loaded when one is given. Press ? there\n"
                 "for the keys, or see man boxshape.\n");
    std::exit(help ? 0 : 2);
  }
  if (backdrop) {
    std::string error = LoadBackdrop(Layers, backdrop);
    if (!error.empty()) {
      std::fprintf(stderr, "boxshape: Backdrop %s %s.\n", backdrop, error.c_str());
      std::exit(2);
    }
  }
  if (!OpenSdlWindow(View, "boxshape", ScreenPixelWidth, ScreenPixelHeight)) {
    std::fputs("boxshape: no display found; start it in a desktop session, over \"ssh -X\", or under Xvfb "
               "(xvfb-run -a boxshape)\n", stderr);
    CloseSdlWindow(View);
    return false;
  }
  SDL_StartTextInput();
  Shown.Stale = true;
  Present();
  return true;
}

std::string PlatformStartFile() { return StartFile; }

InputEvent PlatformNextEvent() {
  if (EventWaiting(Events)) return PopEvent(Events);
  long long now = NowMicroseconds();
  if (View.Window && now - LastLook >= FrameMicroseconds) {
    LastLook = now;
    PumpEvents();
    if (now - LastPresent >= std::max(FrameMicroseconds, PresentShare * PresentCost)) PresentIfChanged();
  }
  if (EventWaiting(Events)) return PopEvent(Events);
  Keyboard.QuietPolls = PollsBetweenLooks;
  return NoEvent;
}

void PlatformIdle() {
  if (!View.Window) return;
  PresentIfChanged();
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, static_cast<int>(FrameMicroseconds / 1000))) {
    HandleEvent(event);
    PumpEvents();
  }
  Keyboard.QuietPolls = 0;
}

void PlatformBeep() {
  if (!OpenBeep()) return;
  // Beeps of a held key do not pile up behind one another.
  if (SDL_GetQueuedAudioSize(BeepDevice) > 0) return;
  SDL_QueueAudio(BeepDevice, BeepSamples.data(), static_cast<Uint32>(BeepSamples.size() * sizeof(std::int16_t)));
}

// Without a window no key can ever come, so a key wait would never end.
bool PlatformKeyboardRedirected() { return View.Window == nullptr; }

void PlatformFileWritten() {}

void PlatformPause() {
  constexpr long long PauseMicroseconds = 500000;
  long long start = NowMicroseconds();
  while (View.Window && NowMicroseconds() - start < PauseMicroseconds) PlatformIdle();
}

bool PlatformRunCommand(const std::string& line) {
  size_t space = line.find(' ');
  std::string program = line.substr(0, space);
  std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
  if (program.empty()) return false;

  // "LIST" is the help viewer beside the editor; any other program is looked for on the PATH.
  std::string path = program == "LIST" ? ProgramFolder() + "boxshape-list" : program;
  char* arguments[] = {program.data(), space == std::string::npos ? nullptr : argument.data(), nullptr};
  if (View.Window) SDL_HideWindow(View.Window);
  pid_t child;
  bool started = posix_spawnp(&child, path.c_str(), nullptr, nullptr, arguments, environ) == 0;
  if (started) {
    // Like a shell, the editor lets the program take the terminal's interrupt keys while it waits.
    struct sigaction ignore, oldInterrupt, oldQuit;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &oldInterrupt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    sigaction(SIGINT, &oldInterrupt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
  }
  if (View.Window) {
    SDL_ShowWindow(View.Window);
    SDL_RaiseWindow(View.Window);
    PumpEvents();
    Shown.Stale = true;
    Present();
  }
  return started;
}

void PlatformShowLiveLayer(const LiveLayerRequest& layer) {
  if (std::memcmp(&layer, &Layers.Live, sizeof layer) == 0) return;
  Layers.Live = layer;
  ShowTitle();
  LayersStale = Shown.Stale = true;
}

BackdropPixels PlatformBackdropPixels() { return BackdropPixelsOf(Layers); }

std::string PlatformDrawPicture(const std::string& drawing, int width, int height, const std::string& fileName,
                                DrawingWatch watch) {
  return DrawWithRenderer(drawing, width, height, fileName, watch);
}

std::string PlatformSetBackdrop(const std::string& fileName) {
  std::string error = LoadBackdrop(Layers, fileName);
  if (error.empty()) LayersStale = Shown.Stale = true;
  return error;
}

void PlatformFinish(int status) {
  if (View.Window) Present();
  if (BeepDevice) SDL_CloseAudioDevice(BeepDevice);
  if (FrameTexture) SDL_DestroyTexture(FrameTexture);
  SDL_Quit();
  std::exit(status);
}
