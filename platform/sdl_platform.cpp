// The SDL2 window platform: the framebuffer in a 4:3 window, keys into a ring buffer, beeps and commands.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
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
#include "platform/platform.h"
#include "platform/sdl_window.h"
#include "screen/keyboard.h"
#include "screen/screen.h"

namespace {

constexpr long long FrameMicroseconds = 16000;  // keys and window events are looked at this often
constexpr long long PollsBetweenLooks = 4095;
// While plotting, presenting may take at most this share of the time, however slow the display is.
constexpr long long PresentShare = 32;
constexpr std::uint32_t LitColour = 0xFFE0E0E0u;
constexpr std::uint32_t DarkColour = 0xFF000000u;

SdlWindow View;

// Keys wait here in the order pressed; when it is full, further keys are dropped.
constexpr unsigned KeyBufferSize = 256;
Key KeyBuffer[KeyBufferSize];
unsigned KeyHead = 0, KeyTail = 0;  // free-running counters; the difference is the number waiting

// Text input that belongs to a key already turned into a key of its own (Ctrl or Alt chords, editing
// keys) must not arrive a second time as a character.
bool TextWanted = true;

// What the window shows now, so that an unchanged picture is not sent again.
std::uint8_t ShownPixels[sizeof Screen.Pixels];
bool ShownCursor = false, ShownInsert = false;
int ShownRow = 0, ShownColumn = 0;
bool WindowStale = true;  // exposed, resized or shown again: must be drawn whatever the pixels say
long long LastLook = 0, LastPresent = 0;  // microseconds
long long PresentCost = 0;                 // microseconds the last present took

SDL_AudioDeviceID BeepDevice = 0;
bool BeepUnavailable = false;
std::vector<std::int16_t> BeepSamples;

long long NowMicroseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void PushKey(Key key) {
  if (KeyHead - KeyTail >= KeyBufferSize) return;
  KeyBuffer[KeyHead % KeyBufferSize] = key;
  ++KeyHead;
}

bool KeyWaiting() { return KeyHead != KeyTail; }

Key PopKey() {
  Key key = KeyBuffer[KeyTail % KeyBufferSize];
  ++KeyTail;
  return key;
}

// Keyboard scan codes of the cursor and editing block, plain, with Ctrl and with Alt; 0 where there is none.
struct EditingKey {
  SDL_Scancode Grey, Keypad;
  int Plain, Ctrl, Alt;
};

constexpr EditingKey EditingKeys[] = {
    {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7, 0x47, 0x77, 0x97},
    {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8, 0x48, 0x8D, 0x98},
    {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9, 0x49, 0x84, 0x99},
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4, 0x4B, 0x73, 0x9B},
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6, 0x4D, 0x74, 0x9D},
    {SDL_SCANCODE_END, SDL_SCANCODE_KP_1, 0x4F, 0x75, 0x9F},
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2, 0x50, 0x91, 0xA0},
    {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3, 0x51, 0x76, 0xA1},
    {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0, 0x52, 0x92, 0xA2},
    {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD, 0x53, 0x93, 0xA3},
};

// The editing key of a key press, or null. The keypad moves when Num Lock and Shift disagree (else it
// types digits) or with Ctrl or Alt held.
const EditingKey* FindEditingKey(SDL_Scancode scan, bool keypadMoves) {
  for (const EditingKey& key : EditingKeys) {
    if (scan == key.Grey || (keypadMoves && scan == key.Keypad)) return &key;
  }
  return nullptr;
}

// F1..F12 as 1..12, else 0.
int FunctionKeyNumber(SDL_Scancode scan) {
  if (scan >= SDL_SCANCODE_F1 && scan <= SDL_SCANCODE_F12) return scan - SDL_SCANCODE_F1 + 1;
  return 0;
}

// Scan code of a function key: F1..F10 in runs of ten per shift state, F11 and F12 in pairs.
int FunctionScanCode(int number, bool shift, bool ctrl, bool alt) {
  int shiftState = alt ? 3 : ctrl ? 2 : shift ? 1 : 0;
  if (number <= 10) return (shiftState == 0 ? 0x3B : 0x54 + (shiftState - 1) * 10) + (number - 1);
  return 0x85 + shiftState * 2 + (number - 11);
}

// Scan code of a letter or digit key by its position, as Alt with the key reports it.
int AltScanCode(SDL_Scancode scan) {
  static const unsigned char letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z) return letters[scan - SDL_SCANCODE_A];
  if (scan >= SDL_SCANCODE_1 && scan <= SDL_SCANCODE_0) return 0x78 + (scan - SDL_SCANCODE_1);
  if (scan == SDL_SCANCODE_MINUS) return 0x82;
  if (scan == SDL_SCANCODE_EQUALS) return 0x83;
  return 0;
}

// The control character of Ctrl with a key, or NoKey.
Key CtrlCharacter(const SDL_Keysym& keysym) {
  SDL_Keycode sym = keysym.sym;
  SDL_Scancode scan = keysym.scancode;
  if (sym >= 'a' && sym <= 'z') return CtrlKey(static_cast<char>(sym));
  // Layouts without Latin letters still give Ctrl-A..Ctrl-Z by the key's place.
  if (sym >= 0x80 && scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z) return 1 + (scan - SDL_SCANCODE_A);
  if (sym == '\\' || scan == SDL_SCANCODE_BACKSLASH) return 28;
  if (sym == ']' || scan == SDL_SCANCODE_RIGHTBRACKET) return 29;
  if (sym == '[' || scan == SDL_SCANCODE_LEFTBRACKET) return 27;
  if (sym == '6') return 30;
  if (sym == '-') return 31;
  if (sym == '2') return ScanKey(0x03);
  if (scan == SDL_SCANCODE_RETURN || scan == SDL_SCANCODE_KP_ENTER) return 10;
  if (scan == SDL_SCANCODE_BACKSPACE) return 127;
  return NoKey;
}

// Turns a key press into a key of its own, or leaves it to the text event that follows.
void HandleKeyDown(const SDL_Keysym& keysym) {
  SDL_Scancode scan = keysym.scancode;
  Uint16 mod = keysym.mod;
  bool shift = mod & KMOD_SHIFT;
  bool ctrl = mod & KMOD_CTRL;
  bool alt = mod & KMOD_LALT;  // the right Alt is AltGr on many layouts and types characters
  TextWanted = false;

  if (ctrl && (scan == SDL_SCANCODE_PAUSE || scan == SDL_SCANCODE_SCROLLLOCK)) {
    PushKey(BreakKey);
    return;
  }
  if (int number = FunctionKeyNumber(scan)) {
    PushKey(ScanKey(FunctionScanCode(number, shift, ctrl, alt)));
    return;
  }
  bool numLock = mod & KMOD_NUM;
  bool keypadMoves = ctrl || alt || numLock == shift;
  if (const EditingKey* key = FindEditingKey(scan, keypadMoves)) {
    int code = alt ? key->Alt : ctrl ? key->Ctrl : key->Plain;
    PushKey(ScanKey(code));
    return;
  }
  if (ctrl && alt) return;  // no character and no scan code of its own
  if (ctrl) {
    Key key = CtrlCharacter(keysym);
    if (key != NoKey) PushKey(key);
    return;
  }
  if (alt) {
    if (int code = AltScanCode(scan)) PushKey(ScanKey(code));
    return;
  }
  switch (scan) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      PushKey(KeyEnter);
      return;
    case SDL_SCANCODE_ESCAPE:
      PushKey(KeyEsc);
      return;
    case SDL_SCANCODE_BACKSPACE:
      PushKey(KeyBackspace);
      return;
    case SDL_SCANCODE_TAB:
      PushKey(shift ? ScanKey(0x0F) : KeyTab);
      return;
    default:
      TextWanted = true;
      return;
  }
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
    if ((codePoint >= 32 && codePoint < 127) || (codePoint >= 160 && codePoint <= 255)) PushKey(static_cast<Key>(codePoint));
  }
}

void HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      HandleKeyDown(event.key.keysym);
      break;
    case SDL_TEXTINPUT:
      HandleText(event.text.text);
      break;
    case SDL_QUIT:
      if (Keyboard.CloseRequested) PlatformBeep();
      Keyboard.CloseRequested = true;
      break;
    case SDL_WINDOWEVENT:
      if (SdlWindowStaleAfter(event)) WindowStale = true;
      break;
    default:
      break;
  }
}

void PumpEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
}

bool PictureChanged() {
  return WindowStale || ShownCursor != Screen.LineCursorShown ||
         (Screen.LineCursorShown && (ShownInsert != Screen.LineCursorInsert || ShownRow != Screen.LineCursorRow ||
                                     ShownColumn != Screen.LineCursorColumn)) ||
         std::memcmp(ShownPixels, Screen.Pixels, sizeof Screen.Pixels) != 0;
}

// Inverts the lower rows of the text cell under the line editor's cursor: one row for overwrite, half
// the cell for insert.
void DrawLineCursor(std::uint32_t* texels, int pitchTexels) {
  int row = Screen.LineCursorRow, column = Screen.LineCursorColumn;
  if (row < 1 || row > ScreenRows || column < 1 || column > ScreenColumns) return;
  int firstLine = Screen.LineCursorInsert ? 4 : 7;
  for (int line = firstLine; line < 8; ++line) {
    std::uint32_t* cell = texels + ((row - 1) * 8 + line) * pitchTexels + (column - 1) * 8;
    for (int x = 0; x < 8; ++x) cell[x] = cell[x] == LitColour ? DarkColour : LitColour;
  }
}

void Present() {
  LastPresent = NowMicroseconds();
  if (!View.Renderer) return;
  void* lockedPixels;
  int pitch;
  if (SDL_LockTexture(View.Texture, nullptr, &lockedPixels, &pitch) == 0) {
    auto* texels = static_cast<std::uint32_t*>(lockedPixels);
    int pitchTexels = pitch / 4;
    for (int row = 0; row < ScreenPixelHeight; ++row) {
      const std::uint8_t* bits = Screen.Pixels + row * FramebufferStride;
      std::uint32_t* out = texels + row * pitchTexels;
      for (int byte = 0; byte < FramebufferStride; ++byte) {
        unsigned value = bits[byte];
        for (int bit = 0; bit < 8; ++bit) *out++ = (value & (0x80u >> bit)) ? LitColour : DarkColour;
      }
    }
    if (Screen.LineCursorShown) DrawLineCursor(texels, pitchTexels);
    SDL_UnlockTexture(View.Texture);
  }
  PresentSdlWindow(View);
  PresentCost = NowMicroseconds() - LastPresent;
  std::memcpy(ShownPixels, Screen.Pixels, sizeof Screen.Pixels);
  ShownCursor = Screen.LineCursorShown;
  ShownInsert = Screen.LineCursorInsert;
  ShownRow = Screen.LineCursorRow;
  ShownColumn = Screen.LineCursorColumn;
  WindowStale = false;
}

void PresentIfChanged() {
  if (PictureChanged()) Present();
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

// Where a program may be found: its own path when it names a folder, else each folder of PATH.
std::vector<std::string> ProgramCandidates(const std::string& program) {
  if (program == "LIST") return {ProgramFolder() + "boxshape-list"};
  if (program.find('/') != std::string::npos) return {program};
  std::vector<std::string> candidates;
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    size_t end = folders.find(':', start);
    std::string folder = folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
    candidates.push_back((folder.empty() ? std::string(".") : folder) + "/" + program);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return candidates;
}

}  // namespace

bool PlatformStart(int argc, char** argv) {
  // "--version" is answered by the program entry; the editor takes no other argument.
  if (argc > 1) {
    bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
    if (!help) std::fprintf(stderr, "boxshape: unknown argument: %s\n", argv[1]);
    std::fprintf(help ? stdout : stderr,
                 "usage: boxshape [--help | --version]\n"
                 "Starts the editor in a window. Press ? there for the keys, or see man boxshape.\n");
    std::exit(help ? 0 : 2);
  }
  if (!OpenSdlWindow(View, "boxshape", ScreenPixelWidth, ScreenPixelHeight)) {
    std::fputs("boxshape: no display found; start it in a desktop session, over \"ssh -X\", or under Xvfb "
               "(xvfb-run -a boxshape)\n", stderr);
    CloseSdlWindow(View);
    return false;
  }
  SDL_StartTextInput();
  WindowStale = true;
  Present();
  return true;
}

Key PlatformNextKey() {
  if (KeyWaiting()) return PopKey();
  long long now = NowMicroseconds();
  if (View.Window && now - LastLook >= FrameMicroseconds) {
    LastLook = now;
    PumpEvents();
    if (now - LastPresent >= std::max(FrameMicroseconds, PresentShare * PresentCost)) PresentIfChanged();
  }
  if (KeyWaiting()) return PopKey();
  Keyboard.QuietPolls = PollsBetweenLooks;
  return NoKey;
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

  // Everything the child needs is made before the fork: after it only exec and _exit are safe.
  std::vector<std::string> candidates = ProgramCandidates(program);
  std::vector<char*> arguments;
  arguments.push_back(const_cast<char*>(program.c_str()));
  if (space != std::string::npos) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  if (View.Window) SDL_HideWindow(View.Window);
  pid_t child = fork();
  if (child == 0) {
    int failure = ENOENT;
    for (const std::string& candidate : candidates) {
      execv(candidate.c_str(), arguments.data());
      if (errno != ENOENT && errno != ENOTDIR) failure = errno;
    }
    ssize_t written = write(report[1], &failure, sizeof failure);
    (void)written;
    _exit(127);
  }
  close(report[1]);
  bool started = false;
  if (child > 0) {
    // Like a shell, the editor lets the program take the terminal's interrupt keys while it waits.
    struct sigaction ignore, oldInterrupt, oldQuit;
    std::memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &oldInterrupt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    int failure;
    ssize_t got;
    do {
      got = read(report[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    started = got == 0;  // the pipe closed on a successful exec
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    sigaction(SIGINT, &oldInterrupt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
  }
  close(report[0]);
  if (View.Window) {
    SDL_ShowWindow(View.Window);
    SDL_RaiseWindow(View.Window);
    PumpEvents();
    WindowStale = true;
    Present();
  }
  return started;
}

void PlatformFinish(int status) {
  if (View.Window) Present();
  if (BeepDevice) SDL_CloseAudioDevice(BeepDevice);
  SDL_Quit();
  std::exit(status);
}
