// The editor's picture (F8): its drawing as boxshape-render draws a file with its defaults, in memory.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "platform/platform.h"
#include "render/chaos.h"
#include "render/map_system.h"
#include "render/picture.h"

namespace {

// What boxshape-render takes when no option is given; the picture's settings chunk records each of them,
// so that --from-png draws the same picture again.
constexpr double DefaultDensity = 100;
constexpr double DefaultGamma = 1;
constexpr std::uint64_t DefaultSeed = 1;
constexpr int MaxSide = 16384;

// The settings chunk exactly as boxshape-render writes it for these options, so that drawing again from
// the picture writes the same bytes.
std::string SettingsText(int width, int height, int threads) {
  return "--size " + std::to_string(width) + "x" + std::to_string(height) + "\n--mode density\n--gamma 1\n"
         "--supersample 1\n--palette " + PaletteNames().front() + "\n--seed " + std::to_string(DefaultSeed) +
         "\n--threads " + std::to_string(threads) + "\n--density 100\n";
}

// The PNG in memory; "" or why not.
std::string WritePng(const std::vector<std::uint32_t>& counts, int width, int height, const TextChunks& text,
                     std::string& png) {
  char* bytes = nullptr;
  std::size_t size = 0;
  std::FILE* memory = open_memstream(&bytes, &size);
  if (!memory) return "Can't draw the picture: not enough memory.";
  PictureStyle style{PictureMode::Density, DefaultGamma, 1, false, PaletteNames().front()};
  std::string error = WriteCountsPng(memory, counts, width, height, style, text);
  bool closed = std::fclose(memory) == 0;
  if (error.empty() && closed) png.assign(bytes, size);
  std::free(bytes);
  if (!error.empty()) return "Can't draw the picture: " + error;
  return closed ? "" : "Can't draw the picture: not enough memory.";
}

}  // namespace

std::string PlatformDrawPicture(const std::string& drawing, int width, int height, std::string& png) {
  if (width < 1 || height < 1 || width > MaxSide || height > MaxSide)
    return "Can't draw: each side of the picture must be 1 to " + std::to_string(MaxSide) + ".";
  MapSystem system;
  try {
    system = ReadMapSystem(drawing, "the drawing", "");
  } catch (const InputError&) {
    return "Can't draw: a map of the drawing is out of range.";
  }
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  long long points = std::max(1LL, std::llround(DefaultDensity * width * height));
  ChaosJob job{system.Maps, RenderProbabilities(system), {}, width, height, points, DefaultSeed, threads, false, false};
  Bounds bounds = OrbitBounds(job.Maps, job.Probabilities, DefaultSeed);
  if (!bounds.Finite) return "Can't draw: the maps do not all shrink, so the picture runs off to infinity.";
  job.View = FitWindow(bounds, width, height);
  // The system may grant more than it has and end the editor later, with the drawing unsaved: the count
  // buffers must fit in the memory free now.
  double freeBytes = static_cast<double>(sysconf(_SC_AVPHYS_PAGES)) * static_cast<double>(sysconf(_SC_PAGESIZE));
  if (ChaosBufferBytes(job) > freeBytes) return "Can't draw: not enough memory for a picture this large.";
  std::vector<std::uint32_t> counts;
  try {
    RunChaosGame(job, counts);
  } catch (const std::bad_alloc&) {
    return "Can't draw: not enough memory for a picture this large.";
  } catch (const std::system_error&) {
    return "Can't draw: the drawing threads cannot be started.";
  }
  return WritePng(counts, width, height, {{"boxshape-render settings", SettingsText(width, height, threads)},
                                          {"boxshape-render input", drawing}}, png);
}
