// The PC keyboard's keys by position, with Shift, Ctrl, Alt and Num Lock, as the editor's key codes; the event queue.
#include "platform/key_table.h"

namespace {

namespace Position = KeyPosition;

// Scan codes of the cursor and editing block, plain, with Ctrl and with Alt.
struct EditingKey {
  int Grey, Keypad;
  int Plain, Ctrl, Alt;
};

constexpr EditingKey EditingKeys[] = {
    {Position::Home, Position::Keypad7, 0x47, 0x77, 0x97},
    {Position::Up, Position::Keypad8, 0x48, 0x8D, 0x98},
    {Position::PageUp, Position::Keypad9, 0x49, 0x84, 0x99},
    {Position::Left, Position::Keypad4, 0x4B, 0x73, 0x9B},
    {Position::Right, Position::Keypad6, 0x4D, 0x74, 0x9D},
    {Position::End, Position::Keypad1, 0x4F, 0x75, 0x9F},
    {Position::Down, Position::Keypad2, 0x50, 0x91, 0xA0},
    {Position::PageDown, Position::Keypad3, 0x51, 0x76, 0xA1},
    {Position::Insert, Position::Keypad0, 0x52, 0x92, 0xA2},
    {Position::Delete, Position::KeypadPeriod, 0x53, 0x93, 0xA3},
};

// The editing key of a key press, or null. The keypad moves when Num Lock and Shift disagree (else it
// types digits) or with Ctrl or Alt held.
const EditingKey* FindEditingKey(int position, bool keypadMoves) {
  for (const EditingKey& key : EditingKeys) {
    if (position == key.Grey || (keypadMoves && position == key.Keypad)) return &key;
  }
  return nullptr;
}

// F1..F12 as 1..12, else 0.
int FunctionKeyNumber(int position) {
  if (position >= Position::F1 && position <= Position::F12) return position - Position::F1 + 1;
  return 0;
}

// Scan code of a function key: F1..F10 in runs of ten per shift state, F11 and F12 in pairs.
int FunctionScanCode(int number, bool shift, bool ctrl, bool alt) {
  int shiftState = alt ? 3 : ctrl ? 2 : shift ? 1 : 0;
  if (number <= 10) return (shiftState == 0 ? 0x3B : 0x54 + (shiftState - 1) * 10) + (number - 1);
  return 0x85 + shiftState * 2 + (number - 11);
}

// Scan code of a letter or digit key by its position, as Alt with the key reports it.
int AltScanCode(int position) {
  static const unsigned char letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (position >= Position::A && position <= Position::Z) return letters[position - Position::A];
  if (position >= Position::Digit1 && position <= Position::Digit0) return 0x78 + (position - Position::Digit1);
  if (position == Position::Minus) return 0x82;
  if (position == Position::Equals) return 0x83;
  return 0;
}

// The control character of Ctrl with a key, or NoKey.
Key CtrlCharacter(const KeyPress& press) {
  unsigned symbol = press.Symbol;
  int position = press.Position;
  if (symbol >= 'a' && symbol <= 'z') return CtrlKey(static_cast<char>(symbol));
  // Layouts without Latin letters still give Ctrl-A..Ctrl-Z by the key's place.
  if (symbol >= 0x80 && position >= Position::A && position <= Position::Z) return 1 + (position - Position::A);
  if (symbol == '\\' || position == Position::Backslash) return 28;
  if (symbol == ']' || position == Position::RightBracket) return 29;
  if (symbol == '[' || position == Position::LeftBracket) return 27;
  if (symbol == '6') return 30;
  if (symbol == '-') return 31;
  if (symbol == '2') return ScanKey(0x03);
  if (position == Position::Enter || position == Position::KeypadEnter) return 10;
  if (position == Position::Backspace) return 127;
  return NoKey;
}

}  // namespace

Key KeyOfPress(const KeyPress& press, bool& typesText) {
  int position = press.Position;
  bool shift = press.Shift, ctrl = press.Ctrl, alt = press.Alt;
  typesText = false;
  if (ctrl && (position == Position::Pause || position == Position::ScrollLock)) return BreakKey;
  if (int number = FunctionKeyNumber(position)) return ScanKey(FunctionScanCode(number, shift, ctrl, alt));
  bool keypadMoves = ctrl || alt || press.NumLock == shift;
  if (const EditingKey* key = FindEditingKey(position, keypadMoves))
    return ScanKey(alt ? key->Alt : ctrl ? key->Ctrl : key->Plain);
  if (ctrl && alt) return NoKey;  // no character and no scan code of its own
  if (ctrl) return CtrlCharacter(press);
  if (alt) {
    int code = AltScanCode(position);
    return code ? ScanKey(code) : NoKey;
  }
  switch (position) {
    case Position::Enter:
    case Position::KeypadEnter:
      return KeyEnter;
    case Position::Escape:
      return KeyEsc;
    case Position::Backspace:
      return KeyBackspace;
    case Position::Tab:
      return shift ? ScanKey(0x0F) : KeyTab;
    default:
      typesText = true;
      return NoKey;
  }
}

Key KeyOfCharacter(unsigned codePoint) {
  if ((codePoint >= 32 && codePoint < 127) || (codePoint >= 160 && codePoint <= 255)) return static_cast<Key>(codePoint);
  return NoKey;
}

void PushEvent(EventQueue& queue, const InputEvent& event) {
  if (queue.Head - queue.Tail >= EventQueue::Size) return;
  queue.Events[queue.Head % EventQueue::Size] = event;
  ++queue.Head;
}

bool EventWaiting(const EventQueue& queue) { return queue.Head != queue.Tail; }

InputEvent PopEvent(EventQueue& queue) { return queue.Events[queue.Tail++ % EventQueue::Size]; }
