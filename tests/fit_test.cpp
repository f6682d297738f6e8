// boxshape-fit and its library: reading targets, the distance field, fits that must reach their overlap,
// files the editor and the renderer take, Ctrl-C, and the errors a user can cause.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fit/fit.h"
#include "fit/target.h"
#include "render/map_system.h"
#include "tests/replay_session.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A fresh folder for one test, removed at its end.
struct Folder {
  std::string Path;
  Folder() {
    char name[] = "/tmp/boxshape-fit-test-XXXXXX";
    Path = mkdtemp(name);
  }
  ~Folder() { fs::remove_all(Path); }
  std::string At(const std::string& name) const { return Path + "/" + name; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Path)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// A picture of the given libpng format whose pixels are dark (and opaque) where inside(x, y) holds,
// light (and transparent, when the format has alpha) elsewhere.
void WritePicture(const std::string& path, int width, int height, png_uint_32 format,
                  const std::function<bool(int, int)>& inside) {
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
        unsigned value = isAlpha ? (in ? 255 : 0) : (in ? 30 : 220);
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

Outcome RunProgram(const Folder& folder, const std::string& program, const std::string& arguments) {
  std::string command = "cd '" + folder.Path + "' && '" + program + "' " + arguments + " >.out 2>.err";
  int status = std::system(command.c_str());
  Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(folder.At(".out")), ReadAll(folder.At(".err"))};
  fs::remove(folder.At(".out"));
  fs::remove(folder.At(".err"));
  return outcome;
}

Outcome Fit(const Folder& folder, const std::string& arguments) { return RunProgram(folder, BOXSHAPE_FIT, arguments); }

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
  };
  Folder folder;
  for (const Case& c : cases) {
    WritePicture(folder.At("t.png"), 256, 256, c.Format, Square);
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

// ---- The program ----

// The Sierpinski set's silhouette, drawn by the renderer.
void DrawSierpinski(const Folder& folder) {
  std::ofstream(folder.At("s.box")) << std::ifstream(std::string(BOXSHAPE_EXAMPLES) + "/sierpinski.box").rdbuf();
  Outcome drawn = RunProgram(folder, BOXSHAPE_RENDER, "s.box --size 256x256 --mode dots --invert --threads 2 -o sierpinski.png");
  ASSERT_EQ(drawn.Status, 0) << drawn.Err;
  fs::remove(folder.At("s.box"));
}

TEST(FitProgram, KnownShapesReachTheirOverlapAndTheFilesLoadAndRender) {
  struct Case {
    std::string Target, Arguments;
    int Maps;
    double Overlap;
  };
  const Case cases[] = {
      {"sierpinski.png", "--maps 3", 3, 0.9},
      {"square.png", "--maps 4", 4, 0.95},
      {"square.png", "--maps 4 -o square.ifs", 4, 0.95},
  };
  Folder folder;
  DrawSierpinski(folder);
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

TEST(FitProgram, TheSameSeedAndThreadsGiveTheSameFile) {
  Folder folder;
  DrawSierpinski(folder);
  for (const char* output : {"a.box", "b.box"}) {
    Outcome fit = Fit(folder, std::string("sierpinski.png --maps 3 --seed 7 --threads 2 -o ") + output);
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

TEST(FitProgram, CtrlCWritesTheBestSoFar) {
  Folder folder;
  WritePicture(folder.At("square.png"), 256, 256, PNG_FORMAT_GRAY, Square);
  pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.Path.c_str()) != 0) _exit(99);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execl(BOXSHAPE_FIT, BOXSHAPE_FIT, "square.png", "--maps", "20", "--time", "600", "--threads", "1", "-o", "out.box",
          static_cast<char*>(nullptr));
    _exit(98);
  }
  // Wait until the temporary output exists: the search has begun.
  bool started = false;
  for (int i = 0; i < 3000 && !started; ++i) {
    for (const std::string& name : folder.Names()) started = started || name.rfind(".boxshape-save-", 0) == 0;
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(started);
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
      {"clear.png -o out.box", 1, "boxshape-fit: clear.png: the shape (the opaque pixels) is empty at the working resolution: nothing written\n"},
      {"missing.png -o out.box", 1, "boxshape-fit: missing.png: No such file or directory\n"},
      {"text.png -o out.box", 1, "boxshape-fit: text.png: not a readable PNG: "},
      {"huge.png -o out.box", 1, "boxshape-fit: huge.png: the picture is 8193 x 1; at most 8192 x 8192 is taken\n"},
      {"square.png -o nowhere/out.box", 1, "boxshape-fit: nowhere/out.box: cannot be written: No such file or directory\n"},
      {"square.png -o .", 1, "boxshape-fit: .: cannot be written: not a plain file, which is never replaced\n"},
      {"square.png --maps 21 -o out.box", 2, "--maps: Value 21 not in range 1 to 20"},
      {"square.png", 2, "--output is required"},
  };
  Folder folder;
  WritePicture(folder.At("white.png"), 40, 40, PNG_FORMAT_GRAY, [](int, int) { return false; });
  WritePicture(folder.At("clear.png"), 40, 40, PNG_FORMAT_GA, [](int, int) { return false; });
  WritePicture(folder.At("huge.png"), 8193, 1, PNG_FORMAT_GRAY, [](int x, int) { return x < 100; });
  WritePicture(folder.At("square.png"), 256, 256, PNG_FORMAT_GRAY, Square);
  std::ofstream(folder.At("text.png")) << "not a picture\n";
  const std::vector<std::string> before = folder.Names();
  for (const Case& c : cases) {
    Outcome fit = Fit(folder, c.Arguments);
    EXPECT_EQ(fit.Status, c.Status) << c.Arguments;
    EXPECT_NE(fit.Err.find(c.Message), std::string::npos) << c.Arguments << ": " << fit.Err;
    if (c.Status == 1) {
      EXPECT_EQ(std::count(fit.Err.begin(), fit.Err.end(), '\n'), 1) << c.Arguments << ": " << fit.Err;
    }
    EXPECT_EQ(fit.Out, "") << c.Arguments;
    EXPECT_EQ(folder.Names(), before) << c.Arguments;
  }
}

}  // namespace
