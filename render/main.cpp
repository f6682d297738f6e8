// boxshape-render: the attractor of a parameter file as a PNG at any size, and --info, --convert.
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <new>
#include <sstream>
#include <system_error>
#include <thread>

#include "files/save_file.h"
#include "files/save_signals.h"
#include "maps/param_text.h"
#include "render/chaos.h"
#include "render/construction.h"
#include "render/info.h"
#include "render/interchange.h"
#include "render/map_system.h"
#include "render/message.h"
#include "render/picture.h"
#include "render/picture_job.h"
#include "render/picture_options.h"
#include "render/settings.h"
#include "shell/plot_like_editor.h"

namespace {

// Reading stops only after the first block that carries the text past this size, so an input of 64
// MiB plus one byte or more ends with a size above it, and InputText reports it with MaxInput >>
// 20, that is 64.
constexpr std::size_t MaxInput = std::size_t{64} << 20;  // a collection of sets may be larger than the editor's 1 MiB
// Used for both App objects, the first parse and the rebuilt one for --from-png, so the help reads
// the same in both.
const char* const Description = "boxshape-render: the attractor of an IFS parameter file as a PNG picture";

// The command line: the settings that shape the picture, and what to read, write and do.
struct Options : PictureOptions {
  // "-" stands for standard input; left empty it is refused, except with --from-png, where it must
  // stay empty.
  std::string Input;
  // With --convert, only an exact lowercase ".ifs" ending selects the interchange form.
  std::string Output;
  bool List = false;
  bool Info = false;
  bool Convert = false;
  bool Progress = false;
  // A non-empty path makes Run parse the command line a second time, with the picture's stored
  // settings placed first.
  std::string FromPng;
};

// The output while it is made: the picture in memory, the temporary file beside the target; every
// failure removes the file.
struct PendingOutput {
  // Kept only to name the target in messages after the save has started.
  std::string Target;
  PendingSave Save;
  // Opened by open_memstream; Bytes and Size hold the whole picture only once the stream is
  // closed, and only then is it handed to FinishSave.
  std::FILE* File = nullptr;  // writes into Bytes
  char* Bytes = nullptr;
  std::size_t Size = 0;
};
// Global because Fail and Interrupted can exit from any depth and must still remove the temporary
// file.
PendingOutput Pending;

// Closes the stream only if open, frees the buffer (free of a null pointer does nothing) and
// resets every field, so a second call finds File null and Bytes null; CommitPending also ends
// here after a successful save.
void DiscardPending() {
  if (Pending.File) std::fclose(Pending.File);
  std::free(Pending.Bytes);
  AbandonSave(Pending.Save);
  SaveEnded();
  Pending = PendingOutput{};
}

// std::exit unwinds no stack, so the temporary output is discarded here first; this function is
// also handed as the failure callback to ParseWindow, PictureSize, LookOf and the other checks.
[[noreturn]] void Fail(int status, const std::string& message) {
  DiscardPending();
  std::fprintf(stderr, "boxshape-render: %s\n", message.c_str());
  std::exit(status);
}

// 128 plus the number of SIGINT, 2, as shells report a program ended by Ctrl-C.
constexpr int InterruptedStatus = 130;

// The handler only sets the flag; RunLikeEditor's wait loop, the counting and the PNG writers'
// callers poll StopRequested and call Interrupted.
void OnInterrupt(int) { StopRequested.store(true); }

[[noreturn]] void Interrupted() {
  DiscardPending();
  std::fprintf(stderr, "\nboxshape-render: interrupted, nothing written\n");
  std::exit(InterruptedStatus);
}

// Called again in the --from-png path on a fresh App and a fresh Options, because the App binds
// its options to the fields of o.
void DefineOptions(CLI::App& app, Options& o) {
  app.set_version_flag("--version", std::string("boxshape-render ") + BOXSHAPE_VERSION + ", " + BOXSHAPE_LICENSE,
                       "print the version and the licence and exit");
  app.add_option("INPUT", o.Input, "parameter file of the editor, or IFS sets \"name { a b c d e f p ... }\"; - reads standard input");
  app.add_option("-o,--output", o.Output, "the PNG to write (with --convert: .ifs for the interchange form, else the editor's form)");
  DefinePictureOptions(app, o, {"dots", "density", "maps", "blend", "construction"});
  app.add_flag("--progress", o.Progress, "the progress bar on standard error even when it is not a terminal");
  app.add_option("--name", o.Name, "the set to take from a file of several named sets (default: the first flat one)");
  auto* list = app.add_flag("--list", o.List, "print every set of a file of named sets: name, maps, 2D or 3D, line");
  auto* info = app.add_flag("--info", o.Info, "print per map its figures, contractivity, dimension and bounds");
  auto* convert = app.add_flag("--convert", o.Convert, "write INPUT in the other file form to --output");
  const std::string likeHelp = "the " + std::to_string(EditorScreenWidth) + " x " + std::to_string(EditorScreenHeight) +
                               " picture the editor's \"f\" plots, with --points points";
  auto* like = app.add_flag("--like-editor", o.LikeEditor, likeHelp);
  app.add_flag("--wide", o.Wide, "with --like-editor: the editor's zoomed-out window")->needs(like);
  auto* fromPng = app.add_option("--from-png", o.FromPng, "render again from the settings a PNG of boxshape-render carries");
  // --list, --info and --convert exclude one another, and each excludes --like-editor and
  // --from-png; --list also refuses --name, since it prints every set.
  list->excludes(info)->excludes(convert)->excludes(like)->excludes(fromPng)->excludes(app.get_option("--name"));
  info->excludes(convert)->excludes(like)->excludes(fromPng);
  convert->excludes(like)->excludes(fromPng);
  // The editor's plot fixes its own size, window and look, so every option that would shape them
  // is refused together with --like-editor.
  for (const char* option : {"--size", "--window", "--density", "--mode", "--gamma", "--brightness", "--vibrancy", "--background",
                             "--transparent", "--supersample", "--palette", "--palette-file", "--colours", "--depth", "--fill",
                             "--steps"}) {
    like->excludes(app.get_option(option));
  }
}

// Reads at most MaxInput bytes and one more, which tells that the input is too large.
bool ReadAtMost(std::istream& in, std::string& text) {
  // A 64 KiB block on the stack; the loop keeps the last short block because a short read still
  // leaves gcount above zero, and only the following read returns zero.
  char block[1 << 16];
  while (text.size() <= MaxInput && in.read(block, sizeof block).gcount() > 0) text.append(block, in.gcount());
  // A short last read sets eof and fail, the normal end of input; only bad counts as a read error.
  return !in.bad();
}

bool ReadFile(const std::string& path, std::string& text) {
  if (path == "-") return ReadAtMost(std::cin, text);
  struct stat status;
  // A directory could be opened as a stream and fail only when read, so it is refused here with
  // EISDIR for strerror in InputText; a stat that fails is left to the open below, whose errno is
  // then reported.
  if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    errno = EISDIR;
    return false;
  }
  std::ifstream file(path, std::ios::binary);
  return file && ReadAtMost(file, text);
}

std::string InputText(const std::string& path) {
  std::string text;
  const std::string name = path == "-" ? "standard input" : path;
  // errno still holds the cause from the failed stat, open or read.
  if (!ReadFile(path, text)) Fail(FailureStatus, name + ": " + std::strerror(errno));
  if (text.size() > MaxInput) Fail(FailureStatus, name + ": larger than " + std::to_string(MaxInput >> 20) + " MiB, the most an input may be");
  return text;
}

// Warnings for the sets passed over go to standard error, and the render goes on with the set that
// was read; Fail never returns, so the catch needs no return.
MapSystem ReadSystem(const std::string& text, const std::string& origin, const std::string& name) {
  try {
    MapSystem system = ReadMapSystem(text, origin, name);
    for (const std::string& skipped : system.Skipped) std::fprintf(stderr, "boxshape-render: warning: %s\n", skipped.c_str());
    return system;
  } catch (const InputError& error) {
    Fail(FailureStatus, error.Message);
  }
}


// Checks the output under the editor's save rules and opens its temporary file, so that an unwritable place
// is found before any work.
void OpenPending(const std::string& target) {
  // A missing -o is a usage error; a place that cannot be written is a failure, with the other
  // status.
  if (target.empty()) Fail(UsageStatus, "no output file: give -o OUTPUT");
  struct stat status;
  if (stat(target.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) Fail(FailureStatus, target + ": is a directory");
  Pending.Target = target;
  // The temporary file is created beside the target now, before any counting, so an unwritable
  // directory ends the run at once.
  int error = StartSaveRemovedOnEnd(target, Pending.Save);
  if (error != 0) Fail(FailureStatus, target + ": cannot be written: " + SaveErrorText(error));
  // The PNG goes into memory first, so the target is replaced only by a complete picture.
  Pending.File = open_memstream(&Pending.Bytes, &Pending.Size);
  if (!Pending.File) Fail(FailureStatus, "not enough memory");
}

void CommitPending() {
  // A failing fclose on a memory stream means its buffer could not grow, so it is reported as
  // ENOMEM.
  int error = std::fclose(Pending.File) == 0 ? 0 : ENOMEM;
  // Cleared so that DiscardPending does not close the stream a second time.
  Pending.File = nullptr;
  if (error == 0) error = FinishSave(Pending.Save, std::string_view(Pending.Bytes, Pending.Size));
  if (error != 0) Fail(FailureStatus, Pending.Target + ": cannot be written: " + SaveErrorText(error));
  // Frees the memory buffer and resets Pending once the save has finished.
  DiscardPending();
}

// The output must not be the input, under any of its names: the input would be lost on any failure.
void RefuseOutputOverInput(const std::string& input, const std::string& output) {
  // Standard input has no path to compare, so "-" is let through.
  if (input != "-" && SameFile(input, output)) Fail(UsageStatus, output + ": is the input file; give another -o");
}

int RunList(const std::string& text, const std::string& origin) {
  try {
    // Listing uses ListSets, which reads every set and records a set that cannot be read instead
    // of throwing; only a problem outside any set's braces reaches the catch.
    for (const SetEntry& set : ListSets(text, origin)) {
      if (!set.Error.empty()) {
        std::fprintf(stderr, "boxshape-render: warning: %s\n", set.Error.c_str());
        // The row still names the set and its line, e.g. "fern\tunreadable\t2D\tline 12", while
        // the reason goes to standard error.
        std::printf("%s\tunreadable\t%s\tline %d\n", set.Name.c_str(), set.InSpace ? "3D" : "2D", set.Line);
        continue;
      }
      // Columns are tab-separated, e.g. "fern\t4 maps\t2D\tline 3", with "map" in the singular for
      // one map.
      std::printf("%s\t%zu %s\t%s\tline %d\n", set.Name.c_str(), set.Maps, set.Maps == 1 ? "map" : "maps",
                  set.InSpace ? "3D" : "2D", set.Line);
    }
  } catch (const InputError& error) {
    Fail(FailureStatus, error.Message);
  }
  return 0;
}

int RunInfo(const MapSystem& system, const Options& o) {
  std::fputs(InfoReport(system, o.Seed).c_str(), stdout);
  return 0;
}

int RunConvert(const MapSystem& system, const Options& o) {
  const std::string& out = o.Output;
  // The size test keeps compare inside the string: for "a.ifs", size 5, it compares from offset 1;
  // "x.IFS" goes to the editor's form.
  bool toInterchange = out.size() >= 4 && out.compare(out.size() - 4, 4, ".ifs") == 0;
  std::string text;
  if (toInterchange) {
    text = InterchangeText(system);
  } else {
    if (system.Maps.size() > static_cast<std::size_t>(MaxBoxes)) {
      Fail(FailureStatus, "the set has " + std::to_string(system.Maps.size()) + " maps; the editor's form holds at most " +
                              std::to_string(MaxBoxes) + ": nothing written");
    }
    text = EditorText(system);
    // The writer marks a number too wide for its field with "%", as the editor's own save would.
    if (text.empty() || text.find('%') != std::string::npos) {
      Fail(FailureStatus, "a coefficient does not fit the editor's fields (-99.99999 to 999.99999): nothing written");
    }
  }
  // Opened only once the text exists, so a refused conversion leaves no temporary file.
  OpenPending(out);
  std::fwrite(text.data(), 1, text.size(), Pending.File);
  CommitPending();
  if (!toInterchange) {
    std::fprintf(stderr, "boxshape-render: %s holds the probabilities as cumulative ones; the editor derives them "
                         "again from the areas of the boxes when it plots\n", out.c_str());
  }
  return 0;
}

// The editor's own plot, bit for bit: the one place where the renderer runs the editor's code.
int RunLikeEditor(const MapSystem& system, const Options& o, long long points, const TextChunks& text) {
  if (system.Maps.size() > static_cast<std::size_t>(MaxBoxes)) {
    Fail(FailureStatus, "--like-editor: the set has " + std::to_string(system.Maps.size()) + " maps; the editor holds at most " +
                            std::to_string(MaxBoxes));
  }
  // Opened before the long plot, so an unwritable target is found before the work.
  OpenPending(o.Output);
  // The editor's plot runs to its last point: on a thread of its own, so that Ctrl-C ends the program at once.
  std::atomic<bool> plotted{false};
  std::vector<std::uint8_t> bits;
  std::thread plot;
  try {
    // bits and plotted are captured by reference; the wait below returns only after plotted is
    // stored, which follows the assignment of bits.
    plot = std::thread([&] {
      bits = PlotLikeEditor(TableOf(system), o.Wide, points);
      plotted.store(true);
    });
  } catch (const std::exception&) {
    Fail(FailureStatus, "cannot start the threads");
  }
  while (!plotted.load()) {
    // Interrupted exits without joining the plot thread, which cannot be stopped; the process ends
    // with it.
    if (StopRequested.load()) Interrupted();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  plot.join();
  // An empty result is how PlotLikeEditor signals a box beyond the floats.
  if (bits.empty()) Fail(FailureStatus, "--like-editor: a box of the set would reach beyond the floats");
  std::string error = WriteBitsPng(Pending.File, bits.data(), EditorScreenWidth, EditorScreenHeight, o.Invert, text);
  if (!error.empty()) Fail(FailureStatus, o.Output + ": " + error);
  CommitPending();
  return 0;
}

int RunRender(const MapSystem& system, const Options& o, const PictureStyle& look, int width, int height, long long points,
              const TextChunks& text) {
  // The progress bar shows when asked for or when standard error is a terminal.
  ChaosJob job = ChaosJobOf(system, o, width, height, points, o.Progress || isatty(STDERR_FILENO) == 1);
  // Without --window, CountPicture fits the view itself, and its error text then asks for one with
  // --window.
  const bool fitWindow = o.WindowText.empty();
  if (!fitWindow) job.View = ParseWindow(o.WindowText, Fail);
  const bool blend = look.Mode == PictureMode::Blend;
  RefuseBeyondMemory(blend ? BlendBufferBytes(job) : ChaosBufferBytes(job), job.Threads, blend ? 8 : 4, job.Width, job.Height, Fail);
  // Multiplied in 64 bits: 100000 x 100000 is 10^10 cells, beyond the range of int.
  const std::uint64_t cells = static_cast<std::uint64_t>(job.Width) * static_cast<std::uint64_t>(job.Height);
  if (cells > MostCells) {
    Fail(UsageStatus, "--size " + o.Size + " --supersample " + std::to_string(o.Supersample) + " counts " + std::to_string(job.Width) +
                          " x " + std::to_string(job.Height) + " cells; at most " + std::to_string(MostCells) +
                          " cells: use a smaller --size or --supersample");
  }
  // Opened only after the size, memory and cell checks have passed.
  OpenPending(o.Output);
  CountedPicture picture;
  std::string error;
  try {
    error = CountPicture(job, fitWindow, look, picture);
  } catch (const std::bad_alloc&) {
    Fail(FailureStatus, "not enough memory for the count buffers; use a smaller --size, --supersample or fewer --threads");
  } catch (const std::system_error&) {
    Fail(FailureStatus, "cannot start the threads");
  }
  // Checked before the error text, so an interrupted count always exits with 130 rather than
  // reporting a partial result.
  if (StopRequested.load()) Interrupted();
  if (!error.empty()) Fail(FailureStatus, error + "; give one with --window");
  // Written at the requested width and height, while the job carries its own sizes.
  error = WriteCountsPng(Pending.File, picture.Counts, picture.Sums, width, height, picture.Style, text);
  if (StopRequested.load()) Interrupted();
  if (!error.empty()) Fail(FailureStatus, o.Output + ": " + error);
  CommitPending();
  return 0;
}

int RunConstruction(const MapSystem& system, const Options& o, const PictureStyle& style, int width, int height, const TextChunks& text) {
  const int k = o.Supersample;
  // With --steps every depth gets a panel side by side: depth 3 gives 4 panels, width 800 gives
  // panelWidth 200, and with --supersample 2 the job works at 400 per panel and 1600 in all.
  const int panels = o.Steps ? o.Depth + 1 : 1;
  const int panelWidth = width / panels;
  ConstructionJob job{system.Maps, o.Depth, o.Fill, o.Steps, panelWidth * k, width * k, height * k, k};
  // Computed in double so the product of the two sizes cannot overflow int.
  RefuseBeyondMemory(4.0 * job.Width * job.Height, 1, 4, job.Width, job.Height, Fail);
  Window view{};
  if (!o.WindowText.empty()) {
    view = ParseWindow(o.WindowText, Fail);
  } else {
    Bounds bounds = ConstructionBounds(job);
    if (!bounds.Finite) Fail(FailureStatus, "the quads run beyond the floats at this depth; give a smaller --depth");
    // The window is fitted to one panel, so every step is drawn at the same scale.
    view = FitWindow(bounds, panelWidth, height);
  }
  OpenPending(o.Output);
  std::vector<std::uint32_t> counts;
  try {
    // DrawConstruction returns false only when it stops for Ctrl-C.
    if (!DrawConstruction(job, view, counts)) Interrupted();
  } catch (const std::bad_alloc&) {
    Fail(FailureStatus, "not enough memory for the picture; use a smaller --size, --supersample or --depth");
  }
  // No sums are given: the construction yields counts only.
  std::string error = WriteCountsPng(Pending.File, counts, {}, width, height, style, text);
  if (StopRequested.load()) Interrupted();
  if (!error.empty()) Fail(FailureStatus, o.Output + ": " + error);
  CommitPending();
  return 0;
}

// Options that replace one another: one given on the command line drops the stored others.
const std::vector<std::vector<const char*>> Alternatives = {{"--points", "--density"}, {"--palette", "--palette-file", "--colours"}};

// With --from-png: the stored settings that the command line does not give again, as arguments. A value
// is joined to its option, so that it is never read as an option itself.
std::vector<std::string> StoredArguments(const StoredSettings& stored, const CLI::App& given) {
  std::vector<std::string> arguments;
  for (const auto& [option, value] : stored.Settings) {
    // given.count looks an option up by its name, so a stored option must carry the same name the
    // App defines.
    bool overridden = given.count(option) > 0;
    for (const auto& group : Alternatives) {
      if (std::find(group.begin(), group.end(), option) == group.end()) continue;
      // Example: a stored "--density" is dropped when the command line gives --points, since both
      // are in one group.
      for (const char* other : group) overridden = overridden || given.count(other) > 0;
    }
    // A flag is stored with an empty value and comes back alone; otherwise "--gamma=2.2" keeps a
    // value like "-1" from being read as an option.
    if (!overridden) arguments.push_back(value.empty() ? option : option + "=" + value);
  }
  return arguments;
}

// The picture's settings and input for --from-png; stored lines that are not rendering settings are
// passed over with one warning.
StoredSettings ReadPictureSettings(const std::string& path) {
  // Opened for reading only; the picture is never written here, and RefuseOutputOverInput later
  // checks that -o does not name it.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) Fail(FailureStatus, path + ": " + std::strerror(errno));
  StoredSettings stored;
  std::string error = ReadStoredSettings(file, stored);
  std::fclose(file);
  if (!error.empty()) Fail(FailureStatus, path + ": " + error);
  if (!stored.HasSettings) Fail(FailureStatus, path + ": carries no settings of boxshape-render" + stored.Warning);
  // Refused, since without its input there is nothing to render again.
  if (!stored.HasInput) {
    Fail(FailureStatus, path + ": carries the settings of boxshape-render but not its input (an input larger than " +
                            std::to_string(MaxStoredText >> 20) + " MiB is not stored)" + stored.Warning);
  }
  if (!stored.Ignored.empty()) {
    // Only the first ignored line is quoted, through Printable, with the count of all of them.
    std::fprintf(stderr, "boxshape-render: warning: %s: %zu stored line%s ignored, the first \"%s\": a picture gives only "
                         "rendering settings, never the output or what to do\n",
                 path.c_str(), stored.Ignored.size(), stored.Ignored.size() == 1 ? "" : "s",
                 Printable(stored.Ignored.front()).c_str());
  }
  return stored;
}

// Parses the arguments into o; false, after the one line or the help, when the program is to end with `status`.
bool Parse(CLI::App& app, std::vector<char*> arguments, int& status) {
  try {
    // The argument vector is taken by value, so the --from-png path can pass a vector whose
    // pointers point into its own strings.
    app.parse(static_cast<int>(arguments.size()), arguments.data());
    return true;
  } catch (const CLI::ParseError& error) {
    // Help and version have exit code 0, and app.exit prints them; any other parse error prints
    // one line, cut to 200 printable characters, and ends with UsageStatus.
    status = error.get_exit_code() == 0 ? app.exit(error) : UsageStatus;
    if (status != 0) std::fprintf(stderr, "boxshape-render: %s (see --help)\n", Printable(error.what(), 200).c_str());
    return false;
  }
}

int Run(int argc, char** argv) {
  // A write past the file-size limit then fails with its own error, which the save reports.
  std::signal(SIGXFSZ, SIG_IGN);
  Options o;
  // Held by pointer so that the --from-png path can replace it with a fresh App.
  auto app = std::make_unique<CLI::App>(Description, "boxshape-render");
  DefineOptions(*app, o);
  int status = 0;
  if (!Parse(*app, std::vector<char*>(argv, argv + argc), status)) return status;

  std::string inputText;
  std::string origin = o.Input == "-" ? "standard input" : o.Input;
  if (!o.FromPng.empty()) {
    if (!o.Input.empty()) Fail(UsageStatus, "--from-png takes its input from the picture: give no INPUT");
    const StoredSettings stored = ReadPictureSettings(o.FromPng);
    inputText = stored.Input;
    // words owns the strings and arguments points into them; words is not changed after the
    // pointers are taken, so they stay valid through the second parse.
    std::vector<std::string> words{argv[0]};
    for (const std::string& word : StoredArguments(stored, *app)) words.push_back(word);
    for (int i = 1; i < argc; ++i) words.push_back(argv[i]);
    std::vector<char*> arguments;
    for (std::string& word : words) arguments.push_back(word.data());
    // The command line's own options come last and so win over the stored ones they repeat.
    o = Options{};
    app = std::make_unique<CLI::App>(Description, "boxshape-render");
    DefineOptions(*app, o);
    if (!Parse(*app, arguments, status)) return status;
    // Messages about the set then name the picture the input came from.
    origin = o.FromPng;
  } else {
    if (o.Input.empty()) Fail(UsageStatus, "no input file given (see --help)");
    inputText = InputText(o.Input);
  }

  int width = 0, height = 0;
  if (o.LikeEditor) {
    width = EditorScreenWidth, height = EditorScreenHeight;
  } else {
    PictureSize(o, width, height, Fail);
  }
  // Recorded separately from points, since PicturePoints may derive a count when --points is
  // absent, and SettingsOf stores which case it was.
  const bool pointsGiven = app->count("--points") > 0;
  const long long points = PicturePoints(o, *app, width, height, Fail);

  // Listing comes before ReadSystem, so one set that cannot be read does not stop the list; --list
  // and --info need no -o.
  if (o.List) return RunList(inputText, origin);
  const MapSystem system = ReadSystem(inputText, origin, o.Name);
  if (o.Info) return RunInfo(system, o);
  // With --from-png the picture is the input that must not be overwritten.
  RefuseOutputOverInput(o.FromPng.empty() ? o.Input : o.FromPng, o.Output);
  if (o.Convert) return RunConvert(system, o);

  const PictureStyle look = LookOf(o, *app, system.Maps.size(), width, Fail);
  // The handler is installed only after --list, --info and --convert have returned, so it covers
  // only the picture runs.
  std::signal(SIGINT, OnInterrupt);
  // The settings go into the PNG as text, so --from-png can read them back.
  TextChunks text{{SettingsKey, SettingsText(SettingsOf(o, pointsGiven, points))}};
  // A picture carries only as much input as --from-png reads back.
  if (inputText.size() <= MaxStoredText) {
    // ReadPictureSettings refuses a picture without this chunk.
    text.emplace_back(InputKey, inputText);
  } else {
    std::fprintf(stderr, "boxshape-render: warning: the input is larger than %zu MiB: the picture carries its settings "
                         "but not its input, so --from-png cannot render it again\n", MaxStoredText >> 20);
  }
  // --like-editor wins over any mode; otherwise the mode chooses between construction and the
  // chaos render.
  if (o.LikeEditor) return RunLikeEditor(system, o, points, text);
  if (look.Mode == PictureMode::Construction) return RunConstruction(system, o, look, width, height, text);
  return RunRender(system, o, look, width, height, points, text);
}

}  // namespace

// Fail is passed on as the failure callback, so failures reported there also discard the pending
// output.
int main(int argc, char** argv) { return RunReportingFailures(Run, argc, argv, Fail); }
