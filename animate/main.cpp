// boxshape-animate: a morph between drawings as PNG frames, an MP4, a WebM or a GIF; --count, --convert
// of one frame, --assemble of PNG frames into a video.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "animate/morph.h"
#include "animate/video.h"
#include "files/save_file.h"
#include "files/save_signals.h"
#include "render/chaos.h"
#include "render/interchange.h"
#include "render/map_system.h"
#include "render/message.h"
#include "render/picture.h"
#include "render/picture_job.h"
#include "render/picture_options.h"

namespace {

constexpr std::size_t MaxInput = std::size_t{64} << 20;
constexpr int InterruptedStatus = 130;
const char* const Description = "boxshape-animate: a morph between IFS drawings as PNG frames or a video";

// The command line's settings on top of the shared picture options. Frame stays -1 unless --frame
// is given, and --convert rejects any value outside the clip. Assemble, when set, switches the run
// to building a video from a folder of PNG frames.
struct Options : PictureOptions {
  std::vector<std::string> Keys;
  std::string Output;
  double Seconds = 2;
  int Fps = 30;
  double Hold = 0;
  bool Loop = false;
  std::string Easing = "smooth";
  std::string FramesText;
  bool Count = false;
  long long Frame = -1;
  bool Convert = false;
  std::string Assemble;
  bool Progress = false;
};

// Picked by KindOf from the suffix of -o.
enum class OutputKind { Frames, Mp4, WebM, Gif };

// The one file being saved, removed on any failure.
PendingSave Pending;
// True only between a successful StartFile and its FinishFile or Discard, so Discard abandons only
// a save that is really in progress.
bool Saving = false;

// Abandons the pending save, if any, and always calls SaveEnded. Fail calls it before exiting, and
// RunFrames calls it to drop its writability probe.
void Discard() {
  if (Saving) AbandonSave(Pending);
  SaveEnded();
  Saving = false;
}

// Discards the unfinished output before printing, so a failed run does not leave a half-written
// file. Being noreturn lets KindOf and ReadKeyframe end on a call to it.
[[noreturn]] void Fail(int status, const std::string& message) {
  Discard();
  std::fprintf(stderr, "boxshape-animate: %s\n", message.c_str());
  std::exit(status);
}

// Only sets the flag. The counting and encoding loops poll StopRequested and decide what to keep.
void OnInterrupt(int) { StopRequested.store(true); }

// A directory is refused before any save starts. Saving is set only once the save has begun, so a
// failure here leaves nothing for Discard to abandon.
void StartFile(const std::string& target) {
  struct stat status;
  if (stat(target.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) Fail(FailureStatus, target + ": is a directory");
  const int error = StartSaveRemovedOnEnd(target, Pending);
  if (error != 0) Fail(FailureStatus, target + ": cannot be written: " + SaveErrorText(error));
  Saving = true;
}

// Saving is cleared before the error is reported, so the Fail below does not call AbandonSave on
// this save.
void FinishFile(const std::string& target, std::string_view bytes) {
  const int error = FinishSave(Pending, bytes);
  Saving = false;
  SaveEnded();
  if (error != 0) Fail(FailureStatus, target + ": cannot be written: " + SaveErrorText(error));
}

// False when end is longer than text, which keeps the compare offset from wrapping.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A name for PNG frames holds one counter, %d with an optional 0 and width, and ends in .png.
bool IsFramePattern(const std::string& name) {
  // Counts %d conversions. A doubled %% is a literal percent sign and is skipped. Any other
  // conversion, or %d with more than three digits between % and d, rejects the name.
  int counters = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '%') continue;
    if (i + 1 < name.size() && name[i + 1] == '%') {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j]))) ++j;
    // j - i counts the % and its digits. "%04d" gives 3 and passes, while "%0004d" gives 5 and
    // fails.
    if (j >= name.size() || name[j] != 'd' || j - i > 4) return false;
    ++counters, i = j;
  }
  // "frames/f%04d.png" passes. "f%d%d.png" (two counters) and "f%04d.jpg" fail.
  return counters == 1 && EndsWith(name, ".png");
}

// Suffixes are tried before the frame pattern, so "x%d.mp4" counts as an MP4. Anything unmatched
// ends the run.
OutputKind KindOf(const std::string& output) {
  if (EndsWith(output, ".mp4")) return OutputKind::Mp4;
  if (EndsWith(output, ".webm")) return OutputKind::WebM;
  if (EndsWith(output, ".gif")) return OutputKind::Gif;
  if (IsFramePattern(output)) return OutputKind::Frames;
  Fail(FailureStatus, output + ": unknown kind of output: give .mp4, .webm, .gif or PNG frames with a counter, as frames/f%04d.png");
}

// The pattern has passed IsFramePattern, so it consumes exactly the one int argument. The extra 32
// bytes hold the widened counter: "f%04d.png" with frame 7 gives "f0007.png". The int cast holds
// because FrameCount caps a clip at 1e9 frames.
std::string FrameName(const std::string& pattern, long long frame) {
  std::vector<char> name(pattern.size() + 32);
  std::snprintf(name.data(), name.size(), pattern.c_str(), static_cast<int>(frame));
  return name.data();
}

// Reads in 64 KiB blocks and stops once the text exceeds MaxInput, so at most one block past the
// limit is read before the size is refused. A short last block still has gcount above zero and is
// appended. bad() separates read errors from reaching end of file.
std::string ReadText(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) Fail(FailureStatus, path + ": is a directory");
  std::ifstream file(path, std::ios::binary);
  if (!file) Fail(FailureStatus, path + ": " + std::strerror(errno));
  std::string text;
  char block[1 << 16];
  while (text.size() <= MaxInput && file.read(block, sizeof block).gcount() > 0) text.append(block, file.gcount());
  if (file.bad()) Fail(FailureStatus, path + ": " + std::strerror(errno));
  if (text.size() > MaxInput) Fail(FailureStatus, path + ": larger than 64 MiB, the most an input may be");
  return text;
}

// A keyframe: a drawing, or FILE:NAME for a set of a collection when FILE is no file of its own.
MapSystem ReadKeyframe(const std::string& key) {
  std::string path = key, name;
  struct stat status;
  const std::size_t colon = key.rfind(':');
  // The key is split only when it is not itself an existing path. "sets.ifs:spiral" becomes path
  // "sets.ifs" and name "spiral". An existing file whose name holds a colon is read whole, with an
  // empty name.
  if (stat(key.c_str(), &status) != 0 && colon != std::string::npos) path = key.substr(0, colon), name = key.substr(colon + 1);
  const std::string text = ReadText(path);
  try {
    MapSystem system = ReadMapSystem(text, path, name);
    // A drawing with no maps cannot take part in a morph.
    if (system.Maps.empty()) Fail(FailureStatus, key + ": has no maps");
    return system;
  } catch (const InputError& error) {
    // Parse errors become a normal failure with the reader's own message.
    Fail(FailureStatus, error.Message);
  }
}

// The trailing %c catches extra text. "3-5x" scans 3 items, so it falls through to the single
// form, which then sees the '-' and fails. "7" scans only 1 item in the range form, so it becomes
// first = last = 7. With 61 frames, "0-60" passes and "0-61" fails.
void ParseFrames(const std::string& text, long long count, long long& first, long long& last) {
  char extra = 0;
  if (std::sscanf(text.c_str(), "%lld-%lld%c", &first, &last, &extra) != 2) {
    if (std::sscanf(text.c_str(), "%lld%c", &first, &extra) != 1) Fail(UsageStatus, "--frames " + Printable(text) + ": give A-B or A");
    last = first;
  }
  if (first < 0 || last < first || last >= count) {
    Fail(FailureStatus, "--frames " + Printable(text) + ": the clip has frames 0 to " + std::to_string(count - 1));
  }
}

// Everything a frame needs besides its index.
struct Clip {
  // The prepared morph from which FrameSystem builds each frame's maps.
  Morph Motion;
  PictureOptions Look;
  PictureStyle Style;
  // One window shared by every frame, so the frames line up.
  Window View;
  int Width, Height;
  long long Points;
  // Whether --points was given, which SettingsOf records in each frame's text.
  bool PointsGiven;
};

// The window that holds every frame: the union of their attractors' bounds with the 5 % margin.
Window ClipWindow(const Morph& morph, long long frames, std::uint64_t seed, int width, int height) {
  // This starting box is replaced outright at f == 0, so its zeros never widen the union.
  Bounds all{0, 0, 0, 0, true};
  // Plays every frame of the clip, not only the --frames range. Ctrl-C is checked after each one,
  // before anything has been written.
  for (long long f = 0; f < frames; ++f) {
    const MapSystem frame = FrameSystem(morph, f);
    const Bounds b = OrbitBounds(frame.Maps, RenderProbabilities(frame), seed);
    if (StopRequested.load()) Fail(InterruptedStatus, "interrupted, nothing written");
    if (!b.Finite) Fail(FailureStatus, "frame " + std::to_string(f) + " is not contractive: its orbit runs off to infinity; give --window");
    all = f == 0 ? b : Bounds{std::min(all.XMin, b.XMin), std::min(all.YMin, b.YMin), std::max(all.XMax, b.XMax), std::max(all.YMax, b.YMax), true};
  }
  return FitWindow(all, width, height);
}

// Plays frame f's chaos game; false when Ctrl-C stopped it.
bool CountFrame(const Clip& clip, const MapSystem& frame, CountedPicture& picture) {
  // The job is built per frame, but its view is then forced to the clip's window.
  ChaosJob job = ChaosJobOf(frame, clip.Look, clip.Width, clip.Height, clip.Points, false);
  job.View = clip.View;
  try {
    // Allocation and thread-start failures end the run with advice. A stop request ends the
    // counting early and is reported through the return value.
    CountPicture(job, false, clip.Style, picture);
  } catch (const std::bad_alloc&) {
    Fail(FailureStatus, "not enough memory for the count buffers; use a smaller --size, --supersample or fewer --threads");
  } catch (const std::system_error&) {
    Fail(FailureStatus, "cannot start the threads");
  }
  return !StopRequested.load();
}

// The text a frame's PNG carries: the renderer's settings with the clip's window, and the frame's maps.
// Every frame's set has one name, so that the frames of a still clip are byte for byte the same.
TextChunks FrameText(const Clip& clip, const MapSystem& frame) {
  RenderSettings s = clip.Look;
  char window[128];
  // %.17g prints each double with enough digits to read back the same value.
  std::snprintf(window, sizeof window, "%.17g,%.17g,%.17g,%.17g", clip.View.X1, clip.View.Y1, clip.View.X2, clip.View.Y2);
  s.WindowText = window;
  MapSystem named = frame;
  // A fixed name, so equal maps give equal text and therefore equal PNG bytes.
  named.Name = "frame";
  return {{SettingsKey, SettingsText(SettingsOf(s, clip.PointsGiven, clip.Points))}, {InputKey, InterchangeText(named)}};
}

void FrameRgb(const CountedPicture& picture, int width, int height, std::vector<std::uint8_t>& rgb) {
  const bool dots = picture.Style.Mode == PictureMode::Dots;
  // Dots rows pack 8 pixels a byte, so width 10 needs 2 bytes. Other modes need 3 bytes a pixel.
  std::vector<std::uint8_t> row(dots ? (width + 7) / 8 : static_cast<std::size_t>(width) * 3);
  rgb.resize(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    FillRow(picture.Counts, picture.Sums, width, y, picture.Style, dots ? 0 : 3, row);
    std::uint8_t* out = &rgb[static_cast<std::size_t>(y) * width * 3];
    if (!dots) {
      std::copy(row.begin(), row.end(), out);
      continue;
    }
    // A lit bit is white on black, as the 1-bit PNG shows it.
    for (int x = 0; x < width; ++x) std::fill(out + 3 * x, out + 3 * x + 3, (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0);
  }
}

// Shown when --progress is given or standard error is a terminal. Total is the number of frames to
// make.
struct Progress {
  bool Show;
  long long Total, Done = 0;
  std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now(), Shown = Start;
  void Step() {
    ++Done;
    const auto now = std::chrono::steady_clock::now();
    // A few lines a second at most, and the last.
    if (!Show || (Done < Total && now - Shown < std::chrono::milliseconds(250))) return;
    Shown = now;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    const double rate = seconds > 0 ? Done / seconds : 0;
    // Seconds left at the current rate. 30 of 120 frames done in 10 s gives 3 frames/s, so 90 / 3
    // = 30 s, printed as 0:30.
    const long long left = rate > 0 ? std::llround((Total - Done) / rate) : 0;
    std::fprintf(stderr, "\rframe %lld/%lld  %.1f frames/s  %lld:%02lld left ", Done, Total, rate, left / 60, left % 60);
    if (Done == Total) std::fputc('\n', stderr);
  }
};

int RunFrames(const Clip& clip, const std::string& pattern, long long first, long long last, Progress& progress) {
  // An unwritable place is found before any work.
  StartFile(FrameName(pattern, first));
  Discard();
  for (long long f = first; f <= last; ++f) {
    const std::string name = FrameName(pattern, f);
    const MapSystem frame = FrameSystem(clip.Motion, f);
    CountedPicture picture;
    // Each earlier frame was finished on its own, so the message reports exactly what is on disk.
    if (!CountFrame(clip, frame, picture)) Fail(InterruptedStatus, "interrupted: frames " + std::to_string(first) + " to " + std::to_string(f - 1) + " written");
    char* bytes = nullptr;
    std::size_t size = 0;
    // The PNG is encoded in memory, so a frame's file is started only once its bytes exist, and is
    // finished right after.
    std::FILE* memory = open_memstream(&bytes, &size);
    if (!memory) Fail(FailureStatus, "not enough memory");
    const std::string error = WriteCountsPng(memory, picture.Counts, picture.Sums, clip.Width, clip.Height, picture.Style, FrameText(clip, frame));
    // open_memstream sets bytes and size only on flush or close, so the stream is closed before
    // they are read.
    std::fclose(memory);
    const std::string png(bytes, size);
    std::free(bytes);
    if (!error.empty()) Fail(FailureStatus, name + ": " + error);
    StartFile(name);
    FinishFile(name, png);
    progress.Step();
  }
  return 0;
}

// Frames never arrives here: RunVideo is reached only for the video kinds, and RunAssemble refuses
// frame patterns.
VideoKind VideoKindOf(OutputKind kind) { return kind == OutputKind::Mp4 ? VideoKind::Mp4 : kind == OutputKind::WebM ? VideoKind::WebM : VideoKind::Gif; }

// Ctrl-C ends the video after the frames made so far, which it then plays.
int FinishClip(Video& video, const std::string& output, long long made) {
  std::string bytes;
  // The video is written even after Ctrl-C, holding the frames made so far. The run then ends with
  // the interrupted status.
  const std::string error = FinishVideo(video, bytes);
  if (!error.empty()) Fail(FailureStatus, output + ": " + error);
  FinishFile(output, bytes);
  if (StopRequested.load()) {
    std::fprintf(stderr, "\nboxshape-animate: interrupted: %s holds the first %lld frames\n", output.c_str(), made);
    return InterruptedStatus;
  }
  return 0;
}

int RunVideo(const Clip& clip, const Options& o, OutputKind kind, long long first, long long last, Progress& progress) {
  // Video frames are 3-byte RGB, with no room for alpha.
  if (clip.Look.Transparent) Fail(UsageStatus, "--transparent: only PNG frames carry an alpha channel");
  // The output is started before the encoder, so an unwritable target fails before any frame is
  // counted.
  StartFile(o.Output);
  Video video;
  std::string error = StartVideo(video, VideoKindOf(kind), clip.Width, clip.Height, o.Fps, clip.Look.Threads);
  if (!error.empty()) Fail(FailureStatus, o.Output + ": " + error);
  // Reused from frame to frame, since every frame has the clip's size.
  std::vector<std::uint8_t> rgb;
  long long made = 0;
  for (long long f = first; f <= last; ++f) {
    CountedPicture picture;
    // On Ctrl-C the loop stops and FinishClip keeps what was made.
    if (!CountFrame(clip, FrameSystem(clip.Motion, f), picture)) break;
    FrameRgb(picture, clip.Width, clip.Height, rgb);
    error = AddVideoFrame(video, rgb);
    if (!error.empty()) Fail(FailureStatus, o.Output + ": " + error);
    ++made;
    progress.Step();
  }
  return FinishClip(video, o.Output, made);
}

// PNG frames of a folder, in the order of their names, into one video.
int RunAssemble(const Options& o) {
  if (o.Output.empty()) Fail(UsageStatus, "no output file: give -o OUTPUT");
  const OutputKind kind = KindOf(o.Output);
  if (kind == OutputKind::Frames) Fail(UsageStatus, "--assemble makes a video: give -o with .mp4, .webm or .gif");
  DIR* folder = opendir(o.Assemble.c_str());
  if (!folder) Fail(FailureStatus, o.Assemble + ": " + std::strerror(errno));
  std::vector<std::string> names;
  while (const dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    // Hidden names are skipped.
    if (EndsWith(name, ".png") && name[0] != '.') names.push_back(o.Assemble + "/" + name);
  }
  closedir(folder);
  // Plain byte order, so counters must be zero-padded: "f10.png" sorts before "f2.png".
  std::sort(names.begin(), names.end());
  if (names.empty()) Fail(FailureStatus, o.Assemble + ": holds no PNG frames");
  StartFile(o.Output);
  Video video;
  std::vector<std::uint8_t> rgba, rgb;
  int width = 0, height = 0;
  long long made = 0;
  Progress progress{o.Progress || isatty(STDERR_FILENO) == 1, static_cast<long long>(names.size())};
  for (const std::string& name : names) {
    // Checked before each frame, so an interrupt keeps the frames already added.
    if (StopRequested.load()) break;
    int w = 0, h = 0;
    std::string error = ReadPngRgba(name, MaxPictureSide, w, h, rgba);
    if (!error.empty()) Fail(FailureStatus, name + ": " + error);
    // The first frame fixes the video's size. Every later frame must match it.
    if (made == 0) {
      width = w, height = h;
      error = StartVideo(video, VideoKindOf(kind), width, height, o.Fps, o.Threads);
      if (!error.empty()) Fail(FailureStatus, o.Output + ": " + error);
    } else if (w != width || h != height) {
      Fail(FailureStatus, name + ": is " + std::to_string(w) + " x " + std::to_string(h) + ", the frames before it " + std::to_string(width) +
                              " x " + std::to_string(height));
    }
    rgb.resize(static_cast<std::size_t>(w) * h * 3);
    // Keeps the red, green and blue bytes of each pixel and drops alpha without blending it.
    for (std::size_t i = 0, n = static_cast<std::size_t>(w) * h; i < n; ++i) std::copy(&rgba[4 * i], &rgba[4 * i + 3], &rgb[3 * i]);
    error = AddVideoFrame(video, rgb);
    if (!error.empty()) Fail(FailureStatus, o.Output + ": " + error);
    ++made;
    progress.Step();
  }
  return FinishClip(video, o.Output, made);
}

void DefineOptions(CLI::App& app, Options& o) {
  app.set_version_flag("--version", std::string("boxshape-animate ") + BOXSHAPE_VERSION + ", " + BOXSHAPE_LICENSE,
                       "print the version and the licence and exit");
  app.add_option("KEYS", o.Keys, "keyframes: drawings (the editor's files) or FILE.ifs:NAME, at least two");
  app.add_option("-o,--output", o.Output, "clip.mp4 (H.264), clip.webm (VP9), clip.gif, or PNG frames as frames/f%04d.png "
                                          "(with --frame --convert: the frame's maps as .ifs)");
  app.add_option("--seconds", o.Seconds, "seconds of each morph between two keyframes")->capture_default_str();
  app.add_option("--fps", o.Fps, "frames a second")->check(CLI::Range(1, 1000))->capture_default_str();
  app.add_option("--hold", o.Hold, "seconds the clip rests at each keyframe")->capture_default_str();
  app.add_flag("--loop", o.Loop, "morph the last keyframe back to the first: the clip repeats without a seam");
  app.add_option("--ease", o.Easing, "smooth: the speed runs on through every keyframe; linear: each segment at one speed")
      ->check(CLI::IsMember({"smooth", "linear"}))->capture_default_str();
  DefinePictureOptions(app, o, {"dots", "density", "maps", "blend"});
  auto* frames = app.add_option("--frames", o.FramesText, "only frames A to B (0-based, inclusive), as A-B");
  auto* count = app.add_flag("--count", o.Count, "print the clip's number of frames");
  auto* frame = app.add_option("--frame", o.Frame, "with --convert: the frame whose maps to write");
  // --convert and --frame each need the other.
  auto* convert = app.add_flag("--convert", o.Convert, "write frame K's maps as a set to -o OUT.ifs")->needs(frame);
  frame->needs(convert);
  auto* assemble = app.add_option("--assemble", o.Assemble, "make -o's video of the PNG frames of a folder, in the order of their names");
  app.add_flag("--progress", o.Progress, "the progress on standard error even when it is not a terminal");
  // These modes exclude one another and --frames.
  count->excludes(convert)->excludes(assemble)->excludes(frames);
  convert->excludes(assemble)->excludes(frames);
}

int Run(int argc, char** argv) {
  // With SIGXFSZ ignored, a write past the file-size limit fails with an error instead of killing
  // the process, so Fail can still remove the partial file.
  std::signal(SIGXFSZ, SIG_IGN);
  Options o;
  CLI::App app(Description, "boxshape-animate");
  DefineOptions(app, o);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // An exit code of 0 means --help or --version, which app.exit prints. Any other parse error
    // prints one line and returns the usage status.
    const int status = error.get_exit_code() == 0 ? app.exit(error) : UsageStatus;
    if (status != 0) std::fprintf(stderr, "boxshape-animate: %s (see --help)\n", Printable(error.what(), 200).c_str());
    return status;
  }
  // Installed only after parsing, so Ctrl-C before then keeps its default effect.
  std::signal(SIGINT, OnInterrupt);
  if (!o.Assemble.empty()) {
    if (!o.Keys.empty()) Fail(UsageStatus, "--assemble takes its frames from the folder: give no keyframes");
    return RunAssemble(o);
  }
  if (o.Keys.size() < 2) Fail(UsageStatus, "give at least two keyframes (see --help)");
  Timing timing;
  // The option accepts only "smooth" and "linear", so anything but "linear" here is smooth.
  std::string error = TimingOf(o.Seconds, o.Fps, o.Hold, o.Loop, o.Easing == "linear" ? Ease::Linear : Ease::Smooth, timing);
  if (!error.empty()) Fail(UsageStatus, error);
  std::vector<MapSystem> keys;
  for (const std::string& key : o.Keys) keys.push_back(ReadKeyframe(key));
  // From FrameCount: 3 keyframes at 2 s and 30 fps with no hold make segments of 60 frames, giving
  // 2 × 60 + 1 = 121 frames, or 180 with --loop.
  const long long count = FrameCount(keys.size(), timing);
  // Every keyframe has been read by now, so --count also rejects bad inputs.
  if (o.Count) {
    std::printf("%lld\n", count);
    return 0;
  }
  // Width, height, points, style and look are filled in below, once the size is known.
  Clip clip{PrepareMorph(keys, timing), {}, {}, {}, 0, 0, 0, false};
  if (o.Convert) {
    if (o.Frame < 0 || o.Frame >= count) Fail(FailureStatus, "--frame " + std::to_string(o.Frame) + ": the clip has frames 0 to " + std::to_string(count - 1));
    if (!EndsWith(o.Output, ".ifs")) Fail(UsageStatus, "--convert writes a set: give -o OUT.ifs");
    MapSystem frame = FrameSystem(clip.Motion, o.Frame);
    // Unlike the frames' PNG text, which uses one fixed name, the converted set carries its index.
    frame.Name = "frame" + std::to_string(o.Frame);
    StartFile(o.Output);
    FinishFile(o.Output, InterchangeText(frame));
    return 0;
  }
  if (o.Output.empty()) Fail(UsageStatus, "no output: give -o OUTPUT");
  const OutputKind kind = KindOf(o.Output);
  for (const std::string& key : o.Keys) {
    // Stops -o from overwriting one of its own keyframes.
    if (SameFile(key, o.Output)) Fail(UsageStatus, o.Output + ": is a keyframe; give another -o");
  }
  PictureSize(o, clip.Width, clip.Height, Fail);
  clip.PointsGiven = app.count("--points") > 0;
  clip.Points = PicturePoints(o, app, clip.Width, clip.Height, Fail);
  std::size_t most = 0;
  for (const MapSystem& key : keys) most = std::max(most, key.Maps.size());
  // The style is sized for the keyframe with the most maps.
  clip.Style = LookOf(o, app, most, clip.Width, Fail);
  // Copies only the PictureOptions part of the options.
  clip.Look = o;
  long long first = 0, last = count - 1;
  if (!o.FramesText.empty()) ParseFrames(o.FramesText, count, first, last);
  const int k = o.Supersample;
  // Computed in 64 bits: 4000 × 4000 at --supersample 4 is already 256 million cells.
  if (static_cast<std::uint64_t>(clip.Width) * k * clip.Height * k > MostCells) Fail(UsageStatus, "--size and --supersample count more cells than a picture may have");
  // The estimate is 4 bytes a supersampled cell, doubled in blend mode.
  RefuseBeyondMemory(4.0 * clip.Width * k * clip.Height * k * (o.Mode == "blend" ? 2 : 1), o.Threads, o.Mode == "blend" ? 8 : 4, clip.Width * k,
                     clip.Height * k, Fail);
  // The window is the whole clip's, whichever frames are made, so that a frame is the same in every run.
  clip.View = o.WindowText.empty() ? ClipWindow(clip.Motion, count, o.Seed, clip.Width, clip.Height) : ParseWindow(o.WindowText, Fail);
  // Counts only the frames in the --frames range.
  Progress progress{o.Progress || isatty(STDERR_FILENO) == 1, last - first + 1};
  if (kind == OutputKind::Frames) return RunFrames(clip, o.Output, first, last, progress);
  return RunVideo(clip, o, kind, first, last, progress);
}

}  // namespace

// Run goes through RunReportingFailures, which is given Fail as its way to report.
int main(int argc, char** argv) { return RunReportingFailures(Run, argc, argv, Fail); }
