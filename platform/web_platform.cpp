// The web page platform: the screen on the page's canvas, keys from the page, the help viewer in the page,
// files kept in the browser's storage. The page's side is web/page.js; Asyncify lets the editor's key
// waits and its plotting loop hand control back to the browser.
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fit/shape.h"
#include "platform/key_table.h"
#include "platform/layers.h"
#include "platform/picture.h"
#include "platform/platform.h"
#include "render/picture_job.h"
#include "screen/screen.h"
#include "viewer/pager.h"

namespace {

// While plotting, the canvas is drawn and keys are taken this often.
constexpr double FrameMilliseconds = 16;
constexpr long long PollsBetweenLooks = 4095;

EventQueue Events;
ShownPicture Shown;
std::uint32_t CanvasPixels[ScreenPixelWidth * ScreenPixelHeight];  // RGBA bytes for the canvas
double LastLook = 0;
// The live attractor, drawn at the page's own resolution; the page draws the backdrop itself.
LayerSet Layers;
LayerPicture LayersDrawn;
bool LayersStale = false;
// The live points of a frame follow the time the last frame took, so that a drag stays smooth and a set
// whose orbit runs off costs no more than one that stays.
constexpr double LayerMicroseconds = 10000;
// Polls of the keyboard so far, one a plotted point while plotting; the page benchmark reads them.
double PollCount = 0;
long long PollsGranted = 0;  // quiet polls promised by the last look
bool HelpShown = false;      // the help viewer is on the canvas
int HelpScroll = 0;          // lines the page's wheel or swipe asked the help to scroll, down positive

EM_JS(void, ShowCanvasPixels, (const std::uint32_t* pixels, int width, int height), {
  BoxshapePage.showPixels(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height);
});
// Gives the browser its turn: it draws the canvas and delivers keys, then the editor goes on at once.
EM_ASYNC_JS(void, YieldToPage, (), { await BoxshapePage.yieldTurn(); });
// Sleeps until a key comes or the time is up.
EM_ASYNC_JS(void, WaitInPage, (double milliseconds), { await BoxshapePage.waitForKey(milliseconds); });
// The page's panel: live mode on, and the zoom from the normal or wide view.
EM_JS(void, ShowViewInPage, (int live, double zoom), { BoxshapePage.viewStatus(live, zoom); });
EM_ASYNC_JS(void, OpenPageStorage, (), { await BoxshapePage.openStorage(); });
EM_ASYNC_JS(void, KeepPageFiles, (), { await BoxshapePage.keepFiles(); });
EM_JS(void, BeepInPage, (), { BoxshapePage.beep(); });
// The drawing area and world window the page fits its backdrop to.
EM_JS(void, ShowLayerGeometry, (const float* world, const int* view), {
  BoxshapePage.layerGeometry(HEAPF32.subarray(world >> 2, (world >> 2) + 4), HEAP32.subarray(view >> 2, (view >> 2) + 4));
});
// The browser decodes the picture: 0 shown (or removed for ""), 1 missing, 2 not a PNG, 3 too large.
EM_ASYNC_JS(int, SetBackdropInPage, (const char* name, int largest), {
  return await BoxshapePage.setBackdrop(UTF8ToString(name), largest);
});
// The backdrop's size as the page decoded it, packed as width x 65536 + height (0: none), and its pixels,
// red, green, blue and alpha bytes, into the editor's memory.
EM_JS(int, PageBackdropSize, (), { return BoxshapePage.backdropSize(); });
EM_JS(void, PageBackdropPixels, (std::uint8_t* rgba, int bytes), {
  BoxshapePage.backdropPixels(HEAPU8.subarray(rgba, rgba + bytes));
});
// The size of the page's layer beneath the screen, in the device's pixels, packed as width x 65536 + height.
EM_JS(int, PageLayerSize, (), { return BoxshapePage.layerSize(); });
// The live attractor's picture for the drawing area (x1, y1 to x2, y2 excluded, in a frame of the layer's
// size), RGBA bytes; no pixels: no live layer.
EM_JS(void, ShowLiveInPage, (const std::uint8_t* rgba, int x1, int y1, int x2, int y2), {
  BoxshapePage.showLive(rgba ? HEAPU8.subarray(rgba, rgba + (x2 - x1) * (y2 - y1) * 4) : null, x1, y1, x2, y2);
});
// The browser encodes the width x height opaque RGBA pixels as a PNG with the two text chunks (keyword,
// bytes) and offers it as a download named name: 0 done, 1 the browser cannot.
EM_ASYNC_JS(int, OfferPictureInPage, (const std::uint8_t* rgba, int width, int height, const char* name,
                                      const char* key1, const char* text1, int length1,
                                      const char* key2, const char* text2, int length2), {
  const copy = (at, length) => HEAPU8.slice(at, at + length);
  return await BoxshapePage.offerPicture(copy(rgba, width * height * 4), width, height, UTF8ToString(name),
                                         [[UTF8ToString(key1), copy(text1, length1)], [UTF8ToString(key2), copy(text2, length2)]]);
});
// The page says the editor has ended and offers a new start; the editor waits for good.
EM_ASYNC_JS(void, EndInPage, (int status), {
  BoxshapePage.ended(status);
  await new Promise(() => {});
});

void ShowPicture() {
  DrawScreenPicture(CanvasPixels, ScreenPixelWidth, Shown);
  ShowCanvasPixels(CanvasPixels, ScreenPixelWidth, ScreenPixelHeight);
}

// Draws the live attractor again when the maps or the page's size changed, before the screen over it.
void ShowLiveIfStale() {
  if (!LayersStale && Layers.Live.MapCount == 0) return;
  int size = PageLayerSize();
  int width = size >> 16, height = size & 0xFFFF;
  if (!LayersStale && width == LayersDrawn.FrameWidth && height == LayersDrawn.FrameHeight) return;
  LayersStale = false;
  if (Layers.Live.MapCount == 0 || width <= 0 || height <= 0) {
    LayersDrawn.FrameWidth = LayersDrawn.FrameHeight = 0;
    ShowLiveInPage(nullptr, 0, 0, 0, 0);
    return;
  }
  double start = emscripten_get_now();
  DrawLayers(Layers, width, height, LayersDrawn);
  FitLivePoints(Layers, (emscripten_get_now() - start) * 1000, LayerMicroseconds);
  ShowLiveInPage(LayersDrawn.Rgba.data(), LayersDrawn.X1, LayersDrawn.Y1, LayersDrawn.X2, LayersDrawn.Y2);
}

void ShowPictureIfChanged() {
  ShowLiveIfStale();
  if (PictureChanged(Shown)) ShowPicture();
}

// The help viewer's keys, as the window's viewer takes them; the pointer and the page's button do nothing.
PagerAction ActionOfEvent(const InputEvent& event) {
  if (event.Type != InputEvent::Kind::Key) return PagerAction::None;
  switch (event.Pressed) {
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
  HelpShown = true;
  HelpScroll = 0;
  for (;;) {
    DrawPagerCells(pager, CanvasPixels, PagerPixelWidth);
    ShowCanvasPixels(CanvasPixels, PagerPixelWidth, PagerPixelHeight);
    int top = pager.Top;
    while (pager.Top == top) {
      while (!EventWaiting(Events) && HelpScroll == 0) WaitInPage(1000);
      if (HelpScroll != 0) {
        ScrollPager(pager, HelpScroll);
        HelpScroll = 0;
      } else if (ApplyPagerAction(pager, ActionOfEvent(PopEvent(Events)))) {
        HelpShown = false;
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
  PushEvent(Events, KeyEvent(key));
  return 1;
}

// Called by the page for the mouse wheel or a touch swipe over the canvas: lines to scroll the help, down
// positive; 1 when the help is shown and takes them (0 lines only asks).
extern "C" EMSCRIPTEN_KEEPALIVE int WebScrollHelp(int lines) {
  if (!HelpShown) return 0;
  HelpScroll += lines;
  return 1;
}

// Called by the page for a pointer event on the canvas, at a screen pixel, fractions kept. action is a
// PointerAction; x2, y2 the second finger of two; reachColumns, reachRows a touch's reach, 0 for a mouse's.
extern "C" EMSCRIPTEN_KEEPALIVE void WebPointer(int action, double x, double y, int shift, int ctrl, int notches,
                                                double x2, double y2, double reachColumns, double reachRows) {
  PointerEvent event = {static_cast<PointerAction>(action), static_cast<float>(x), static_cast<float>(y), shift != 0,
                        ctrl != 0, notches, static_cast<float>(x2), static_cast<float>(y2),
                        static_cast<float>(reachColumns), static_cast<float>(reachRows)};
  PushEvent(Events, PointerInput(event));
}

// Asked by the page while the editor waits: the number of the line being typed (a new number for each line the
// editor asks for), 0 when none is.
extern "C" EMSCRIPTEN_KEEPALIVE double WebLineAsked() {
  return Screen.LineCursorShown ? static_cast<double>(Keyboard.LinesBegun) : 0;
}
// Lines begun so far, asked or done.
extern "C" EMSCRIPTEN_KEEPALIVE double WebLinesBegun() { return static_cast<double>(Keyboard.LinesBegun); }
// Whether "g" will ask before it loads over the drawing.
extern "C" EMSCRIPTEN_KEEPALIVE int WebDrawingChanged() { return EditorState.Modified ? 1 : 0; }

// Called by the page's touch buttons: the editor's key itself ("f", Ctrl-B as 2, F2 as its scan key).
extern "C" EMSCRIPTEN_KEEPALIVE void WebCommandKey(int key) { PushEvent(Events, KeyEvent(key)); }

extern "C" EMSCRIPTEN_KEEPALIVE double WebPollCount() { return PollCount; }
// The points the next live attractor plays, for the page benchmark.
extern "C" EMSCRIPTEN_KEEPALIVE double WebLivePoints() { return static_cast<double>(Layers.Points); }

bool PlatformStart(int, char**) {
  OpenPageStorage();
  ShowPicture();
  return true;
}

// The page saves pictures with its button alone: a download needs no file name.
bool PlatformWritesPictures() { return false; }

std::string PlatformDrawPicture(const std::string&, int, int, const std::string&, DrawingWatch) {
  return "Use the Save picture button.";
}

// The renderer's own code draws the picture here; the browser encodes it, having no PNG library here.
std::string PlatformOfferPicture(const std::string& drawing, int width, int height, const std::string& fileName) {
  // The editor's message shows before the seconds of drawing.
  ShowPictureIfChanged();
  YieldToPage();
  CountedPicture picture;
  TextChunks text;
  std::string error = DefaultPicture(drawing, width, height, picture, text);
  if (!error.empty()) return "Can't draw: " + error + ".";
  std::vector<std::uint8_t> rgba;
  CountsToRgba(picture.Counts, width, height, picture.Style, rgba);
  picture.Counts = {};
  const auto& [key1, text1] = text.at(0);
  const auto& [key2, text2] = text.at(1);
  if (OfferPictureInPage(rgba.data(), width, height, fileName.c_str(), key1.c_str(), text1.data(), static_cast<int>(text1.size()),
                         key2.c_str(), text2.data(), static_cast<int>(text2.size())) != 0) {
    return "Can't save the picture: this browser cannot encode PNG pictures.";
  }
  return "";
}

// The numbers the page shares with the editor, read by web/page.js once the module has loaded: the drawing
// area and world window at start-up, the backdrop's faintness and its largest side.
extern "C" EMSCRIPTEN_KEEPALIVE int WebStartView(int i) { return DrawingViewport[i]; }
extern "C" EMSCRIPTEN_KEEPALIVE float WebStartWorld(int i) { return NormalWindow[i]; }
extern "C" EMSCRIPTEN_KEEPALIVE double WebBackdropShare() { return BackdropShare; }
extern "C" EMSCRIPTEN_KEEPALIVE int WebLargestBackdrop() { return LargestShapePicture; }

// Called by the page's "Save picture" button: taken as a command, as the touch buttons' keys are.
extern "C" EMSCRIPTEN_KEEPALIVE void WebSavePicture() { PushEvent(Events, SavePictureEvent); }

// The page decodes and shows its backdrop itself; F4 asks it for the pixels.
BackdropPixels PlatformBackdropPixels() {
  static std::vector<std::uint8_t> rgba;
  const int size = PageBackdropSize();
  const int width = size / 65536, height = size % 65536;
  if (size == 0) return {nullptr, 0, 0};
  rgba.resize(4 * static_cast<std::size_t>(width) * height);
  PageBackdropPixels(rgba.data(), static_cast<int>(rgba.size()));
  return {rgba.data(), width, height};
}

// The page opens its drawings with "g" from its own folder.
std::string PlatformStartFile() { return ""; }

InputEvent PlatformNextEvent() {
  PollCount += 1 + PollsGranted;
  PollsGranted = 0;
  if (EventWaiting(Events)) return PopEvent(Events);
  double now = emscripten_get_now();
  if (now - LastLook >= FrameMilliseconds) {
    ShowPictureIfChanged();
    YieldToPage();
    LastLook = emscripten_get_now();
  }
  if (EventWaiting(Events)) return PopEvent(Events);
  PollsGranted = Keyboard.QuietPolls = PollsBetweenLooks;
  return NoEvent;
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

void PlatformShowLiveLayer(const LiveLayerRequest& layer) {
  ShowLayerGeometry(layer.World, layer.View);
  ShowViewInPage(layer.Live, layer.Zoom);
  if (std::memcmp(&layer, &Layers.Live, sizeof layer) == 0) return;
  Layers.Live = layer;
  LayersStale = true;
}

std::string PlatformSetBackdrop(const std::string& fileName) {
  switch (SetBackdropInPage(fileName.c_str(), LargestShapePicture)) {
    case 0: return "";
    case 1: return "cannot be opened";
    case 2: return "is not a PNG file";
    default: return "is larger than " + std::to_string(LargestShapePicture) + " x " + std::to_string(LargestShapePicture);
  }
}

void PlatformFinish(int status) {
  ShowPicture();
  EndInPage(status);
  std::abort();
}
