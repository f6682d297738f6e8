// A picture's settings, text, style and counts, shared by boxshape-render and the web page.
#include "render/picture_job.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>


// ReadStoredSettings finds a picture's chunks by comparing their keywords with these two strings,
// so a picture written under one keyword is not found under another.
const char* const SettingsKey = "boxshape-render settings";
const char* const InputKey = "boxshape-render input";

namespace {

// "%.15g" keeps at most 15 significant digits and drops trailing zeros, so 2.2 is written as "2.2"
// and 100 as "100" in the settings text.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

}  // namespace

// hardware_concurrency() may return 0 when the count is unknown; the max keeps the default at one
// thread or more.
int DefaultThreads() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

// The words come in a fixed order. With LikeEditor only --like-editor and --wide are written, then
// the count and --invert. With the defaults and no points given this yields --size 1920x1080,
// --mode density, --gamma 2.2 and so on, ending with --density 100.
std::vector<std::pair<std::string, std::string>> SettingsOf(const RenderSettings& s, bool pointsGiven, long long points) {
  std::vector<std::pair<std::string, std::string>> settings;
  // An empty value marks a flag, which SettingsText writes as the option alone.
  auto add = [&](const std::string& option, const std::string& value) { settings.emplace_back(option, value); };
  if (!s.Name.empty()) add("--name", s.Name);
  if (s.LikeEditor) {
    add("--like-editor", "");
    if (s.Wide) add("--wide", "");
  } else {
    add("--size", s.Size);
    if (!s.WindowText.empty()) add("--window", s.WindowText);
    add("--mode", s.Mode);
    add("--gamma", Number(s.Gamma));
    add("--brightness", Number(s.Brightness));
    add("--vibrancy", Number(s.Vibrancy));
    if (!s.Background.empty()) add("--background", s.Background);
    if (s.Transparent) add("--transparent", "");
    add("--supersample", std::to_string(s.Supersample));
    // The construction's options are written only in that mode, because LookOf refuses --depth,
    // --fill and --steps in any other mode.
    if (s.Mode == "construction") {
      add("--depth", std::to_string(s.Depth));
      if (s.Fill) add("--fill", "");
      if (s.Steps) add("--steps", "");
    }
    // A palette file's colours travel as a list, so the picture needs no other file to be made again.
    if (s.Colours.empty()) add("--palette", s.Palette);
    else add("--colours", s.Colours);
    // Seed and threads are stored as numbers so that a rerun plays the same random streams on the
    // same split of threads.
    add("--seed", std::to_string(s.Seed));
    add("--threads", std::to_string(s.Threads));
  }
  // --like-editor takes no --density: its count is stored as points.
  if (pointsGiven || s.LikeEditor) add("--points", std::to_string(points));
  else add("--density", Number(s.Density));
  // --invert is written in both branches, since the editor's plot can be inverted too.
  if (s.Invert) add("--invert", "");
  return settings;
}

// Each pair becomes one line: {"--size","640x480"} and {"--fill",""} give "--size
// 640x480\n--fill\n". ReadStoredSettings splits each line at its first space, so a value may hold
// spaces but an option may not.
std::string SettingsText(const std::vector<std::pair<std::string, std::string>>& settings) {
  std::string text;
  for (const auto& setting : settings) text += setting.first + (setting.second.empty() ? "" : " " + setting.second) + "\n";
  return text;
}

// The density counts output pixels, not supersampled ones. 100 at 1920x1080 gives 207,360,000
// points. 0.001 at 10x10 rounds to 0 and is raised to 1.
long long PointsAtDensity(const RenderSettings& s, int width, int height) {
  return std::max(1LL, std::llround(s.Density * width * height));
}

// Any unrecognised word falls to Density. The command line restricts --mode with IsMember before
// this is reached.
PictureMode PictureModeOf(const std::string& mode) {
  return mode == "dots"           ? PictureMode::Dots
         : mode == "maps"         ? PictureMode::Maps
         : mode == "blend"        ? PictureMode::Blend
         : mode == "construction" ? PictureMode::Construction
                                  : PictureMode::Density;
}

// Invert gives white (1,1,1), otherwise black (0,0,0).
Rgb DefaultGround(bool invert) { return invert ? Rgb{1, 1, 1} : Rgb{0, 0, 0}; }

// The brace list follows PictureStyle's field order, so reordering those fields changes which
// value lands where. The palette is taken by value and moved in.
PictureStyle StyleOf(const RenderSettings& s, PictureMode mode, const Rgb& ground, std::vector<Rgb> palette) {
  return {mode, s.Gamma, s.Brightness, s.Vibrancy, 1, s.Supersample, s.Invert, s.Transparent, ground, std::move(palette)};
}

// The counting grid is k times the output on each side: 1920x1080 at supersample 2 counts on
// 3840x2160, and the tone pass averages each 2x2 block. The empty braces leave the window for
// CountPicture's fit or the caller's --window.
ChaosJob ChaosJobOf(const MapSystem& system, const RenderSettings& s, int width, int height, long long points,
                    bool showProgress) {
  return {system.Maps, RenderProbabilities(system), {}, width * s.Supersample, height * s.Supersample,
          points, s.Seed, s.Threads, s.Mode == "maps", showProgress};
}

std::string CountPicture(ChaosJob& job, bool fitWindow, const PictureStyle& look, CountedPicture& picture) {
  // Dividing by k takes the grid back to output pixels, so FitWindow fits the window to the
  // picture's own aspect.
  const int k = look.Supersample;
  if (fitWindow) {
    Bounds bounds = OrbitBounds(job.Maps, job.Probabilities, job.Seed);
    // A stop during the bounds search returns "" with no counts, so "" alone does not mean the
    // picture is finished.
    if (StopRequested.load()) return "";
    if (!bounds.Finite) return "the set is not contractive: its orbit runs off to infinity, so no window can be fitted";
    job.View = FitWindow(bounds, job.Width / k, job.Height / k);
  }
  // Blend mode also fills picture.Sums, which the tone pass averages into a palette position.
  const bool played = look.Mode == PictureMode::Blend ? RunBlendGame(job, picture.Counts, picture.Sums)
                                                      : RunChaosGame(job, picture.Counts);
  // The game returns false when it was stopped; as above, the result is "" with the counts
  // unfinished.
  if (!played) return "";
  picture.Style = look;
  const double cells = static_cast<double>(job.Width) * job.Height;
  // For example, 1,000,000 points on a 1000x1000 grid gives 1.0. Exposure divides each pixel's
  // visits by this to make them independent of the number of points played.
  picture.Style.PointsPerCount = static_cast<double>(job.Points) / cells;
  // Maps and blend counts stop at VisitBits visits, while the points played go on: once a pixel is
  // full, exposure is measured against the visits counted, so more points do not darken the picture.
  if (look.Mode == PictureMode::Maps || look.Mode == PictureMode::Blend) {
    double counted = 0;
    bool full = false;
    for (std::uint32_t count : picture.Counts) {
      const std::uint32_t visits = count & VisitBits;
      counted += visits;
      full = full || visits == VisitBits;
    }
    // With a full pixel, the sum of counted visits is below the points played. Dividing that sum
    // by the cells lowers PointsPerCount to what the counts actually hold.
    if (full) picture.Style.PointsPerCount = counted / cells;
  }
  return "";
}

// The drawing is read with the editor's reader, counted at the default settings on a fitted
// window, and returned with the two text chunks boxshape-render would write.
std::string DefaultPicture(const std::string& drawing, int width, int height, CountedPicture& picture, TextChunks& text) {
  RenderSettings s;
  // Size only feeds the settings text; the counting uses width and height directly.
  s.Size = std::to_string(width) + "x" + std::to_string(height);
  // The page has no threads; the settings say so, and the same counts come again from them.
  s.Threads = 1;
  MapSystem system;
  std::string error = ReadEditorSystem(drawing, system);
  if (!error.empty()) return error;
  // At the default density of 100, a 640x200 picture plays 12,800,000 points.
  const long long points = PointsAtDensity(s, width, height);
  ChaosJob job = ChaosJobOf(system, s, width, height, points, false);
  // A mismatch between the probabilities and the maps is reported here rather than played.
  if (job.Probabilities.size() != job.Maps.size()) return "a box of the drawing lies beyond the floats";
  // The page passes no palette file or list, so the built-in palette named by the defaults is
  // used.
  const PictureStyle look = StyleOf(s, PictureModeOf(s.Mode), DefaultGround(s.Invert), BuiltInPalette(s.Palette));
  error = CountPicture(job, true, look, picture);
  if (!error.empty()) return error;
  // pointsGiven is false, so --density is stored, and a rerun at the same size recomputes the same
  // points. The input chunk holds the drawing's text exactly as given.
  text = {{SettingsKey, SettingsText(SettingsOf(s, false, points))}, {InputKey, drawing}};
  return "";
}
