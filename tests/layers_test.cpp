// The layers beneath the screen as the scripted driver draws them (--layers): the backdrop, its errors,
// and the live attractor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fit/fit.h"
#include "fit/target.h"
#include "render/map_system.h"
#include "render/picture.h"
#include "tests/replay_session.h"
#include "tests/scratch_folder.h"

namespace {

constexpr int FrameWidth = 1280, FrameHeight = 960;

// A PNG's bytes: width x height of one colour.
std::string SolidPng(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  std::vector<std::uint8_t> rgb;
  for (int i = 0; i < width * height; ++i) rgb.insert(rgb.end(), {red, green, blue});
  std::FILE* file = std::tmpfile();
  WriteRgbPng(file, rgb, width, height);
  std::rewind(file);
  std::string bytes;
  for (int c; (c = std::fgetc(file)) != EOF;) bytes += static_cast<char>(c);
  std::fclose(file);
  return bytes;
}

// A black triangle on white, 64 x 64: a shape to fit.
std::string TrianglePng() {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      std::uint8_t grey = y >= 4 && 2 * std::abs(x - 32) <= y - 4 ? 0 : 255;
      rgb.insert(rgb.end(), {grey, grey, grey});
    }
  }
  std::FILE* file = std::tmpfile();
  WriteRgbPng(file, rgb, 64, 64);
  std::rewind(file);
  std::string bytes;
  for (int c; (c = std::fgetc(file)) != EOF;) bytes += static_cast<char>(c);
  std::fclose(file);
  return bytes;
}

struct Frame {
  std::vector<std::uint8_t> Rgba;
  const std::uint8_t* At(int x, int y) const { return &Rgba[(static_cast<std::size_t>(y) * FrameWidth + x) * 4]; }
};

struct LayersRun {
  ReplayResult Run;
  Frame Layers;
};

LayersRun RunWithLayers(const std::string& script, const std::map<std::string, std::string>& files = {},
                        const std::string& prefix = "") {
  LayersRun result{RunReplay(script, files, prefix, "--layers layers.png"), {}};
  int width = 0, height = 0;
  std::string error = ReadPngRgba(result.Run.Folder + "/layers.png", 8192, width, height, result.Layers.Rgba);
  EXPECT_EQ(error, "");
  EXPECT_EQ(width, FrameWidth);
  EXPECT_EQ(height, FrameHeight);
  return result;
}

// The frame's pixel for the middle of a world point of the start-up window (0..1.333333 x 0..1).
int FrameX(double x) { return static_cast<int>((x * 639 / 1.333333 + 0.5) * FrameWidth / 640); }
int FrameY(double y) { return static_cast<int>((16 + (1 - y) * 183 + 0.5) * FrameHeight / 200); }

const std::map<std::string, std::string>& Pictures() {
  static const std::map<std::string, std::string> pictures = {
      {"red.png", SolidPng(40, 20, 200, 0, 0)},
      {"huge.png", SolidPng(8193, 1, 0, 0, 0)},
      {"text.png", "not a picture"},
      {"cut.png", SolidPng(40, 20, 200, 0, 0).substr(0, 60)},
  };
  return pictures;
}

TEST(Backdrop, ShowsFaintlyInTheUnitSquareWhereTheScreenIsDark) {
  LayersRun run = RunWithLayers("<F3>red.png<Enter>", Pictures());
  EXPECT_EQ(run.Run.Row2.substr(0, 6), "Box  1");
  // 40 x 20 fitted into the unit square: x 0..1, y 0.25..0.75.
  const std::uint8_t* inside = run.Layers.At(FrameX(0.3), FrameY(0.6));
  EXPECT_GT(inside[0], 30);
  EXPECT_LT(inside[0], 120);
  EXPECT_EQ(inside[1], 0);
  for (double y : {0.1, 0.9}) EXPECT_EQ(run.Layers.At(FrameX(0.3), FrameY(y))[0], 0) << y;
  EXPECT_EQ(run.Layers.At(FrameX(1.2), FrameY(0.5))[0], 0);
  // The box's outline stays lit over it.
  EXPECT_EQ(run.Layers.At(FrameX(1), FrameY(0.5))[0], 0xE0);
  // Enter alone takes it away.
  LayersRun removed = RunWithLayers("<F3>red.png<Enter><F3><Enter>", Pictures());
  EXPECT_EQ(removed.Layers.At(FrameX(0.3), FrameY(0.6))[0], 0);
}

TEST(Backdrop, APictureThatCannotBeShownGetsOneMessageAndChangesNothing) {
  struct ErrorCase {
    std::string file;
    std::string message;
  };
  // Names too long for row 2 give up their start; the row is never run past.
  const std::string longMissing = std::string(60, 'm') + ".png", longCut = std::string(60, 'c') + ".png";
  const ErrorCase cases[] = {
      {"missing.png", "Backdrop missing.png cannot be opened."},
      {"text.png", "Backdrop text.png is not a PNG file."},
      {"huge.png", "Backdrop huge.png is larger than 8192 x 8192."},
      {"cut.png", "Backdrop cut.png is a damaged PNG file."},
      {"pipe.png", "Backdrop pipe.png is not a plain file."},
      {longMissing, "Backdrop ..." + longMissing.substr(longMissing.size() - 50) + " cannot be opened."},
      {longCut, "Backdrop ..." + longCut.substr(longCut.size() - 45) + " is a damaged PNG file."},
  };
  std::map<std::string, std::string> files = Pictures();
  files[longCut] = files["cut.png"];
  LayersRun shown = RunWithLayers("<F3>red.png<Enter>", files);
  for (const ErrorCase& c : cases) {
    // A FIFO with no writer: opening it to read would wait for ever. The driver's own errors go to a file.
    LayersRun failed = RunWithLayers("<F3>red.png<Enter><F3>" + c.file + "<Enter>", files, "mkfifo pipe.png; exec 2>errors;");
    EXPECT_EQ(Trimmed(failed.Run.Row2), c.message);
    EXPECT_EQ(Trimmed(failed.Run.Row1), "Enter command:") << c.file;
    EXPECT_EQ(failed.Run.File("errors"), "") << c.file;
    // Below the text rows, where the message stands.
    std::size_t drawing = static_cast<std::size_t>(FrameY(1) - 2) * FrameWidth * 4;
    EXPECT_TRUE(std::equal(failed.Layers.Rgba.begin() + drawing, failed.Layers.Rgba.end(), shown.Layers.Rgba.begin() + drawing))
        << c.file << ": the backdrop changed";
    EXPECT_TRUE(DrawingArea(failed.Run) == DrawingArea(shown.Run)) << c.file;
  }
}

TEST(LiveLayer, ShowsTheAttractorColouredBeneathTheBoxes) {
  std::ifstream fern(BOXSHAPE_EXAMPLES "/fern.box", std::ios::binary);
  std::string fernFile(std::istreambuf_iterator<char>(fern), {});
  LayersRun live = RunWithLayers("gfern.box<Enter><F2>", {{"fern.box", fernFile}});
  LayersRun off = RunWithLayers("gfern.box<Enter><F2><F2>", {{"fern.box", fernFile}});
  int coloured = 0, colouredOff = 0;
  for (std::size_t i = 0; i < live.Layers.Rgba.size(); i += 4) {
    const std::uint8_t* p = &live.Layers.Rgba[i];
    const std::uint8_t* q = &off.Layers.Rgba[i];
    coloured += p[0] != p[1] || p[1] != p[2];
    colouredOff += q[0] != q[1] || q[1] != q[2];
  }
  EXPECT_GT(coloured, 20000);
  EXPECT_EQ(colouredOff, 0);
}

TEST(LiveLayer, ASetThatRunsOffNeverHangs) {
  // One box grown far past the unit square: its orbit runs off to infinity.
  ReplayResult run = RunReplay("<F2>esd4<Enter><PgDn><PgDn><Right>m<Up><Wheel 1>", {}, "", "--layers layers.png");
  EXPECT_EQ(run.ExitStatus, 2);
  // The editor went on to the next command, and row 2 says why nothing shows.
  EXPECT_EQ(Trimmed(run.Row2), "Live: box 1 is not a contraction");
}

// F4 refines the boxes toward a cover of the backdrop's shape, their number kept, as one undo step.
TEST(FitToBackdrop, RefinesTheBoxesAsOneUndoStepThatAKeyStops) {
  const std::map<std::string, std::string> files = {{"triangle.png", TrianglePng()}};
  const std::string boxes = "<Ins><Ins>+<Right>+<Up>";  // three unit squares, two of them moved
  const std::string before = RunReplay(boxes + "pbefore.box<Enter>").File("before.box");
  // A key stops it after its first slice, keeping what it has reached; Ctrl-Z takes the whole fit back.
  ReplayResult stopped = RunReplay("<F3>triangle.png<Enter>" + boxes + "<F4>xpfit.box<Enter><C-z>pundone.box<Enter>", files);
  EXPECT_NE(stopped.File("fit.box"), before);
  EXPECT_EQ(stopped.File("fit.box").substr(0, 6), before.substr(0, 6));  // still three boxes
  EXPECT_EQ(stopped.File("undone.box"), before);
  // Left alone it runs to its end and says what the attractor gained.
  std::string idle;
  for (int i = 0; i < 400; ++i) idle += "<wait 1>";
  ReplayResult finished = RunReplay("<F3>triangle.png<Enter>" + boxes + "<F4>" + idle, files);
  EXPECT_EQ(Trimmed(finished.Row2).substr(0, 9), "Fit: IoU ");
  // Nothing to fit to: the drawing stays as it was.
  EXPECT_EQ(Trimmed(RunReplay(boxes + "<F4>").Row2), "No backdrop to fit.");
  EXPECT_EQ(RunReplay(boxes + "<F4>pafter.box<Enter>").File("after.box"), before);
}

// The attractor of a drawing file, as the editor weighs its maps, judged against a picture's shape as F4
// judges it.
double FileOverlap(const std::string& drawing, const std::string& picture) {
  TargetMask mask;
  EXPECT_EQ(ReadTargetMask(picture, {}, mask), "");
  const ShapeGrid shape = PlaceOnUnitSquare(mask.Inside, mask.Width, mask.Height, WorkingSide);
  const MapSystem system = ReadMapSystem(drawing, "drawing", "");
  return AttractorOverlap(system.Maps, EditorProbabilities(system), {mask.Width, mask.Height, 1, 2}, shape);
}

// Runs the renderer on an example drawing into a 256 x 256 picture of its attractor, dark on white, the
// unit square filling it as the backdrop does: a shell command for RunReplay's prefix.
std::string RenderedBackdrop(const std::string& example, const std::string& picture) {
  return std::string("\"") + BOXSHAPE_RENDER + "\" \"" + BOXSHAPE_EXAMPLES + "/" + example +
         ".box\" --window 0,0,1,1 --size 256x256 --mode dots --invert --threads 2 -o " + picture + " >/dev/null;";
}

// F4 keeps the boxes only when the attractor drawn from them matches the backdrop better, and says so
// with the figures; a fit that is no better leaves the drawing bit for bit and no undo step.
TEST(FitToBackdrop, NeverLowersTheAttractorsOverlap) {
  std::ifstream treeFile(BOXSHAPE_EXAMPLES "/tree.box", std::ios::binary);
  const std::string tree(std::istreambuf_iterator<char>(treeFile), {});
  const std::string squares = "<Ins><Ins>+<Right>+<Up>";
  struct Case {
    const char* Name;
    std::string Prefix;  // makes back.png
    std::string Boxes;   // keys that draw the boxes over start.box
    bool Better;         // the fit raises the overlap
  };
  const Case cases[] = {
      // A drawing that is already its backdrop: the collage alone would move it and lose overlap.
      {"the tree on its own attractor", RenderedBackdrop("tree", "back.png"), "", false},
      {"three squares on the triangle", "", squares, true},
      {"the tree on the triangle", "", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::map<std::string, std::string> files = {{"start.box", tree}, {"triangle.png", TrianglePng()}};
    const std::string backdrop = c.Prefix.empty() ? "triangle.png" : "back.png";
    const std::string before = RunReplay(c.Boxes + "pbefore.box<Enter>", files, "", "start.box").File("before.box");
    ReplayResult run = RunReplay("<F3>" + backdrop + "<Enter>" + c.Boxes + "<F4><wait 100000>upafter.box<Enter><C-z>",
                                 files, c.Prefix, "start.box");
    const std::string picture = run.Folder + "/" + backdrop;
    const double was = FileOverlap(before, picture), is = FileOverlap(run.File("after.box"), picture);
    EXPECT_GE(is, was);
    if (c.Better) {
      EXPECT_GT(is, was + 0.01);
      EXPECT_NE(run.File("after.box"), before);
      // Ctrl-Z takes the fit back in one step.
      EXPECT_EQ(RunReplay("<F3>" + backdrop + "<Enter>" + c.Boxes + "<F4><wait 100000>u<C-z>pundone.box<Enter>", files,
                          c.Prefix, "start.box").File("undone.box"),
                before);
    } else {
      EXPECT_EQ(run.File("after.box"), before);
      EXPECT_EQ(Trimmed(run.Row2), "Nothing to undo.");
    }
  }
}

// The row F4 leaves, with the figures of the attractor's overlap before and after.
TEST(FitToBackdrop, SaysWhatTheAttractorGainedOrThatItKeptTheBoxes) {
  const std::map<std::string, std::string> files = {{"triangle.png", TrianglePng()}};
  std::ifstream tree(BOXSHAPE_EXAMPLES "/tree.box", std::ios::binary);
  ReplayResult kept = RunReplay("<F3>back.png<Enter><F4><wait 100000>",
                                {{"start.box", std::string(std::istreambuf_iterator<char>(tree), {})}},
                                RenderedBackdrop("tree", "back.png"), "start.box");
  EXPECT_EQ(Trimmed(kept.Row2).substr(0, 20), "Fit: no better than ");
  EXPECT_EQ(Trimmed(kept.Row2).substr(25), "; boxes kept");
  ReplayResult gained = RunReplay("<F3>triangle.png<Enter><Ins><Ins>+<Right>+<Up><F4><wait 100000>", files);
  float was = 0, is = 0;
  ASSERT_EQ(std::sscanf(Trimmed(gained.Row2).c_str(), "Fit: IoU %f -> %f", &was, &is), 2) << gained.Row2;
  EXPECT_GT(is, was);
}

// From a rough hand cover of four boxes, F4 comes near what boxshape-fit reaches with four maps on the same
// picture (about 0.92): the benchmark's tree with a trunk and three branches, drawn as the benchmark draws it.
// The collage alone stops near 0.88; the rework and refinement on the attractor carry it past 0.91.
TEST(FitToBackdrop, ARoughCoverOfATreeComesNearTheFittersOverlap) {
  const std::string rough =
      " 4 \n 0 \n"
      "   0.04000   0.00000   0.00000   0.32000   0.48000   0.06000   0.01917\n"
      "   0.38971  -0.22500   0.22500   0.38971   0.31864   0.23412   0.32240\n"
      "   0.50000   0.00000   0.00000   0.50000   0.25000   0.39000   0.69677\n"
      "   0.38971   0.22500  -0.22500   0.38971   0.29164   0.45912   1.00000\n";
  const std::string drawTree = std::string("\"") + BOXSHAPE_RENDER + "\" \"" + BOXSHAPE_EXAMPLES +
                               "/../bench/fit-targets/tree4.box\" --size 256x256 --mode dots --invert --threads 2 -o tree4.png >/dev/null;";
  ReplayResult run = RunReplay("<F3>tree4.png<Enter><F4><wait 100000>", {{"rough.box", rough}}, drawTree, "rough.box");
  float was = 0, is = 0;
  ASSERT_EQ(std::sscanf(Trimmed(run.Row2).c_str(), "Fit: IoU %f -> %f", &was, &is), 2) << run.Row2;
  EXPECT_LT(was, 0.2);
  EXPECT_GE(is, 0.9);
}

// In the scripted driver every poll of a wait lets the fit go on a slice, as the window's time does: a
// long enough wait reaches the end, and the same boxes whatever its length beyond that.
TEST(FitToBackdrop, AWaitsPollsLetItGoOnAndLongWaitsGiveTheSameBoxes) {
  const std::map<std::string, std::string> files = {{"triangle.png", TrianglePng()}};
  auto fitted = [&](long long wait) {
    return RunReplay("<F3>triangle.png<Enter><Ins><Ins>+<Right>+<Up><F4><wait " + std::to_string(wait) +
                     ">upfit.box<Enter>", files).File("fit.box");
  };
  const std::string longWait = fitted(20000);
  EXPECT_EQ(fitted(90000), longWait);
  // A short wait stops it sooner, where it has not yet gone as far; the key that stops it ("u", which as a
  // command does nothing) is taken.
  const std::string shortWait = fitted(4);
  EXPECT_NE(shortWait, "");
  EXPECT_NE(shortWait, longWait);
  std::string steps;
  for (int i = 0; i < 2000; ++i) steps += "<wait 1>";
  EXPECT_EQ(RunReplay("<F3>triangle.png<Enter><Ins><Ins>+<Right>+<Up><F4>" + steps + "upfit.box<Enter>", files).File("fit.box"),
            longWait);
}

}  // namespace

namespace {

int ColouredPixels(const Frame& frame) {
  int coloured = 0;
  for (std::size_t i = 0; i < frame.Rgba.size(); i += 4) {
    const std::uint8_t* p = &frame.Rgba[i];
    coloured += p[0] != p[1] || p[1] != p[2];
  }
  return coloured;
}

}  // namespace

TEST(Morph, F9PlaysTheMorphInTheLiveLayerAndLeavesTheDrawingAsItWas) {
  const std::map<std::string, std::string> files = {
      {"fern.box", ReadAll(BOXSHAPE_EXAMPLES "/fern.box")}, {"sierpinski.box", ReadAll(BOXSHAPE_EXAMPLES "/sierpinski.box")}};
  const std::string morph = "gfern.box<Enter><Ins><F9>sierpinski.box<Enter>";
  // Live mode is off: only the morph colours the layer, and it moves from one look to the next.
  LayersRun early = RunWithLayers(morph + "<wait 10>", files);
  LayersRun later = RunWithLayers(morph + "<wait 30>", files);
  EXPECT_EQ(ColouredPixels(RunWithLayers("gfern.box<Enter><Ins>", files).Layers), 0);
  EXPECT_GT(ColouredPixels(later.Layers), 2000);
  EXPECT_NE(early.Layers.Rgba, later.Layers.Rgba);
  EXPECT_EQ(Trimmed(later.Run.Row2), "Morphing to sierpinski.box and back; any key stops.");
  // A key stops it: the screen and the file are the drawing's, and undo takes back the box added before.
  const ReplayResult stopped = RunReplay(morph + "<wait 30><Esc>pout.box<Enter><C-z>", files);
  const ReplayResult plain = RunReplay("gfern.box<Enter><Ins>pout.box<Enter><C-z>", files);
  EXPECT_EQ(stopped.Pixels, plain.Pixels);
  EXPECT_EQ(stopped.File("out.box"), plain.File("out.box"));
  const std::pair<std::string, std::string> refusals[] = {
      {"<F9><Enter>", "Bad file name or number"}, {"<F9>missing.box<Enter>", "File not found"}};
  for (const auto& [keys, message] : refusals) EXPECT_EQ(Trimmed(RunReplay(keys, files).Row2), message) << keys;
}
