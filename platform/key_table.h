// Key presses of a PC keyboard turned into the editor's keys, and the queue that they and the other input
// events wait in: shared by the SDL window and the web page.
#pragma once
#include "screen/keyboard.h"

// Key positions are USB HID keyboard usage numbers: SDL's scan codes are these numbers, and the web page
// turns a browser's KeyboardEvent.code into them.
namespace KeyPosition {
constexpr int A = 4, Z = 29, Digit1 = 30, Digit0 = 39;
constexpr int Enter = 40, Escape = 41, Backspace = 42, Tab = 43, Minus = 45, Equals = 46;
constexpr int LeftBracket = 47, RightBracket = 48, Backslash = 49;
constexpr int F1 = 58, F12 = 69, ScrollLock = 71, Pause = 72;
constexpr int Insert = 73, Home = 74, PageUp = 75, Delete = 76, End = 77, PageDown = 78;
constexpr int Right = 79, Left = 80, Down = 81, Up = 82;
constexpr int KeypadEnter = 88, Keypad1 = 89, Keypad2 = 90, Keypad3 = 91, Keypad4 = 92, Keypad6 = 94;
constexpr int Keypad7 = 95, Keypad8 = 96, Keypad9 = 97, Keypad0 = 98, KeypadPeriod = 99;
}  // namespace KeyPosition

struct KeyPress {
  int Position;     // USB HID usage number of the key
  unsigned Symbol;  // the key's character in the user's layout, lower case; anything from 0x80 up otherwise
  bool Shift, Ctrl, Alt, NumLock;  // Alt is the left Alt key: the right one is AltGr on many layouts
};

// Called by a platform for each key press: the editor's key for it, or NoKey. typesText tells whether the
// press types a character that the platform delivers afterwards through KeyOfCharacter.
Key KeyOfPress(const KeyPress& press, bool& typesText);
// The editor's key for a typed character (a Unicode code point), NoKey when the 8-bit set has no glyph.
Key KeyOfCharacter(unsigned codePoint);

// Input events wait here in the order given; when it is full, further events are dropped.
struct EventQueue {
  static constexpr unsigned Size = 256;
  InputEvent Events[Size];
  unsigned Head = 0, Tail = 0;  // free-running counters; the difference is the number waiting
};

void PushEvent(EventQueue& queue, const InputEvent& event);
bool EventWaiting(const EventQueue& queue);
// The oldest waiting event; only when one is waiting.
InputEvent PopEvent(EventQueue& queue);
