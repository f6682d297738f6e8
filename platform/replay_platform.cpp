// The scripted platform: keys and pointer events from a script on standard input, the screen and text rows dumped at the end.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "platform/layers.h"
#include "platform/picture.h"
#include "platform/render_command.h"
#include "platform/platform.h"
#include "platform/replay_script.h"
#include "render/picture.h"
#include "screen/screen.h"

namespace {

// An event item carries Polls 0; a wait item carries NoEvent and the number of empty polls it
// stands for.
struct ScriptItem {
  InputEvent Event;  // NoEvent for a wait
  long long Polls;   // polls that find no event, for a wait
};

// The one session of the run, filled by PlatformStart and LoadScript. PlatformNextEvent and
// ScriptedWatch take items in order from Items[Next].
struct ReplaySession {
  std::vector<ScriptItem> Items;
  std::size_t Next = 0;
  // An empty name means that output is not written: WriteFile and DumpLayers return at once for
  // it.
  std::string ScreenFile, TextFile, LogFile, LayersFile;
  LayerSet Layers;
  std::string StartFile;  // the drawing named on the command line, "" for none
  bool Console = false;  // keys count as typed at a console: the fatal report waits for one
  float PointerX = 0, PointerY = 0;  // where the last pointer event left the pointer: the wheel acts there
};

ReplaySession Session;

// Names written between '<' and '>' in a script. "lt" types the '<' itself, since a bare '<' opens
// a token. "C-\" and "C-]" give the codes 28 and 29.
const struct {
  const char* Name;
  Key Pressed;
} NamedKeys[] = {
    {"lt", '<'},           {"Enter", KeyEnter},   {"Esc", KeyEsc},         {"Bksp", KeyBackspace},
    {"Tab", KeyTab},       {"Home", KeyHome},     {"End", KeyEnd},         {"PgUp", KeyPgUp},
    {"PgDn", KeyPgDn},     {"Up", KeyUp},         {"Down", KeyDown},       {"Left", KeyLeft},
    {"Right", KeyRight},   {"Ins", KeyIns},       {"Del", KeyDel},         {"C-\\", 28},
    {"C-]", 29},           {"C-Left", KeyCtrlLeft}, {"C-Right", KeyCtrlRight}, {"C-End", KeyCtrlEnd},
    {"F11", KeyF11},       {"F12", KeyF12},       {"C-Break", BreakKey},     {"S-F5", KeyShiftF5},
};

// Reads a whole decimal number in base; false when text is not one.
bool ParseNumber(const std::string& text, int base, long long limit, long long& value) {
  // The first character must be a letter or digit, so a sign or a leading space is refused, and
  // strtoll must use up the whole text. For "F10" the text "10" in base 10 with limit 10 gives 10.
  if (text.empty() || text.size() > 12) return false;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, base);
  return *end == '\0' && std::isalnum(static_cast<unsigned char>(text[0])) && value >= 0 && value <= limit;
}

// A finite decimal number, the whole text.
bool ParseDecimal(const std::string& text, float& value) {
  // strtof skips leading spaces, so a leading space is refused here. isfinite refuses "inf" and
  // "nan".
  if (text.empty() || text.size() > 16) return false;
  char* end = nullptr;
  value = std::strtof(text.c_str(), &end);
  return *end == '\0' && std::isfinite(value) && !std::isspace(static_cast<unsigned char>(text[0]));
}

const struct {
  const char* Name;
  PointerAction Action;
} PointerNames[] = {
    {"Press ", PointerAction::Press},
    {"RPress ", PointerAction::RightPress},
    {"MPress ", PointerAction::MiddlePress},
    {"Move ", PointerAction::Move},
    {"Release ", PointerAction::Release},
};

// "[S-][C-]Press X,Y" and the like, "[S-][C-]Wheel N".
bool ParsePointerToken(std::string token, PointerEvent& event) {
  // Starts from a plain move at 0,0 with no modifiers, so nothing is left over from an earlier
  // token.
  event = {PointerAction::Move, 0, 0, false, false, 0, 0, 0, 0, 0};
  // The prefixes may come in either order and may repeat: "C-S-Press 1,2" sets both Ctrl and
  // Shift.
  for (;;) {
    if (token.compare(0, 2, "S-") == 0) event.Shift = true;
    else if (token.compare(0, 2, "C-") == 0) event.Ctrl = true;
    else break;
    token.erase(0, 2);
  }
  // A wheel needs a nonzero whole count from -100 to 100. Its X and Y stay 0 here;
  // PlatformNextEvent fills them in later.
  if (token.compare(0, 6, "Wheel ") == 0) {
    char* end = nullptr;
    long notches = std::strtol(token.c_str() + 6, &end, 10);
    event.Action = PointerAction::Wheel;
    event.Notches = static_cast<int>(notches);
    return token.size() > 6 && *end == '\0' && notches != 0 && notches >= -100 && notches <= 100;
  }
  // Each name includes its trailing space, so "Press" must be followed by a space before the
  // coordinates. "Press 10.5,20" gives X 10.5 and Y 20.
  for (const auto& named : PointerNames) {
    std::size_t length = std::strlen(named.Name);
    if (token.compare(0, length, named.Name) != 0) continue;
    std::size_t comma = token.find(',', length);
    event.Action = named.Action;
    return comma != std::string::npos && ParseDecimal(token.substr(length, comma - length), event.X) &&
           ParseDecimal(token.substr(comma + 1), event.Y);
  }
  return false;
}

// Named keys are tried first, so "F11", "F12" and "C-Left" match their own entries. Only then come
// the general "F1" to "F10", "C-a" to "C-z", "chr", hex "scan" and "wait" forms.
bool ParseToken(const std::string& token, ScriptItem& item) {
  item = {NoEvent, 0};
  for (const auto& named : NamedKeys)
    if (token == named.Name) return item.Event = KeyEvent(named.Pressed), true;
  long long number = 0;
  if (token.size() == 3 && token.compare(0, 2, "C-") == 0 && token[2] >= 'a' && token[2] <= 'z')
    return item.Event = KeyEvent(CtrlKey(token[2])), true;
  if (token[0] == 'F' && ParseNumber(token.substr(1), 10, 10, number) && number >= 1)
    return item.Event = KeyEvent(KeyF1 + static_cast<int>(number) - 1), true;
  if (token.compare(0, 4, "chr ") == 0 && ParseNumber(token.substr(4), 10, 255, number))
    return item.Event = KeyEvent(static_cast<Key>(number)), true;
  if (token.compare(0, 5, "scan ") == 0 && ParseNumber(token.substr(5), 16, 255, number))
    return item.Event = KeyEvent(ScanKey(static_cast<int>(number))), true;
  // "wait 0" parses but leaves Polls 0 and NoEvent, so PlatformNextEvent passes over it.
  if (token.compare(0, 5, "wait ") == 0 && ParseNumber(token.substr(5), 10, 999999999999LL, number))
    return item.Polls = number, true;
  // Any token that is none of the forms above must be a pointer token; if it isn't, the whole
  // script is refused.
  PointerEvent pointer;
  if (!ParsePointerToken(token, pointer)) return false;
  item.Event = PointerInput(pointer);
  return true;
}

void WriteFile(const std::string& name, const std::string& bytes) {
  if (name.empty()) return;
  std::ofstream out(name, std::ios::binary);
  out << bytes;
}

// The screen is written as a binary PBM: a P4 header followed by the framebuffer bytes as they
// are. The text file holds the first two text rows, with zero bytes shown as spaces.
void DumpScreen() {
  const std::string header = "P4\n" + std::to_string(ScreenPixelWidth) + " " + std::to_string(ScreenPixelHeight) + "\n";
  WriteFile(Session.ScreenFile, header + std::string(reinterpret_cast<const char*>(Screen.Pixels), sizeof Screen.Pixels));
  std::string rows;
  for (int row = 0; row < 2; ++row) {
    for (unsigned char character : Screen.Text[row]) rows += character == 0 ? ' ' : static_cast<char>(character);
    rows += '\n';
  }
  WriteFile(Session.TextFile, rows);
}

// The frame as the window shows it at its usual size, layers and all, as an RGB PNG.
void DumpLayers() {
  if (Session.LayersFile.empty()) return;
  // The frame is drawn at this fixed size, whatever the window would be.
  constexpr int Width = 1280, Height = 960;
  LayerPicture picture;
  DrawLayers(Session.Layers, Width, Height, picture);
  static std::uint32_t screen[ScreenPixelWidth * ScreenPixelHeight];
  ShownPicture shown;
  // A new ShownPicture is used only so that DrawScreenPicture can fill the pixels; what it records
  // is dropped.
  DrawScreenPicture(screen, ScreenPixelWidth, shown);
  std::vector<std::uint32_t> frame(static_cast<std::size_t>(Width) * Height);
  ComposeFrame(picture, screen, frame.data(), Width);
  std::vector<std::uint8_t> rgb;
  // Each 0xAARRGGBB word becomes three bytes, red, green and blue, and the alpha byte is left out.
  for (std::uint32_t pixel : frame) {
    rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
    rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
    rgb.push_back(static_cast<std::uint8_t>(pixel));
  }
  std::FILE* file = std::fopen(Session.LayersFile.c_str(), "wb");
  if (!file) return;
  WriteRgbPng(file, rgb, Width, Height);
  std::fclose(file);
}

}  // namespace

// CR and LF are skipped, so a script can be split over lines. Each printable byte becomes its key,
// and '<' reads a token up to the next '>'. "ab<Enter>" gives 'a', 'b' and Enter. On failure error
// holds "byte N" or the token, and Session is left unchanged.
bool LoadScript(std::string_view script, std::string& error) {
  std::vector<ScriptItem> items;
  for (std::size_t at = 0; at < script.size(); ++at) {
    unsigned char byte = script[at];
    if (byte == '\n' || byte == '\r') continue;
    if (byte != '<') {
      if (byte < 32 || byte > 126) {
        error = "byte " + std::to_string(byte);
        return false;
      }
      items.push_back({KeyEvent(byte), 0});
      continue;
    }
    std::size_t close = script.find('>', at + 1);
    std::string token(script.substr(at + 1, close == std::string_view::npos ? std::string_view::npos : close - at - 1));
    ScriptItem item;
    if (close == std::string_view::npos || !ParseToken(token, item)) {
      error = "<" + token + (close == std::string_view::npos ? "" : ">");
      return false;
    }
    items.push_back(item);
    at = close;
  }
  Session.Items = std::move(items);
  Session.Next = 0;
  return true;
}

bool PlatformStart(int argc, char** argv) {
  Keyboard.CountedPolls = true;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--console") {
      Session.Console = true;
      continue;
    }
    std::string* target = option == "--screen" ? &Session.ScreenFile
                          : option == "--text" ? &Session.TextFile
                          : option == "--log"  ? &Session.LogFile
                          : option == "--layers" ? &Session.LayersFile
                                               : nullptr;
    // Only the first argument that is not an option is taken as the drawing; a second one falls
    // through to the usage message.
    bool drawing = !target && option[0] != '-' && Session.StartFile.empty();
    if (drawing) {
      Session.StartFile = option;
      continue;
    }
    // An unknown option, or a file option with nothing after it, prints the usage line and ends
    // with status 64.
    if (!target || i + 1 == argc) {
      std::fprintf(stderr, "usage: boxshape-replay [--screen FILE] [--text FILE] [--layers FILE] [--log FILE] [--console] [DRAWING] < SCRIPT\n");
      std::exit(64);
    }
    *target = argv[++i];
  }
  // All of standard input is read as the script before the editor asks for its first event.
  std::string script(std::istreambuf_iterator<char>(std::cin), {});
  std::string error;
  if (!LoadScript(script, error)) {
    std::fprintf(stderr, "boxshape-replay: unreadable script at %s\n", error.c_str());
    std::exit(64);
  }
  return true;
}

std::string PlatformStartFile() { return Session.StartFile; }

InputEvent PlatformNextEvent() {
  while (Session.Next < Session.Items.size()) {
    ScriptItem item = Session.Items[Session.Next++];
    if (item.Event.Type == InputEvent::Kind::Pointer) {
      PointerEvent& pointer = item.Event.Pointer;
      // A wheel acts where the last pointer event left the pointer, and every pointer event moves
      // that spot.
      if (pointer.Action == PointerAction::Wheel) pointer.X = Session.PointerX, pointer.Y = Session.PointerY;
      Session.PointerX = pointer.X, Session.PointerY = pointer.Y;
    }
    if (item.Event.Type != InputEvent::Kind::None) return item.Event;
    // A wait of N returns one empty poll now and leaves the other N - 1 in Keyboard.QuietPolls.
    if (item.Polls > 0) {
      Keyboard.QuietPolls = item.Polls - 1;
      return NoEvent;
    }
  }
  // When the script is used up, the run ends with status 2, after the dumps.
  PlatformFinish(2);
}

void PlatformIdle() {}

void PlatformBeep() {}

// Without --console, keys count as redirected, so the fatal report does not wait for a key.
bool PlatformKeyboardRedirected() { return !Session.Console; }

// A script has no time: what it types comes after the pause.
void PlatformPause() {}


void PlatformFileWritten() {}

// Commands are never run: each line is appended to the log, if there is one, and reported as
// started.
bool PlatformRunCommand(const std::string& line) {
  if (!Session.LogFile.empty()) {
    std::ofstream log(Session.LogFile, std::ios::app | std::ios::binary);
    log << line << '\n';
  }
  return true;
}

// The request is only stored; DumpLayers draws it when the run ends.
void PlatformShowLiveLayer(const LiveLayerRequest& layer) { Session.Layers.Live = layer; }

namespace {

// Both are set again for each drawing by PlatformDrawPicture.
DrawingWatch EditorWatch = nullptr;
bool WaitedWhileDrawing = false;

// A script has no time: a drawing goes on to its end unless the script waits during it. Each look takes a
// poll of a <wait N>, and then the editor's own watch takes the key after the wait, which stops it.
bool ScriptedWatch(int percent) {
  // Each look first uses up a quiet poll left by the current wait.
  if (Keyboard.QuietPolls > 0) {
    --Keyboard.QuietPolls;
    return true;
  }
  // A wait found during a drawing is taken at once: this look counts as its first poll, and the
  // rest go to QuietPolls.
  if (Session.Next < Session.Items.size()) {
    const ScriptItem& item = Session.Items[Session.Next];
    if (item.Event.Type == InputEvent::Kind::None) {
      ++Session.Next;
      Keyboard.QuietPolls = item.Polls > 0 ? item.Polls - 1 : 0;
      WaitedWhileDrawing = true;
      return true;
    }
  }
  // For "<F8><wait 3><Esc>", look 1 takes the wait and leaves 2 quiet polls. Looks 2 and 3 use
  // them up, and look 4 hands over to EditorWatch while Esc is next. The drawing also goes on when
  // no wait came, or when nothing is left to type.
  return !WaitedWhileDrawing || Session.Next == Session.Items.size() || EditorWatch(percent);
}

}  // namespace

std::string PlatformDrawPicture(const std::string& drawing, int width, int height, const std::string& fileName,
                                DrawingWatch watch) {
  EditorWatch = watch;
  WaitedWhileDrawing = false;
  return DrawWithRenderer(drawing, width, height, fileName, ScriptedWatch);
}

std::string PlatformSetBackdrop(const std::string& fileName) { return LoadBackdrop(Session.Layers, fileName); }

BackdropPixels PlatformBackdropPixels() { return BackdropPixelsOf(Session.Layers); }

// The screen, text and layer files are written only here, just before the program exits.
void PlatformFinish(int status) {
  DumpScreen();
  DumpLayers();
  std::exit(status);
}
