// boxshape-animate's cost: a 1920 x 1080 morph between two examples at density 50, H.264, 2 threads, end
// to end (matching, interpolation, counting, toning, encoding), beside the same frames counted and toned
// as stills. BOXSHAPE_BENCH_SECONDS shortens the clip (default 4). The two are best compared run between
// each other: build/animate_bench --benchmark_repetitions=6 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "animate/morph.h"
#include "animate/video.h"
#include "render/picture_job.h"

namespace {

constexpr int Width = 1920, Height = 1080;

MapSystem Example(const char* name) {
  std::ifstream file(std::string(BOXSHAPE_EXAMPLES) + "/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return ReadMapSystem(text.str(), name, "");
}

struct Setup {
  Morph Motion;
  RenderSettings Settings;
  PictureStyle Style;
  Window View;
  long long Frames, Points;
  Setup() {
    const char* seconds = std::getenv("BOXSHAPE_BENCH_SECONDS");
    Timing timing;
    TimingOf(seconds ? std::atof(seconds) : 4, 30, 0, false, Ease::Smooth, timing);
    Motion = PrepareMorph({Example("sierpinski.box"), Example("fern.box")}, timing);
    Frames = FrameCount(2, timing);
    Settings.Density = 50, Settings.Threads = 2;
    Points = PointsAtDensity(Settings, Width, Height);
    Style = StyleOf(Settings, PictureMode::Density, DefaultGround(false), {});
    View = {-3, -0.5, 3, 10.5};
  }
};

// Counts and tones one frame, as boxshape-animate does.
void Picture(const Setup& s, const MapSystem& frame, std::vector<std::uint8_t>& rgb) {
  ChaosJob job = ChaosJobOf(frame, s.Settings, Width, Height, s.Points, false);
  job.View = s.View;
  CountedPicture picture;
  CountPicture(job, false, s.Style, picture);
  CountsToRgb(picture.Counts, Width, Height, picture.Style, rgb);
}

void BM_Clip(benchmark::State& state) {
  const Setup s;
  std::vector<std::uint8_t> rgb;
  for (auto _ : state) {
    Video video;
    StartVideo(video, VideoKind::Mp4, Width, Height, 30, 2);
    for (long long f = 0; f < s.Frames; ++f) {
      Picture(s, FrameSystem(s.Motion, f), rgb);
      AddVideoFrame(video, rgb);
    }
    std::string bytes;
    FinishVideo(video, bytes);
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(s.Frames) * state.iterations(), benchmark::Counter::kIsRate);
}

// The same frames' maps prepared before the clock starts: the stills' own cost.
void BM_Stills(benchmark::State& state) {
  const Setup s;
  std::vector<MapSystem> frames;
  for (long long f = 0; f < s.Frames; ++f) frames.push_back(FrameSystem(s.Motion, f));
  std::vector<std::uint8_t> rgb;
  for (auto _ : state) {
    for (const MapSystem& frame : frames) Picture(s, frame, rgb);
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(s.Frames) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Clip)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Stills)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
