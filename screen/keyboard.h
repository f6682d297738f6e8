// Keys and the other input events: polling, lower-casing, and typed lines with their line editor.
#pragma once
#include <string>

// A key text as one number: a one-character key is its code 0..255, a key that sends character 0 and a
// scan code is 256 + the scan code.
using Key = int;
constexpr Key NoKey = -1;
constexpr Key ScanKey(int scanCode) { return 0x100 | scanCode; }
constexpr Key BreakKey = 0x200;  // Ctrl-Break: never a command key

constexpr Key KeyEnter = 13;
constexpr Key KeyEsc = 27;
constexpr Key KeyBackspace = 8;
constexpr Key KeyTab = 9;
constexpr Key CtrlKey(char letter) { return letter - 'a' + 1; }
constexpr Key KeyHome = ScanKey(0x47);
constexpr Key KeyUp = ScanKey(0x48);
constexpr Key KeyPgUp = ScanKey(0x49);
constexpr Key KeyLeft = ScanKey(0x4B);
constexpr Key KeyRight = ScanKey(0x4D);
constexpr Key KeyEnd = ScanKey(0x4F);
constexpr Key KeyDown = ScanKey(0x50);
constexpr Key KeyPgDn = ScanKey(0x51);
constexpr Key KeyIns = ScanKey(0x52);
constexpr Key KeyDel = ScanKey(0x53);
constexpr Key KeyCtrlLeft = ScanKey(0x73);
constexpr Key KeyCtrlRight = ScanKey(0x74);
constexpr Key KeyCtrlEnd = ScanKey(0x75);
constexpr Key KeyF1 = ScanKey(0x3B);
constexpr Key KeyF9 = ScanKey(0x43);
constexpr Key KeyF10 = ScanKey(0x44);
// The added commands' function keys: F6 the typed map, F7 the scale factor, F8 the picture.
constexpr Key KeyF6 = ScanKey(0x40);
constexpr Key KeyF7 = ScanKey(0x41);
constexpr Key KeyF8 = ScanKey(0x42);
constexpr Key KeyF11 = ScanKey(0x85);
constexpr Key KeyF12 = ScanKey(0x86);
constexpr Key KeyF2 = ScanKey(0x3C);
constexpr Key KeyF3 = ScanKey(0x3D);
constexpr Key KeyF4 = ScanKey(0x3E);
constexpr Key KeyF5 = ScanKey(0x3F);
constexpr Key KeyShiftF5 = ScanKey(0x58);
// A pointer action at a point of the emulated screen.
// MiddlePress starts a pan of the world window: the middle button, or the left one with Space held.
// TwoPress: a second finger has come down; on a box the two turn and scale it, elsewhere they pinch the view.
enum class PointerAction { Press, RightPress, Move, Release, Wheel, MiddlePress, TwoPress };
struct PointerEvent {
  PointerAction Action;
  float X, Y;        // emulated-screen pixel, fractions allowed: a window has more pixels than the screen
  bool Shift, Ctrl;  // held with it
  int Notches;       // Wheel: positive away from the user; with Ctrl it zooms about X, Y
  float X2, Y2;      // TwoPress and the moves after it: the second finger
  // A press on a touch screen: how near, in columns and in rows, a corner or an edge is caught; 0 for the
  // pointer's usual few pixels.
  float ReachColumns, ReachRows;
};

// One input in the order the user gave it: a key, a pointer action, or the web page's "Save picture"
// button. The window's close button is no event: it is held in Keyboard.CloseRequested.
struct InputEvent {
  enum class Kind { None, Key, Pointer, SavePicture };
  Kind Type;
  Key Pressed;           // Key
  PointerEvent Pointer;  // Pointer
};
constexpr InputEvent NoEvent = {InputEvent::Kind::None, NoKey, {}};
constexpr InputEvent KeyEvent(Key key) { return {InputEvent::Kind::Key, key, {}}; }
constexpr InputEvent PointerInput(const PointerEvent& pointer) { return {InputEvent::Kind::Pointer, NoKey, pointer}; }
constexpr InputEvent SavePictureEvent = {InputEvent::Kind::SavePicture, NoKey, {}};

struct KeyboardState {
  long long QuietPolls;  // polls the platform has promised will find no event
  // The quiet polls are a script's wait, counted in steps of any length (a plotted point, a slice of F4's
  // fit), rather than a while of plotting as a window's are.
  bool CountedPolls;
  // The window's close button was pressed. Held rather than queued: it overtakes the events waiting, is
  // never typed into a line, a plot or a drag stops at it, and the command loop takes it as "q" when it
  // next waits for a command.
  bool CloseRequested;
  long long LinesBegun;  // typed lines begun so far: the web page tells one line the editor asks for from the next
};

extern KeyboardState Keyboard;

// The platform's event source, asked only when no quiet poll is left: the oldest waiting event or NoEvent.
InputEvent PlatformNextEvent();

// Called once for every plotted point: an inline count down, the platform only now and then.
inline InputEvent PollEvent() {
  if (Keyboard.QuietPolls > 0) {
    --Keyboard.QuietPolls;
    return NoEvent;
  }
  return PlatformNextEvent();
}

// Whether an event stops a plot as "any key" does: a key other than Ctrl-Break, a press of any button,
// or the page's button. Moves, releases and the wheel never do.
inline bool IsAnyKey(const InputEvent& event) {
  switch (event.Type) {
    case InputEvent::Kind::Key: return event.Pressed != BreakKey;
    case InputEvent::Kind::Pointer:
      return event.Pointer.Action == PointerAction::Press || event.Pointer.Action == PointerAction::RightPress ||
             event.Pointer.Action == PointerAction::MiddlePress || event.Pointer.Action == PointerAction::TwoPress;
    case InputEvent::Kind::SavePicture: return true;
    default: return false;
  }
}

// Takes the oldest waiting event, if any: true when it is "any key" (IsAnyKey); other events are dropped.
inline bool PollAnyKey() { return IsAnyKey(PollEvent()); }

// True once for a held close request; the command loop and the fatal report's key wait take it.
inline bool TakeCloseRequest() {
  bool held = Keyboard.CloseRequested;
  Keyboard.CloseRequested = false;
  return held;
}

// Lowers "A".."Z" of a one-character key; a scan code is kept as it is, so extended keys never collide
// with letters.
Key LowerCaseKey(Key key);

// A typed line's first value as text: after ShowPrompt, with "? " first when questionMark is set.
std::string ReadLine(bool questionMark);
// count (1 or 2) typed numbers into values.
void ReadNumbers(int count, bool questionMark, float* values);
// One typed number that replaces value; an empty line keeps it. False when Esc gives the line up, value
// untouched. A line that is not one number gets "Redo from start" and is typed again.
bool ReadNumberOrKeep(float& value);
// The number at the start of a text, after blanks, read as a typed number is; 0 when there is none or
// when it is too large to hold.
float LeadingNumber(const std::string& text);
