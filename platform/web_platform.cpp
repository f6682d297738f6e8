// The web page platform: the screen on the page's canvas, keys from the page, the help viewer in the page,
// files kept in the browser's storage. The page's side is web/page.js; Asyncify lets the editor's key
// waits and its plotting loop hand control back to the browser.
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/key_table.h"
#include "platform/picture.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "viewer/pager.h"

namespace {

// While plotting, the canvas is drawn and keys are taken this often.
constexpr double FrameMilliseconds = 16;
constexpr long long PollsBetweenLooks = 4095;

KeyQueue Keys;
ShownPicture Shown;
std::uint32_t CanvasPixels[ScreenPixelWidth * ScreenPixelHeight];  // RGBA bytes for the canvas
double LastLook = 0;
// Polls of the keyboard so far, one a plotted point while plotting; the page benchmark reads them.
double PollCount = 0;
long long PollsGranted = 0;  // quiet polls promised by the last look

EM_JS(void, ShowCanvasPixels, (const std::uint32_t* pixels, int width, int height), {
  BoxshapePage.showPixels(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height);
});
// Gives the browser its turn: it draws the canvas and delivers keys, then the editor goes on at once.
EM_ASYNC_JS(void, YieldToPage, (), { await BoxshapePage.yieldTurn(); });
// Sleeps until a key comes or the time is up.
EM_ASYNC_JS(void, WaitInPage, (double milliseconds), { await BoxshapePage.waitForKey(milliseconds); });
EM_ASYNC_JS(void, OpenPageStorage, (), { await BoxshapePage.openStorage(); });
EM_ASYNC_JS(void, KeepPageFiles, (), { await BoxshapePage.keepFiles(); });
EM_JS(void, BeepInPage, (), { BoxshapePage.beep(); });
// The page says the editor has ended and offers a new start; the editor waits for good.
EM_ASYNC_JS(void, EndInPage, (int status), {
  BoxshapePage.ended(status);
  await new Promise(() => {});
});

void ShowPicture() {
  DrawScreenPicture(CanvasPixels, ScreenPixelWidth, Shown);
  ShowCanvasPixels(CanvasPixels, ScreenPixelWidth, ScreenPixelHeight);
}

void ShowPictureIfChanged() {
  if (PictureChanged(Shown)) ShowPicture();
}

// The help viewer's keys, as the window's viewer takes them.
PagerAction ActionOfKey(Key key) {
  switch (key) {
    case KeyEsc:
    case 'q':
    case 'Q': return PagerAction::Close;
    case KeyUp: return PagerAction::LineUp;
    case KeyDown: return PagerAction::LineDown;
    case KeyPgUp: return PagerAction::PageUp;
    case KeyPgDn:
    case ' ': return PagerAction::PageDown;
    case KeyHome: return PagerAction::First;
    case KeyEnd: return PagerAction::Last;
    default: return PagerAction::None;
  }
}

// The help viewer on the canvas, until Esc or q; keys typed meanwhile are the viewer's.
void ShowPager(const std::string& path) {
  static Pager pager;
  OpenPager(pager, path);
  for (;;) {
    DrawPagerCells(pager, CanvasPixels, PagerPixelWidth);
    ShowCanvasPixels(CanvasPixels, PagerPixelWidth, PagerPixelHeight);
    int top = pager.Top;
    while (pager.Top == top) {
      while (!KeyWaiting(Keys)) WaitInPage(1000);
      if (ApplyPagerAction(pager, ActionOfKey(PopKey(Keys)))) {
        Shown.Stale = true;
        return;
      }
    }
  }
}

}  // namespace

// Called by the page for each key press: 1 when the editor took it, so that the browser must not act on it.
// typed is the character the press types (a code point), 0 for none.
extern "C" EMSCRIPTEN_KEEPALIVE int WebKeyDown(int position, unsigned symbol, unsigned typed, int shift, int ctrl,
                                               int alt, int numLock) {
  KeyPress press = {position, symbol, shift != 0, ctrl != 0, alt != 0, numLock != 0};
  bool typesText;
  Key key = KeyOfPress(press, typesText);
  if (typesText) key = KeyOfCharacter(typed);
  if (key == NoKey) return 0;
  PushKey(Keys, key);
  return 1;
}

extern "C" EMSCRIPTEN_KEEPALIVE double WebPollCount() { return PollCount; }

bool PlatformStart(int, char**) {
  OpenPageStorage();
  ShowPicture();
  return true;
}

// The page has no PNG library; boxshape-render draws pictures from a saved drawing.
std::string PlatformDrawPicture(const std::string&, int, int, std::string&) {
  return "Can't draw pictures in the page: save with p and draw with boxshape-render.";
}

// The page opens its drawings with "g" from its own folder.
std::string PlatformStartFile() { return ""; }

Key PlatformNextKey() {
  PollCount += 1 + PollsGranted;
  PollsGranted = 0;
  if (KeyWaiting(Keys)) return PopKey(Keys);
  double now = emscripten_get_now();
  if (now - LastLook >= FrameMilliseconds) {
    ShowPictureIfChanged();
    YieldToPage();
    LastLook = emscripten_get_now();
  }
  if (KeyWaiting(Keys)) return PopKey(Keys);
  PollsGranted = Keyboard.QuietPolls = PollsBetweenLooks;
  return NoKey;
}

void PlatformIdle() {
  ShowPictureIfChanged();
  WaitInPage(1000);
  LastLook = emscripten_get_now();
  PollsGranted = Keyboard.QuietPolls = 0;
}

void PlatformBeep() { BeepInPage(); }

bool PlatformKeyboardRedirected() { return false; }

void PlatformPause() {
  constexpr double PauseMilliseconds = 500;
  ShowPictureIfChanged();
  double start = emscripten_get_now();
  for (double waited = 0; waited < PauseMilliseconds; waited = emscripten_get_now() - start)
    WaitInPage(PauseMilliseconds - waited);
}

void PlatformFileWritten() { KeepPageFiles(); }

bool PlatformRunCommand(const std::string& line) {
  std::size_t space = line.find(' ');
  if (line.substr(0, space) != "LIST" || space == std::string::npos) return false;
  ShowPager(line.substr(space + 1));
  return true;
}

void PlatformFinish(int status) {
  ShowPicture();
  EndInPage(status);
  std::abort();
}
