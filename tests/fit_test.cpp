// boxshape-fit and its library: reading targets, the distance field, fits that must reach their overlap,
// files the editor and the renderer take, Ctrl-C, and the errors a user can cause.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fit/fit.h"
#include "fit/target.h"
#include "render/map_system.h"
#include "tests/replay_session.h"
#include "tests/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// A picture of the given libpng format whose pixels are dark (and opaque) where inside(x, y) holds,
// light (and transparent, when the format has alpha and not `opaque`) elsewhere.
void WritePicture(const std::string& path, int width, int height, png_uint_32 format,
                  const std::function<bool(int, int)>& inside, bool opaque = false) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width, image.height = height, image.format = format;
  const int channels = PNG_IMAGE_SAMPLE_CHANNELS(format), size = PNG_IMAGE_SAMPLE_COMPONENT_SIZE(format);
  const bool alpha = format & PNG_FORMAT_FLAG_ALPHA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool in = inside(x, y);
      for (int c = 0; c < channels; ++c) {
        bool isAlpha = alpha && c == channels - 1;
        // Grey or colour 30 inside and 220 outside, so the threshold has something to split.
        unsigned value = isAlpha ? (in || opaque ? 255 : 0) : (in ? 30 : 220);
        std::size_t at = ((static_cast<std::size_t>(y) * width + x) * channels + c) * size;
        if (size == 2) {
          auto* wide = reinterpret_cast<png_uint_16*>(&pixels[at]);
          *wide = static_cast<png_uint_16>(isAlpha ? value * 257 : std::pow(value / 255.0, 2.2) * 65535);
        } else {
          pixels[at] = static_cast<png_byte>(value);
        }
      }
    }
  }
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) << image.message;
}

bool Square(int x, int y) { return x >= 64 && x < 192 && y >= 64 && y < 192; }

struct Outcome {
  int Status;
  std::string Out, Err;
};

// The program under `limits` (shell commands such as "ulimit -f 1"), if any; one that hangs is ended.
Outcome RunProgram(const Folder& folder, const std::string& program, const std::string& arguments,
                   const std::string& limits = "") {
  std::string command = "cd '" + folder.Path + "' && (" + limits + (limits.empty() ? "" : "; ") + "exec timeout 300 '" +
                        program + "' " + arguments + ") >.out 2>.err";
  int status = std::system(command.c_str());
  Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(folder.At(".out")), ReadAll(folder.At(".err"))};
  fs::remove(folder.At(".out"));
  fs::remove(folder.At(".err"));
  return outcome;
}

Outcome Fit(const Folder& folder, const std::string& arguments, const std::string& limits = "") {
  return RunProgram(folder, BOXSHAPE_FIT, arguments, limits);
}

// Every file of the folder with its bytes.
std::vector<std::pair<std::string, std::string>> Contents(const Folder& folder) {
  std::vector<std::pair<std::string, std::string>> contents;
  for (const std::string& name : folder.Names()) {
    contents.emplace_back(name, fs::is_regular_file(folder.At(name)) ? folder.Get(name) : "");
  }
  return contents;
}

double ReportedOverlap(const Outcome& outcome) {
  std::size_t at = outcome.Out.find("\nIoU: ");
  return at == std::string::npos ? -1 : std::stod(outcome.Out.substr(at + 6));
}

// The written file's maps, each checked to be contractive.
MapSystem ContractiveMaps(const std::string& path) {
  MapSystem system = ReadMapSystem(ReadAll(path), path, "");
  for (const AffineMap& m : system.Maps) EXPECT_LE(LargestStretch(m), 0.9) << path;
  return system;
}

// ---- The library, in this process ----

TEST(FitTarget, EveryPictureFormGivesTheSameShape) {
  struct Case {
    const char* Name;
    png_uint_32 Format;
    TargetSettings Settings;
    int Inside;
    bool Opaque = false;  // alpha 255 everywhere, as pictures exported with an alpha channel often are
  };
  const int square = 128 * 128, all = 256 * 256;
  const Case cases[] = {
      {"grey 8 bits", PNG_FORMAT_GRAY, {}, square},
      {"grey 16 bits", PNG_FORMAT_LINEAR_Y, {}, square},
      {"colour", PNG_FORMAT_RGB, {}, square},
      {"colour 16 bits with alpha", PNG_FORMAT_LINEAR_RGB_ALPHA, {}, square},
      {"grey with alpha", PNG_FORMAT_GA, {}, square},
      {"inverted", PNG_FORMAT_GRAY, {-1, true}, all - square},
      {"inverted transparency", PNG_FORMAT_RGBA, {-1, true}, all - square},
      {"threshold below both", PNG_FORMAT_GRAY, {20, false}, 0},
      {"threshold above both", PNG_FORMAT_GRAY, {250, false}, all},
      {"opaque alpha: the dark pixels", PNG_FORMAT_GA, {}, square, true},
      {"opaque alpha, colour 16 bits", PNG_FORMAT_LINEAR_RGB_ALPHA, {}, square, true},
      {"opaque alpha, threshold above both", PNG_FORMAT_RGBA, {250, false}, all, true},
      {"opaque alpha, inverted", PNG_FORMAT_GA, {-1, true}, all - square, true},
      // Where alpha shapes the picture, a threshold also takes only the opaque pixels darker than it.
      {"transparency, threshold above both", PNG_FORMAT_GA, {250, false}, square},
      {"transparency, threshold below the ink", PNG_FORMAT_GA, {20, false}, 0},
      {"transparency, threshold below the ink, inverted", PNG_FORMAT_RGBA, {20, true}, all},
  };
  Folder folder;
  for (const Case& c : cases) {
    WritePicture(folder.At("t.png"), 256, 256, c.Format, Square, c.Opaque);
    TargetMask mask;
    ASSERT_EQ(ReadTargetMask(folder.At("t.png"), c.Settings, mask), "") << c.Name;
    EXPECT_EQ(mask.Width, 256) << c.Name;
    EXPECT_EQ(std::count(mask.Inside.begin(), mask.Inside.end(), 1), c.Inside) << c.Name;
  }
}

TEST(FitShape, APictureLiesOnTheUnitSquareAsTheBackdropDoes) {
  // A wide picture, dark everywhere: its longer side spans the square, the other is centred.
  std::vector<std::uint8_t> dark(200 * 100, 1);
  ShapeGrid grid = PlaceOnUnitSquare(dark, 200, 100, 8);
  for (int row = 0; row < 8; ++row) {
    EXPECT_EQ(grid.Inside[row * 8], row >= 2 && row < 6) << row;
  }
  // One inside cell in a corner: a cell three across and three down lies three diagonals away.
  ShapeGrid corner{4, std::vector<std::uint8_t>(16, 0)};
  corner.Inside[0] = 1;
  std::vector<float> distance = DistanceToShape(corner);
  EXPECT_FLOAT_EQ(distance[0], 0);
  EXPECT_FLOAT_EQ(distance[15], static_cast<float>(std::sqrt(18.0) / 4));
  EXPECT_FLOAT_EQ(distance[3], 0.75f);
}

TEST(FitRefinement, SlicesOnlyLowerTheScoreAndKeepTheNumberOfMaps) {
  ShapeGrid shape{64, std::vector<std::uint8_t>(64 * 64, 0)};
  for (int row = 0; row < 64; ++row) {
    for (int column = 0; column < 64; ++column) shape.Inside[row * 64 + column] = Square(column * 4, row * 4);
  }
  FitTarget target = PrepareTarget(shape);
  // Two boxes laid by hand, one of them stretching the plane: the refinement makes it contractive.
  std::vector<AffineMap> hand{{0.5, 0, 0, 1.2, 0.2, 0.1, 0.5}, {0.4, 0.1, 0, 0.4, 0.5, 0.5, 0.5}};
  Refinement r = StartRefinement(target, hand);
  double before = r.BestScore;
  for (int slice = 0; slice < 6 && RefineSlice(r, 300); ++slice) {
    EXPECT_LE(r.BestScore, before);
    before = r.BestScore;
  }
  std::vector<AffineMap> maps = RefinedMaps(r);
  ASSERT_EQ(maps.size(), 2u);
  for (const AffineMap& m : maps) EXPECT_LE(LargestStretch(m), MostStretch + 1e-9);
  EXPECT_LT(CollageScore(target, maps), CollageScore(target, hand));
}

// An example set's silhouette as boxshape-fit takes it: drawn by the renderer, 256 x 256, on the working
// grid; with the set's maps.
struct ExampleShape {
  std::vector<AffineMap> Maps;
  ShapeGrid Shape;
  FitTarget Target;
};

void DrawExample(const Folder& folder, const std::string& name);

ExampleShape Example(const std::string& name) {
  Folder folder;
  DrawExample(folder, name);
  TargetMask mask;
  EXPECT_EQ(ReadTargetMask(folder.At(name + ".png"), {}, mask), "");
  std::ifstream file(std::string(BOXSHAPE_EXAMPLES) + "/" + name + ".box", std::ios::binary);
  ExampleShape e{ReadMapSystem(std::string(std::istreambuf_iterator<char>(file), {}), name, "").Maps,
                 PlaceOnUnitSquare(mask.Inside, mask.Width, mask.Height, WorkingSide), {}};
  e.Target = PrepareTarget(e.Shape);
  return e;
}

// An example set's maps, shrunk about a point (x -> 0.8 x + (0.05, 0.1)) so that the whole set lies in the
// unit square, with their attractor on the working grid.
ExampleShape ExampleOnGrid(const std::string& name) {
  std::ifstream file(std::string(BOXSHAPE_EXAMPLES) + "/" + name + ".box", std::ios::binary);
  MapSystem set = ReadMapSystem(std::string(std::istreambuf_iterator<char>(file), {}), name, "");
  for (AffineMap& m : set.Maps) {
    m.E = 0.8 * m.E + 0.05 - (m.A * 0.05 + m.B * 0.1);
    m.F = 0.8 * m.F + 0.1 - (m.C * 0.05 + m.D * 0.1);
  }
  ExampleShape e{set.Maps, AttractorGrid(set.Maps, EditorProbabilities(set), {256, 256, 1, 2}, WorkingSide), {}};
  e.Target = PrepareTarget(e.Shape);
  return e;
}

double DrawnOverlap(const ExampleShape& example, const std::vector<AffineMap>& maps) {
  std::vector<double> probabilities;
  for (const AffineMap& m : maps) probabilities.push_back(m.P);
  return AttractorOverlap(maps, probabilities, {256, 256, 1, 2}, example.Shape);
}

// The starts that follow a shape's structure find its pieces: for one of a few seeds (boxshape-fit tries
// several), the start refined a little by the collage draws most of the shape. The tree (a thin trunk and two turned copies of the whole)
// from its skeleton's branches, the Sierpinski set from copies of itself inside it.
TEST(FitStarts, StructureStartsFindTheShapesPieces) {
  struct Case {
    const char* Name;
    std::vector<AffineMap> (*Start)(const ShapeGrid&, const FitTarget&, int, std::uint64_t);
    double Overlap;
  };
  // Above what the k-means starts reach so refined (the tree about 0.76).
  const Case cases[] = {{"tree", BranchStartingMaps, 0.8}, {"sierpinski", SelfSimilarStartingMaps, 0.9}};
  for (const Case& c : cases) {
    const ExampleShape example = Example(c.Name);
    double best = 0;
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
      const std::vector<AffineMap> maps = c.Start(example.Shape, example.Target, static_cast<int>(example.Maps.size()), seed);
      ASSERT_EQ(maps.size(), example.Maps.size()) << c.Name;
      double total = 0;
      for (const AffineMap& m : maps) {
        EXPECT_LE(LargestStretch(m), MostStretch + 1e-9) << c.Name;
        total += m.P;
      }
      EXPECT_NEAR(total, 1, 1e-9) << c.Name;
      Refinement r = StartRefinement(example.Target, maps);
      while (r.Evaluations < 2400 && RefineSlice(r, 600)) {
      }
      best = std::max(best, DrawnOverlap(example, RefinedMaps(r)));
    }
    EXPECT_GT(best, c.Overlap) << c.Name;
  }
  // A shape with no branch gives no start from branches.
  ShapeGrid dot{WorkingSide, std::vector<std::uint8_t>(WorkingSide * WorkingSide, 0)};
  dot.Inside[80 * WorkingSide + 80] = 1;
  EXPECT_TRUE(BranchStartingMaps(dot, PrepareTarget(dot), 3, 1).empty());
}

// The refinement on the attractor never returns maps that score worse, and it brings back a branch moved off
// its place, which the attractor shows and the start's score sees.
TEST(FitAttractorRefinement, NeverScoresWorseAndMendsAMovedBranch) {
  const ExampleShape tree = ExampleOnGrid("tree");
  ASSERT_GT(DrawnOverlap(tree, tree.Maps), 0.95);
  std::vector<AffineMap> moved = tree.Maps;
  moved[1].E += 0.04, moved[1].F -= 0.03;
  for (const std::vector<AffineMap>& start : {moved, tree.Maps}) {
    const double before = AttractorError(tree.Target, tree.Shape, start);
    const std::vector<AffineMap> refined = RefineByAttractor(tree.Target, tree.Shape, start, 400, nullptr,
                                                             std::chrono::steady_clock::time_point::max());
    ASSERT_EQ(refined.size(), start.size());
    for (const AffineMap& m : refined) EXPECT_LE(LargestStretch(m), MostStretch + 1e-9);
    EXPECT_LE(AttractorError(tree.Target, tree.Shape, refined), before);
  }
  const std::vector<AffineMap> mended = RefineByAttractor(tree.Target, tree.Shape, moved, 400, nullptr,
                                                          std::chrono::steady_clock::time_point::max());
  EXPECT_GT(DrawnOverlap(tree, mended), DrawnOverlap(tree, moved) + 0.05);
}

// A map that covers nothing of its own goes away: moved where the others leave the shape bare when the number
// of maps is kept, dropped when it is free. The tree's trunk shrunk to a speck (nothing then draws the trunk),
// and the Sierpinski set with a near copy of one of its maps added.
TEST(FitJunkMaps, AMapThatCoversNothingOfItsOwnIsMovedOrDropped) {
  struct Case {
    const char* Name;
    int Into;          // the map made junk, or -1: a junk map added
    bool KeepCount;
    std::size_t Maps;  // after the rework
    double Gain;       // the drawn overlap's least rise; a map dropped that was needed loses far more
  };
  const Case cases[] = {{"tree", 0, true, 3, 0.1}, {"sierpinski", -1, false, 3, -0.05}};
  for (const Case& c : cases) {
    const ExampleShape example = ExampleOnGrid(c.Name);
    std::vector<AffineMap> maps = example.Maps;
    if (c.Into < 0) {
      AffineMap copy = maps[0];
      copy.E += 0.002, copy.F += 0.001;
      maps.push_back(copy);
    } else {
      maps[c.Into] = {0.003, 0, 0, 0.003, 0.5, 0.1, 0};
    }
    for (AffineMap& m : maps) m.P = 1.0 / maps.size();
    const std::vector<int> junk = JunkMaps(example.Shape, maps);
    EXPECT_FALSE(junk.empty()) << c.Name;
    const std::vector<AffineMap> reworked = ReworkByAttractor(example.Target, example.Shape, maps, c.KeepCount, nullptr, 600, nullptr,
                                                              std::chrono::steady_clock::time_point::max());
    EXPECT_EQ(reworked.size(), c.Maps) << c.Name;
    EXPECT_TRUE(JunkMaps(example.Shape, reworked).empty()) << c.Name;
    EXPECT_GT(DrawnOverlap(example, reworked), DrawnOverlap(example, maps) + c.Gain) << c.Name;
    for (const AffineMap& m : reworked) EXPECT_LE(LargestStretch(m), MostStretch + 1e-9) << c.Name;
  }
}

// A map stuck beside its place, as a fern's leaflet fitted too large and off its stem, which no small step
// of the refinement mends, is put back: its place is among the copies of the whole inside the shape that
// fill what the other maps leave bare.
TEST(FitGapCopies, ALeafletOffItsPlaceIsPutBack) {
  const ExampleShape fern = ExampleOnGrid("fern");
  std::vector<AffineMap> maps = fern.Maps;
  AffineMap& leaflet = maps[2];
  leaflet.A *= 1.2, leaflet.B *= 1.2, leaflet.C *= 1.2, leaflet.D *= 1.2;
  leaflet.E -= 0.08, leaflet.F += 0.02;
  for (AffineMap& m : maps) m.P = 1.0 / maps.size();
  const double stuck = DrawnOverlap(fern, RefineByAttractor(fern.Target, fern.Shape, maps, 600, nullptr,
                                                            std::chrono::steady_clock::time_point::max()));
  const WholeCopies copies = CopiesOfTheWhole(fern.Shape, fern.Target);
  const std::vector<AffineMap> reworked = ReworkByAttractor(fern.Target, fern.Shape, maps, true, &copies, 600, nullptr,
                                                            std::chrono::steady_clock::time_point::max());
  const double put = DrawnOverlap(fern, reworked);
  EXPECT_GT(put, stuck + 0.05);
  EXPECT_GT(put, 0.85) << "stuck at " << stuck;
}

// ---- The program ----

// An example set's silhouette, drawn by the renderer as NAME.png.
void DrawExample(const Folder& folder, const std::string& name) {
  std::ofstream(folder.At("s.box")) << std::ifstream(std::string(BOXSHAPE_EXAMPLES) + "/" + name + ".box").rdbuf();
  Outcome drawn = RunProgram(folder, BOXSHAPE_RENDER, "s.box --size 256x256 --mode dots --invert --threads 2 -o " + name + ".png");
  ASSERT_EQ(drawn.Status, 0) << drawn.Err;
  fs::remove(folder.At("s.box"));
}

void DrawSierpinski(const Folder& folder) { DrawExample(folder, "sierpinski"); }

TEST(FitProgram, KnownShapesReachTheirOverlapAndTheFilesLoadAndRender) {
  struct Case {
    std::string Target, Arguments;
    int Maps;
    double Overlap;
  };
  const Case cases[] = {
      {"sierpinski.png", "--maps 3", 3, 0.9},
      // A branching shape: a thin trunk and two turned copies of the whole.
      {"tree.png", "--maps 3", 3, 0.85},
      {"square.png", "--maps 4", 4, 0.95},
      {"square.png", "--maps 4 -o square.ifs", 4, 0.95},
  };
  Folder folder;
  DrawSierpinski(folder);
  DrawExample(folder, "tree");
  WritePicture(folder.At("square.png"), 256, 256, PNG_FORMAT_GRAY, Square);
  for (const Case& c : cases) {
    bool interchange = c.Arguments.find(".ifs") != std::string::npos;
    std::string output = interchange ? "square.ifs" : "out.box";
    Outcome fit = Fit(folder, c.Target + " " + c.Arguments + " --time 40 --threads 2" + (interchange ? "" : " -o out.box"));
    ASSERT_EQ(fit.Status, 0) << c.Target << ": " << fit.Err;
    EXPECT_GE(ReportedOverlap(fit), c.Overlap) << c.Target << ":\n" << fit.Out;
    MapSystem system = ContractiveMaps(folder.At(output));
    EXPECT_EQ(static_cast<int>(system.Maps.size()), c.Maps) << c.Target;
    if (interchange) {
      EXPECT_EQ(system.Name, "square");
      continue;
    }
    ReplayResult editor = RunReplay("gout.box<Enter>", {{"out.box", ReadAll(folder.At(output))}});
    EXPECT_EQ(editor.Row2.substr(0, 6), "Box  " + std::to_string(c.Maps)) << c.Target << ": " << editor.Row2;
    Outcome drawn = RunProgram(folder, BOXSHAPE_RENDER, "out.box --size 64x64 --points 20000 --threads 1 -o fit.png");
    EXPECT_EQ(drawn.Status, 0) << drawn.Err;
    EXPECT_TRUE(fs::exists(folder.At("fit.png")));
  }
}

// Given time to end on its own: a search its deadline cuts gives what it had found by then.
TEST(FitProgram, TheSameSeedAndThreadsGiveTheSameFile) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "a whole search takes minutes under AddressSanitizer; the other fits check its memory";
#endif
  Folder folder;
  DrawSierpinski(folder);
  for (const char* output : {"a.box", "b.box"}) {
    Outcome fit = Fit(folder, std::string("sierpinski.png --maps 3 --seed 7 --threads 2 --time 100000 -o ") + output);
    ASSERT_EQ(fit.Status, 0) << fit.Err;
  }
  EXPECT_EQ(ReadAll(folder.At("a.box")), ReadAll(folder.At("b.box")));
}

TEST(FitProgram, WithoutMapsItTriesTwoToEightAndKeepsOne) {
  Folder folder;
  WritePicture(folder.At("l.png"), 120, 160, PNG_FORMAT_RGBA, [](int x, int y) { return x < 50 || y >= 110; });
  Outcome fit = Fit(folder, "l.png --time 6 --threads 2 -o l.box");
  ASSERT_EQ(fit.Status, 0) << fit.Err;
  for (int count = 2; count <= 8; ++count) {
    EXPECT_NE(fit.Out.find(std::to_string(count) + " maps: collage "), std::string::npos) << fit.Out;
  }
  MapSystem system = ContractiveMaps(folder.At("l.box"));
  EXPECT_GE(system.Maps.size(), 2u);
  EXPECT_LE(system.Maps.size(), 8u);
}

// A fit of 20 maps for ten minutes, started in the folder and waited for until its temporary output
// exists: the search has begun.
pid_t StartLongFit(const Folder& folder) {
  pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.Path.c_str()) != 0) _exit(99);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execl(BOXSHAPE_FIT, BOXSHAPE_FIT, "square.png", "--maps", "20", "--time", "600", "--threads", "1", "-o", "out.box",
          static_cast<char*>(nullptr));
    _exit(98);
  }
  bool started = false;
  for (int i = 0; i < 3000 && !started; ++i) {
    for (const std::string& name : folder.Names()) started = started || name.rfind(".boxshape-save-", 0) == 0;
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(started);
  return child;
}

TEST(FitProgram, CtrlCWritesTheBestSoFar) {
  Folder folder;
  WritePicture(folder.At("square.png"), 256, 256, PNG_FORMAT_GRAY, Square);
  pid_t child = StartLongFit(folder);
  kill(child, SIGINT);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"out.box", "square.png"}));
  EXPECT_EQ(ContractiveMaps(folder.At("out.box")).Maps.size(), 20u);
}

TEST(FitProgram, ErrorsGetOneLineAndWriteNothing) {
  struct Case {
    std::string Arguments;
    int Status;
    std::string Message;
  };
  const Case cases[] = {
      {"white.png -o out.box", 1, "boxshape-fit: white.png: the shape (the pixels darker than the threshold) is empty at the working resolution: nothing written\n"},
      {"white.png --invert -o out.box", 1, "boxshape-fit: white.png: the shape (the pixels darker than the threshold) fills the whole picture: nothing to fit, nothing written\n"},
      {"ink.png -o out.box", 1, "boxshape-fit: ink.png: the shape (the pixels darker than the threshold) fills the whole picture: nothing to fit, nothing written\n"},
      {"strip.png -o out.box", 1, "boxshape-fit: strip.png: the shape (the pixels darker than the threshold) fills the whole picture: nothing to fit, nothing written\n"},
      {"clear.png -o out.box", 1, "boxshape-fit: clear.png: the shape (the opaque pixels) is empty at the working resolution: nothing written\n"},
      {"clear.png --threshold 100 -o out.box", 1, "boxshape-fit: clear.png: the shape (the opaque pixels darker than the threshold) is empty at the working resolution: nothing written\n"},
      {"missing.png -o out.box", 1, "boxshape-fit: missing.png: No such file or directory\n"},
      {"text.png -o out.box", 1, "boxshape-fit: text.png: not a readable PNG: "},
      {"folder -o out.box", 1, "boxshape-fit: folder: is a folder\n"},
      {"pipe.png -o out.box", 1, "boxshape-fit: pipe.png: is not a plain file\n"},
      {"huge.png -o out.box", 1, "boxshape-fit: huge.png: the picture is 8193 x 1; at most 8192 x 8192 is taken\n"},
      {"square.png -o nowhere/out.box", 1, "boxshape-fit: nowhere/out.box: cannot be written: No such file or directory\n"},
      {"square.png -o .", 1, "boxshape-fit: .: cannot be written: not a plain file, which is never replaced\n"},
      {"square.png -o square.png", 2, "boxshape-fit: square.png: is the target picture; give another -o\n"},
      {"square.png -o symbolic.box", 2, "boxshape-fit: symbolic.box: is the target picture; give another -o\n"},
      {"square.png -o hard.box", 2, "boxshape-fit: hard.box: is the target picture; give another -o\n"},
      {"square.png -o out.png", 2, "boxshape-fit: out.png: the fit is text, not a picture: give .ifs or the editor's form\n"},
      {"square.png -o out.PNG", 2, "boxshape-fit: out.PNG: the fit is text, not a picture: give .ifs or the editor's form\n"},
      {"square.png -o ''", 2, "boxshape-fit: no output file: give -o OUTPUT\n"},
      {"square.png --time nan -o out.box", 2, "boxshape-fit: --time must be from 0.1 to 1000000 seconds\n"},
      {"square.png --maps 21 -o out.box", 2, "boxshape-fit: --maps: Value 21 not in range 1 to 20 (see --help)\n"},
      {"square.png", 2, "boxshape-fit: --output is required (see --help)\n"},
  };
  Folder folder;
  WritePicture(folder.At("white.png"), 40, 40, PNG_FORMAT_GRAY, [](int, int) { return false; });
  WritePicture(folder.At("ink.png"), 40, 40, PNG_FORMAT_GRAY, [](int, int) { return true; });
  // Too thin to cover a cell of the working grid, yet all ink.
  WritePicture(folder.At("strip.png"), 2000, 2, PNG_FORMAT_GRAY, [](int, int) { return true; });
  WritePicture(folder.At("clear.png"), 40, 40, PNG_FORMAT_GA, [](int, int) { return false; });
  WritePicture(folder.At("huge.png"), 8193, 1, PNG_FORMAT_GRAY, [](int x, int) { return x < 100; });
  WritePicture(folder.At("square.png"), 256, 256, PNG_FORMAT_GRAY, Square);
  std::ofstream(folder.At("text.png")) << "not a picture\n";
  fs::create_directory(folder.At("folder"));
  ASSERT_EQ(mkfifo(folder.At("pipe.png").c_str(), 0600), 0);
  fs::create_symlink("square.png", folder.At("symbolic.box"));
  fs::create_hard_link(folder.At("square.png"), folder.At("hard.box"));
  const auto before = Contents(folder);
  for (const Case& c : cases) {
    Outcome fit = Fit(folder, c.Arguments);
    EXPECT_EQ(fit.Status, c.Status) << c.Arguments;
    EXPECT_NE(fit.Err.find(c.Message), std::string::npos) << c.Arguments << ": " << fit.Err;
    EXPECT_EQ(std::count(fit.Err.begin(), fit.Err.end(), '\n'), 1) << c.Arguments << ": " << fit.Err;
    EXPECT_EQ(fit.Out, "") << c.Arguments;
    EXPECT_TRUE(Contents(folder) == before) << c.Arguments;
  }
}

// Failures that come once the search has begun, or from the machine's limits: one line, exit 1, and the
// folder as it was.
TEST(FitProgram, FailuresUnderLimitsGetOneLineAndLeaveNothing) {
  struct Case {
    std::string Limits, Arguments, Message;
  };
  const Case cases[] = {
      // The file of 20 maps is larger than 512 bytes, the messages are not.
      {"ulimit -f 1", "square.png --maps 20 --time 2 --threads 2 -o out.box",
       "boxshape-fit: out.box: cannot be written: File too large\n"},
      // Every thread's stack is as large as the stack's limit, more than the address space allowed.
      {"ulimit -s 4000000; ulimit -v 2000000", "square.png --maps 2 --time 2 --threads 2 -o out.box",
       "boxshape-fit: cannot start the threads: "},
      {"ulimit -v 100000", "large.png --time 2 -o out.box", "boxshape-fit: not enough memory\n"},
  };
  Folder folder;
  WritePicture(folder.At("square.png"), 256, 256, PNG_FORMAT_GRAY, Square);
  WritePicture(folder.At("large.png"), LargestShapePicture, LargestShapePicture, PNG_FORMAT_GRAY,
               [](int x, int y) { return Square(x / 32, y / 32); });
  const auto before = Contents(folder);
  for (const Case& c : cases) {
    if (!AddressSpaceLimitsWork(c.Limits)) continue;
    Outcome fit = Fit(folder, c.Arguments, c.Limits);
    EXPECT_EQ(fit.Status, 1) << c.Limits;
    EXPECT_NE(fit.Err.find(c.Message), std::string::npos) << c.Limits << ": " << fit.Err;
    EXPECT_EQ(std::count(fit.Err.begin(), fit.Err.end(), '\n'), 1) << c.Limits << ": " << fit.Err;
    EXPECT_TRUE(Contents(folder) == before) << c.Limits;
  }
}

TEST(FitProgram, ASetNamedLikeOneInSpaceIsWrittenFlat) {
  Folder folder;
  WritePicture(folder.At("leaf (3D).png"), 64, 64, PNG_FORMAT_GRAY, [](int x, int y) { return Square(x * 4, y * 4); });
  Outcome fit = Fit(folder, "'leaf (3D).png' --maps 2 --time 2 --threads 2 -o leaf.ifs");
  ASSERT_EQ(fit.Status, 0) << fit.Err;
  EXPECT_EQ(ContractiveMaps(folder.At("leaf.ifs")).Name, "leaf__3D_");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"leaf (3D).png", "leaf.ifs"}));
}

TEST(FitProgram, TerminationLeavesNoTemporaryFile) {
  for (int signal : {SIGTERM, SIGHUP}) {
    Folder folder;
    WritePicture(folder.At("square.png"), 256, 256, PNG_FORMAT_GRAY, Square);
    pid_t child = StartLongFit(folder);
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"square.png"}) << signal;
  }
}

TEST(FitProgram, AClosedStandardOutputStillGetsTheFileWritten) {
  Folder folder;
  WritePicture(folder.At("l.png"), 120, 160, PNG_FORMAT_GRAY, [](int x, int y) { return x < 50 || y >= 110; });
  // Each number of maps prints a line; the reader has gone after the first.
  std::string command = "cd '" + folder.Path + "' && { '" + BOXSHAPE_FIT +
                        "' l.png --time 6 --threads 2 -o l.box 2>.err; echo $? >.status; } | head -1 >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(folder.Get(".status"), "0\n");
  EXPECT_EQ(folder.Get(".err"), "");
  fs::remove(folder.At(".err"));
  fs::remove(folder.At(".status"));
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"l.box", "l.png"}));
  EXPECT_GE(ContractiveMaps(folder.At("l.box")).Maps.size(), 2u);
}

}  // namespace
