// The picture options of boxshape-render and boxshape-animate: defined and checked once for both.
#include "render/picture_options.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>

#include "render/construction.h"
#include "render/message.h"
#include "render/palette.h"

namespace {

// 1e15 is far inside long long's range, so a count that passes this bound converts without
// overflow.
constexpr double MostPoints = 1e15;  // about three months at a hundred million a second

// The caller's fail function ends the program; this keeps the compiler sure of it.
[[noreturn]] void Stop(FailFunction fail, int status, const std::string& message) {
  // If a fail function ever returned, abort still ends the program, which keeps the [[noreturn]]
  // promise.
  fail(status, message);
  std::abort();
}

// The palette the picture takes; a file's or a list's colours are kept in o.Colours as a list, for the settings.
std::vector<Rgb> PaletteOf(PictureOptions& o, FailFunction fail) {
  std::vector<Rgb> colours;
  if (!o.PaletteFile.empty()) {
    std::string error = ReadPaletteFile(o.PaletteFile, colours);
    if (!error.empty()) Stop(fail, FailureStatus, "--palette-file " + o.PaletteFile + ": " + error);
  } else if (!o.Colours.empty()) {
    std::string error = ParseColourList(o.Colours, colours);
    if (!error.empty()) Stop(fail, UsageStatus, "--colours: " + error);
  } else {
    // Built-in palettes leave o.Colours empty, so the settings name the palette.
    return BuiltInPalette(o.Palette);
  }
  // Rewriting o.Colours as a list makes SettingsOf write --colours instead of --palette, so the
  // stored settings do not depend on the palette file.
  o.Colours = ColourListText(colours);
  return colours;
}

Rgb GroundOf(const PictureOptions& o, FailFunction fail) {
  if (o.Background.empty()) return DefaultGround(o.Invert);
  std::vector<Rgb> colours;
  // Exactly one colour is accepted: "ff0000,00ff00" parses but fails the size check.
  if (!ParseColourList(o.Background, colours).empty() || colours.size() != 1) {
    Stop(fail, UsageStatus, "--background " + o.Background + ": give one colour RRGGBB");
  }
  return colours.front();
}

// Returns /proc/meminfo's MemAvailable in bytes. Without that file or that key, it falls back to
// total physical memory from sysconf.
double AvailableMemory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  double kib = 0;
  // Each line reads as "Key: number kB". The loop ends at the first line that does not parse this
  // way.
  while (meminfo >> key >> kib) {
    if (key == "MemAvailable:") return kib * 1024;
    // Skips the " kB" unit and the newline before reading the next key.
    meminfo.ignore(1 << 10, '\n');
  }
  return static_cast<double>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE);
}

}  // namespace

void DefinePictureOptions(CLI::App& app, PictureOptions& o, const std::vector<std::string>& modes) {
  std::string modeNames;
  for (const std::string& mode : modes) modeNames += (modeNames.empty() ? "" : ", ") + mode;
  app.add_option("--size", o.Size, "picture size WxH, each side 1 to " + std::to_string(MaxPictureSide))->capture_default_str();
  app.add_option("--window", o.WindowText, "world window X1,Y1,X2,Y2 (default: the attractor's bounds, 5 % margin, aspect kept)");
  auto* points = app.add_option("--points", o.Points, "number of points");
  auto* density = app.add_option("--density", o.Density, "points per output pixel")->capture_default_str();
  // Giving both --points and --density is a parse error. PicturePoints then uses whichever one was
  // given.
  points->excludes(density);
  // The construction options are defined only when the caller's modes include construction; LookOf
  // tests for --depth with get_option_no_throw for this reason.
  const bool construction = std::find(modes.begin(), modes.end(), "construction") != modes.end();
  app.add_option("--mode", o.Mode, construction ? "dots (1-bit), density (grey), maps (colour by map), blend (colour blended along the orbit), "
                                                  "construction (the unit square's images, stage by stage)"
                                                : "dots (1-bit), density (grey), maps (colour by map), blend (colour blended along the orbit)")
      ->check(CLI::IsMember(modes))->capture_default_str();
  if (construction) {
    app.add_option("--depth", o.Depth, "construction: compositions of this many maps, 0 to 8, at most 2^20 quads")->capture_default_str();
    app.add_flag("--fill", o.Fill, "construction: filled quads instead of outlines");
    app.add_flag("--steps", o.Steps, "construction: stages 0 to the depth side by side");
  }
  app.add_option("--gamma", o.Gamma, "higher lifts the faint parts toward the ink; 1 leaves the logarithmic exposure as it is")
      ->check(CLI::Range(0.05, 20.0))->capture_default_str();
  app.add_option("--brightness", o.Brightness, "scales the exposure: higher gives more ink everywhere, the densest parts "
                                               "saturating first")->check(CLI::Range(0.01, 100.0))->capture_default_str();
  app.add_option("--vibrancy", o.Vibrancy, "1 keeps the colours at every brightness, toward 0 faint colours pale toward white")
      ->check(CLI::Range(0.0, 1.0))->capture_default_str();
  app.add_option("--background", o.Background, "the ground colour RRGGBB (default 000000, ffffff with --invert)");
  app.add_flag("--transparent", o.Transparent, "an alpha channel instead of the ground");
  app.add_option("--supersample", o.Supersample, "render K x K larger and average down")->check(CLI::Range(1, 8))->capture_default_str();
  app.add_flag("--invert", o.Invert, "dark on light");
  auto* palette = app.add_option("--palette", o.Palette, "colours of the maps, blend and construction modes")
                      ->check(CLI::IsMember(PaletteNames()))->capture_default_str();
  auto* paletteFile = app.add_option("--palette-file", o.PaletteFile, "the colours from a file: a PNG strip (its top row) or hex RRGGBB colours");
  auto* colours = app.add_option("--colours", o.Colours, "the colours as a list RRGGBB,RRGGBB,...");
  // The three palette sources exclude each other in pairs, so at most one reaches PaletteOf.
  paletteFile->excludes(palette)->excludes(colours);
  colours->excludes(palette);
  // The seed is kept as text and parsed by ParseWhole in PicturePoints, which accepts the full 0
  // to 2^64 - 1 range.
  app.add_option("--seed", o.SeedText, "seed of the random streams, 0 to 2^64 - 1")->capture_default_str();
  app.add_option("--threads", o.Threads, "threads (default: every core)")->check(CLI::Range(1, 256))->capture_default_str();
}

// A number past `most` never wraps round.
bool ParseWhole(const std::string& text, unsigned long long most, unsigned long long& value) {
  // Digits only means "-1", which strtoull would wrap to a huge value, is refused. 2^64 - 1 has 20
  // digits, so longer text cannot fit.
  if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  // strtoull sets errno only on failure, so errno is cleared first. "18446744073709551616" sets
  // ERANGE and is refused.
  errno = 0;
  value = std::strtoull(text.c_str(), nullptr, 10);
  return errno == 0 && value <= most;
}

// The text splits at the first x or X. "1920x1080" gives 1920 and 1080, while "1x2x3" fails
// because "2x3" is not all digits. "0x5" passes here and is refused by PictureSize.
static bool ParseSize(const std::string& text, int& width, int& height) {
  std::size_t x = text.find_first_of("xX");
  unsigned long long w = 0, h = 0;
  if (x == std::string::npos || !ParseWhole(text.substr(0, x), MaxPictureSide, w) || !ParseWhole(text.substr(x + 1), MaxPictureSide, h)) {
    return false;
  }
  width = static_cast<int>(w), height = static_cast<int>(h);
  return true;
}

Window ParseWindow(const std::string& text, FailFunction fail) {
  Window w{};
  char extra = 0;
  // A fifth conversion by %c means trailing text, so the count is 5 and the window is refused. The
  // finite test on the sum catches a NaN or infinity in any of the four numbers.
  if (std::sscanf(text.c_str(), "%lf,%lf,%lf,%lf%c", &w.X1, &w.Y1, &w.X2, &w.Y2, &extra) != 4 ||
      !std::isfinite(w.X1 + w.Y1 + w.X2 + w.Y2) || w.X1 == w.X2 || w.Y1 == w.Y2) {
    Stop(fail, UsageStatus, "--window " + Printable(text) + ": give X1,Y1,X2,Y2 with X1 != X2 and Y1 != Y2");
  }
  // The corners are sorted, so "1,1,-1,-1" becomes -1,-1 to 1,1.
  return {std::min(w.X1, w.X2), std::min(w.Y1, w.Y2), std::max(w.X1, w.X2), std::max(w.Y1, w.Y2)};
}

void RefuseBeyondMemory(double needed, int threads, int bytes, int width, int height, FailFunction fail) {
  const double available = AvailableMemory();
  if (needed <= available) return;
  // For example, 8 threads x 4 bytes x 3840 x 2160 needs about 253 MiB.
  Stop(fail, FailureStatus, "the count buffers need " + std::to_string(static_cast<long long>(needed / 1048576)) + " MiB (" +
                          std::to_string(threads) + " threads x " + std::to_string(bytes) + " bytes x " + std::to_string(width) +
                          " x " + std::to_string(height) + ") but " + std::to_string(static_cast<long long>(available / 1048576)) +
                          " MiB are free; use a smaller --size, --supersample or fewer --threads");
}

void PictureSize(const PictureOptions& o, int& width, int& height, FailFunction fail) {
  if (!ParseSize(o.Size, width, height) || width < 1 || height < 1) {
    Stop(fail, UsageStatus, "--size " + Printable(o.Size) + ": give WxH with each side from 1 to " + std::to_string(MaxPictureSide));
  }
}

long long PicturePoints(PictureOptions& o, const CLI::App& app, int width, int height, FailFunction fail) {
  unsigned long long seed = 0;
  if (!ParseWhole(o.SeedText, UINT64_MAX, seed)) Stop(fail, UsageStatus, "--seed " + Printable(o.SeedText) + ": give a whole number from 0 to 2^64 - 1");
  o.Seed = seed;
  // NaN passes every range check of the option parser, on the command line and from a picture's settings.
  const struct {
    const char* Option;
    double Value;
    const char* Range;
    double Low, High;
  } ranges[] = {{"--gamma", o.Gamma, "from 0.05 to 20", 0.05, 20},
                {"--brightness", o.Brightness, "from 0.01 to 100", 0.01, 100},
                {"--vibrancy", o.Vibrancy, "from 0 to 1", 0, 1}};
  for (const auto& range : ranges) {
    if (!(range.Value >= range.Low && range.Value <= range.High)) Stop(fail, UsageStatus, std::string(range.Option) + " must be " + range.Range);
  }
  // The count tells a given --points from its default of 0.
  bool pointsGiven = app.count("--points") > 0;
  if (pointsGiven && (o.Points < 1 || o.Points > MostPoints)) Stop(fail, UsageStatus, "--points must be from 1 to 10^15");
  if (!pointsGiven && !(o.Density > 0 && std::isfinite(o.Density))) Stop(fail, UsageStatus, "--density must be above 0");
  // The product is taken in doubles: a density of 1e9 at 1920x1080 would be about 2.07e15 points
  // and is refused.
  if (!pointsGiven && o.Density * width * height > MostPoints) Stop(fail, UsageStatus, "--density: more than 10^15 points");
  return pointsGiven ? o.Points : PointsAtDensity(o, width, height);
}

PictureStyle LookOf(PictureOptions& o, const CLI::App& app, std::size_t maps, int width, FailFunction fail) {
  if (o.Mode == "dots" && (!o.Background.empty() || o.Transparent)) {
    Stop(fail, UsageStatus, "--background and --transparent shade the other modes; dots mode is 1-bit");
  }
  const bool construction = o.Mode == "construction";
  // Without construction among the modes, --depth is not defined; the pointer is then null and
  // none of these options reaches here.
  if (!construction && (app.get_option_no_throw("--depth") && (app.count("--depth") > 0 || o.Fill || o.Steps))) {
    Stop(fail, UsageStatus, "--depth, --fill and --steps draw the construction: give --mode construction");
  }
  if (construction) {
    // A non-empty limit is the reason the maps and depth give too many quads.
    std::string limit = ConstructionLimit(maps, o.Depth);
    if (!limit.empty()) Stop(fail, UsageStatus, limit);
    // Each stage needs a panel at least one pixel wide: depth 3 draws 4 panels and needs a width
    // of 4 or more.
    if (o.Steps && width < o.Depth + 1) Stop(fail, UsageStatus, "--steps: the picture is narrower than its " + std::to_string(o.Depth + 1) + " panels");
  }
  const PictureMode mode = PictureModeOf(o.Mode);
  // PaletteOf may rewrite o.Colours, which is why o is taken by non-const reference.
  return StyleOf(o, mode, GroundOf(o, fail), PaletteOf(o, fail));
}
