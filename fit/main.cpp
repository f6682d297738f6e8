// boxshape-fit: the maps whose attractor covers the shape in a picture, as the editor's file or IFS sets.
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "files/save_file.h"
#include "files/save_signals.h"
#include "fit/fit.h"
#include "fit/search.h"
#include "fit/target.h"
#include "maps/maps.h"
#include "render/interchange.h"
#include "render/map_system.h"
#include "render/message.h"

namespace {

constexpr int FewestTried = 2, MostTried = 8;
// Fewer maps are kept when their attractor's IoU is within this of the best.
constexpr double CloseEnough = 0.02;
constexpr double SearchShare = 0.93;

constexpr int UsageStatus = 2;
constexpr int FailureStatus = 1;
constexpr int InterruptedStatus = 130;

struct Options {
  std::string Target;
  std::string Output;
  int Maps = 0;
  double Time = 60;
  std::uint64_t Seed = 1;
  int Threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  int Threshold = -1;
  bool Invert = false;
};

// The output from the check of its name to its last byte; every failure gives it up.
PendingSave Pending;

[[noreturn]] void Fail(int status, const std::string& message) {
  AbandonSave(Pending);
  SaveEnded();
  std::fprintf(stderr, "boxshape-fit: %s\n", message.c_str());
  std::exit(status);
}

void OnInterrupt(int) { FitStopRequested.store(true); }

// Checks the output's name before the search, so that a place that cannot be written is known at once.
void OpenPending(const std::string& output) {
  if (int error = StartSaveRemovedOnEnd(output, Pending)) Fail(FailureStatus, output + ": cannot be written: " + SaveErrorText(error));
}

void CommitPending(const std::string& output, const std::string& text) {
  if (int error = FinishSave(Pending, text)) Fail(FailureStatus, output + ": cannot be written: " + SaveErrorText(error));
  SaveEnded();
}

// Whether text ends with `end`, in either case.
bool EndsWith(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  return std::equal(end.begin(), end.end(), text.end() - end.size(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

// Outputs refused before any work: none, the target itself under any of its names (it would be lost), or a
// picture's name over the fit's text.
void RefuseOutput(const std::string& target, const std::string& output) {
  if (output.empty()) Fail(UsageStatus, "no output file: give -o OUTPUT");
  if (SameFile(target, output)) Fail(UsageStatus, output + ": is the target picture; give another -o");
  if (EndsWith(output, ".png")) Fail(UsageStatus, output + ": the fit is text, not a picture: give .ifs or the editor's form");
}

// The set's name in the interchange form: the target's file name without its folder and extension, with
// the characters that would end a name replaced, and the parentheses, so that no name reads as a set in space.
std::string SetName(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  name = name.substr(0, name.find_last_of('.'));
  for (char& c : name) {
    if (std::strchr("{};()", c) || std::isspace(static_cast<unsigned char>(c))) c = '_';
  }
  return name.empty() ? "fit" : name;
}

// The written text read back as a renderer reads it; a text that does not read back is never written.
MapSystem ReadBack(const std::string& text, const std::string& output) {
  try {
    return ReadMapSystem(text, output, "");
  } catch (const InputError& error) {
    Fail(FailureStatus, "the fit does not read back (" + Printable(error.Message, 200) + "): nothing written");
  } catch (const std::exception& error) {
    Fail(FailureStatus, "the fit does not read back (" + Printable(error.what(), 200) + "): nothing written");
  }
}

// Stored values are floats: the maps as the file will hold them.
std::vector<AffineMap> Rounded(std::vector<AffineMap> maps) {
  for (AffineMap& m : maps) {
    for (double* v : {&m.A, &m.B, &m.C, &m.D, &m.E, &m.F, &m.P}) *v = static_cast<float>(*v);
  }
  return maps;
}

int Run(int argc, char** argv) {
  // A closed standard output (a reader gone) fails the report's lines, never the file; a write past the
  // file-size limit fails with its own error, which the save reports.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  Options o;
  CLI::App app("boxshape-fit: the IFS maps whose attractor covers the shape in a picture", "boxshape-fit");
  app.set_version_flag("--version", std::string("boxshape-fit ") + BOXSHAPE_VERSION + ", " + BOXSHAPE_LICENSE, "print the version and exit");
  app.add_option("TARGET", o.Target, "the PNG whose shape is fitted: its opaque pixels, or its dark ones")->required();
  app.add_option("-o,--output", o.Output, "the file to write: .ifs for the interchange form, else the editor's form")->required();
  app.add_option("--maps", o.Maps, "number of maps, 1 to 20 (default: the fewest of 2 to 8 that fit about as well as the best)")
      ->check(CLI::Range(1, MaxBoxes));
  app.add_option("--time", o.Time, "seconds the whole search may take; the best so far is kept")->check(CLI::Range(0.1, 1e6))->capture_default_str();
  app.add_option("--seed", o.Seed, "seed of the starts")->capture_default_str();
  app.add_option("--threads", o.Threads, "threads (default: every core)")->check(CLI::Range(1, 256))->capture_default_str();
  app.add_option("--threshold", o.Threshold, "the shape is the pixels darker than this grey level, 0 to 256 (default: Otsu's choice)")
      ->check(CLI::Range(0, 256));
  app.add_flag("--invert", o.Invert, "the shape is the light (or the transparent) pixels instead");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) return app.exit(error);
    std::fprintf(stderr, "boxshape-fit: %s (see --help)\n", Printable(error.what(), 200).c_str());
    return UsageStatus;
  }
  // NaN passes every range check of the option parser.
  if (!(o.Time >= 0.1 && o.Time <= 1e6)) Fail(UsageStatus, "--time must be from 0.1 to 1000000 seconds");
  RefuseOutput(o.Target, o.Output);
  // The search stops a little early: judging its best and writing the file take the rest of the time.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(o.Time * SearchShare));

  TargetMask mask;
  std::string error = ReadTargetMask(o.Target, {o.Threshold, o.Invert}, mask);
  if (!error.empty()) Fail(FailureStatus, o.Target + ": " + error);
  ShapeGrid shape = PlaceOnUnitSquare(mask.Inside, mask.Width, mask.Height, WorkingSide);
  const int inside = InsideCount(shape);
  const char* chosen = !mask.Transparency ? "the pixels darker than the threshold"
                       : mask.Threshold < 0 ? "the opaque pixels"
                                            : "the opaque pixels darker than the threshold";
  // Asked first: a picture too thin for one cell of the grid may still be ink everywhere.
  if (inside == WorkingSide * WorkingSide || std::all_of(mask.Inside.begin(), mask.Inside.end(), [](auto v) { return v != 0; })) {
    Fail(FailureStatus, o.Target + ": the shape (" + chosen + ") fills the whole picture: nothing to fit, nothing written");
  }
  if (inside == 0) Fail(FailureStatus, o.Target + ": the shape (" + chosen + ") is empty at the working resolution: nothing written");
  const bool interchange = EndsWith(o.Output, ".ifs");
  // Caught before the temporary file exists, so that from then on Ctrl-C always keeps the best so far.
  std::signal(SIGINT, OnInterrupt);
  OpenPending(o.Output);

  FitTarget target = PrepareTarget(shape);
  target.Pixels = JudgedSide(mask.Width, mask.Height);
  const bool progress = isatty(STDERR_FILENO) == 1;
  std::optional<WholeCopies> copies;
  SearchSettings settings{o.Seed, o.Threads, deadline, progress, {mask.Width, mask.Height, o.Seed, o.Threads},
                          o.Maps != 0, &copies};
  FitResult best{{}, 0, -1};
  std::vector<FitResult> tried;
  const int first = o.Maps ? o.Maps : FewestTried, last = o.Maps ? o.Maps : MostTried;
  for (int count = first; count <= last && !(FitStopRequested.load() && !tried.empty()); ++count) {
    // Each count gets an even share of the time that is left.
    auto now = std::chrono::steady_clock::now();
    auto share = now < deadline ? (deadline - now) / (last - count + 1) : std::chrono::steady_clock::duration::zero();
    settings.Deadline = now + share;
    FitResult result = SearchMaps(shape, target, count, settings);
    std::printf("%d maps: collage %.6f, IoU %.4f\n", count, result.Collage, result.Overlap);
    std::fflush(stdout);
    tried.push_back(result);
    if (result.Overlap > best.Overlap) best = result;
  }
  for (const FitResult& result : tried) {
    if (result.Overlap >= best.Overlap - CloseEnough) {
      best = result;
      break;
    }
  }

  MapSystem system{SetName(o.Target), interchange ? InputForm::Interchange : InputForm::Editor, Rounded(best.Maps)};
  std::string text;
  if (interchange) {
    text = InterchangeText(system);
  } else {
    text = EditorText(system);
    if (text.empty() || text.find('%') != std::string::npos) {
      Fail(FailureStatus, "a fitted coefficient does not fit the editor's fields: nothing written");
    }
  }
  // Judged as written: the maps read back from the text, with the probabilities a renderer gives them.
  MapSystem written = ReadBack(text, o.Output);
  for (const AffineMap& m : written.Maps) {
    if (LargestStretch(m) > 0.9) Fail(FailureStatus, "a fitted map is not contractive: nothing written");
  }
  double overlap = AttractorOverlap(written.Maps, RenderProbabilities(written), settings.Frame, shape);
  Coverage coverage = CollageCoverage(shape, written.Maps);
  CommitPending(o.Output, text);
  std::printf("maps: %zu\nIoU: %.4f (the attractor and the shape as %d x %d cells)\n", written.Maps.size(), overlap,
              WorkingSide, WorkingSide);
  std::printf("collage: covers %.1f %% of the shape, %.1f %% of it lies outside\n", coverage.Covered * 100,
              coverage.Spilled * 100);
  for (std::size_t i = 0; i < written.Maps.size(); ++i) {
    const AffineMap& m = written.Maps[i];
    std::printf("map %zu: a %.5f b %.5f c %.5f d %.5f e %.5f f %.5f\n", i + 1, m.A, m.B, m.C, m.D, m.E, m.F);
  }
  if (FitStopRequested.load()) {
    std::fprintf(stderr, "boxshape-fit: interrupted; the best fit so far is written to %s\n", o.Output.c_str());
    return InterruptedStatus;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return RunReportingFailures(Run, argc, argv, Fail); }
