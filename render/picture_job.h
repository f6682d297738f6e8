// A picture of boxshape-render before it becomes a file: its settings, the text it carries of them, its
// style and its counts. Apart from libpng, so that the web page draws the renderer's picture with it.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "render/chaos.h"
#include "render/picture.h"

// Keywords of the picture's text chunks: the settings as option lines, and the input as it was read.
extern const char* const SettingsKey;
extern const char* const InputKey;

// Every core: the renderer's default number of threads.
int DefaultThreads();

// The options that shape a picture, each at the renderer's default.
struct RenderSettings {
  std::string Name;          // the set of a file of named sets, "" for the first flat one
  bool LikeEditor = false;   // the editor's own 640 x 200 plot
  bool Wide = false;         // with LikeEditor: the editor's zoomed-out window
  std::string Size = "1920x1080";
  std::string WindowText;    // "X1,Y1,X2,Y2", "" to fit the window to the orbit
  double Density = 100;      // points per output pixel, unless a number of points is given
  std::string Mode = "density";
  double Gamma = 2.2;
  double Brightness = 1;
  double Vibrancy = 1;
  std::string Background;    // "RRGGBB", "" for the ground that goes with Invert
  bool Transparent = false;
  int Supersample = 1;
  bool Invert = false;
  std::string Palette = PaletteNames().front();
  std::string Colours;       // a list of colours instead of Palette
  int Depth = 3;             // construction mode
  bool Fill = false;
  bool Steps = false;
  std::uint64_t Seed = 1;
  int Threads = DefaultThreads();
};

// The settings a picture carries, as the command-line words that give them again.
std::vector<std::pair<std::string, std::string>> SettingsOf(const RenderSettings& s, bool pointsGiven, long long points);
// Those words as the settings chunk's lines, "--option value".
std::string SettingsText(const std::vector<std::pair<std::string, std::string>>& settings);
// The points a picture plays at its density, at least 1.
long long PointsAtDensity(const RenderSettings& s, int width, int height);
// The mode a --mode word names: dots, density, maps, blend or construction.
PictureMode PictureModeOf(const std::string& mode);
// The ground when none is given: white ground for dark ink, black for light.
Rgb DefaultGround(bool invert);
// The style of a picture from its settings, the ground and the palette resolved by the caller.
PictureStyle StyleOf(const RenderSettings& s, PictureMode mode, const Rgb& ground, std::vector<Rgb> palette);
// The chaos game's job for a width x height picture of the settings; its window is left to be set.
ChaosJob ChaosJobOf(const MapSystem& system, const RenderSettings& s, int width, int height, long long points,
                    bool showProgress);

// The counts of the density, maps and blend modes, and the style that tones them.
struct CountedPicture {
  std::vector<std::uint32_t> Counts;
  std::vector<std::uint32_t> Sums;  // blend mode only
  PictureStyle Style;
};
// Called by boxshape-render and by DefaultPicture: fits the job's window to the orbit when fitWindow is
// set, plays the game into picture.Counts (and Sums), picture.Style the look with its exposure set to
// the points per count. "" or why no window fits; the counts are unfinished when StopRequested is set.
// Throws std::bad_alloc when the buffers do not fit.
std::string CountPicture(ChaosJob& job, bool fitWindow, const PictureStyle& look, CountedPicture& picture);

// Called by the web page for its "Save picture" button: the picture boxshape-render draws from a
// drawing's text (the editor's parameter file) at its defaults, width x height, on one thread, and the
// text chunks it carries. "" or why not. Leaves the editor's own tables as they were.
std::string DefaultPicture(const std::string& drawing, int width, int height, CountedPicture& picture, TextChunks& text);
