// The map library on its own: maps derived from boxes as the editor derives them, and boxes built back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "maps/maps.h"
#include "maps/param_text.h"
#include "tests/replay_session.h"
#include "tests/scratch_folder.h"

namespace {

// The text the library writes for a file's maps after building their boxes and deriving the maps again:
// what the editor does between "g" and "p".
std::string DerivedAgain(const std::string& file) {
  static ParamFileContents read;
  EXPECT_EQ(ReadParamText(file, read), "");
  BoxSet boxes;
  boxes.Count = read.BoxCount;
  for (int box = 1; box <= read.BoxCount; ++box) {
    EXPECT_TRUE(BuildCorners(read.Params[box], boxes.X[box], boxes.Y[box]));
  }
  return ParamText(DeriveMaps(boxes.Corners()));
}

TEST(Maps, DerivedAsTheEditorDerivesThemWhenItSaves) {
  std::vector<std::pair<std::string, std::string>> drawings;
  for (const auto& entry : std::filesystem::directory_iterator(BOXSHAPE_EXAMPLES)) {
    if (entry.path().extension() == ".box") drawings.emplace_back(entry.path().filename(), ReadAll(entry.path()));
  }
  // No area at all: equal shares. One box of no area beside others: half the smallest share.
  drawings.emplace_back("flat.box", " 2 \r\n 0 \r\n   0.5 0 0 0 0 0 0.5\r\n   0 0 0.5 0 0.5 0 1\r\n");
  drawings.emplace_back("stem.box", " 3 \r\n 0 \r\n   0 0 0 0.16 0 0 0.1\r\n   0.5 0 0 0.5 0 0 0.5\r\n"
                                    "   0.25 0 0 0.25 0.5 0.5 1\r\n");
  for (const auto& [name, file] : drawings) {
    ReplayResult saved = RunReplay("g" + name + "<Enter>pout.box<Enter>", {{name, file}});
    EXPECT_EQ(DerivedAgain(file), saved.File("out.box")) << name;
  }
}

TEST(Maps, BoxesBuiltFromMapsGiveTheMapsBack) {
  // Coefficients whose sums are exact in floats come back exactly; a corner beyond the floats is refused.
  MapTable maps;
  maps.Count = 2;
  const float first[8] = {0, 0.5f, -0.25f, 0.25f, 0.5f, 0.125f, 0.75f, 0.5f};
  const float second[8] = {0, -0.5f, 0, 0, 0.5f, 1, 0, 1};
  std::copy(first, first + 8, maps.P[1]);
  std::copy(second, second + 8, maps.P[2]);
  BoxSet boxes;
  ASSERT_TRUE(BuildBoxes(maps, boxes));
  EXPECT_EQ(boxes.X[2][LL], 1.0f);
  EXPECT_EQ(boxes.X[2][LR], 0.5f);
  const MapTable again = DeriveMaps(boxes.Corners());
  for (int map = 1; map <= 2; ++map) {
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(again.P[map][k], maps.P[map][k]) << map << "," << k;
  }
  EXPECT_EQ(again.P[2][7], 1.0f);
  EXPECT_TRUE(MapsInRange(boxes.Corners()));

  maps.P[2][1] = 3e38f;
  maps.P[2][2] = 3e38f;
  EXPECT_FALSE(BuildBoxes(maps, boxes));
}

TEST(Maps, AContractionStretchesNoDirectionToOneOrMore) {
  struct ContractionCase {
    float a, b, c, d;  // the linear part; the shift never matters
    bool contracts;
  };
  const ContractionCase cases[] = {
      {1, 0, 0, 1, false},           // the unit square itself
      {0.5f, 0, 0, 0.5f, true},
      {0, 0, 0, 0, true},            // a box of one point
      {0.9f, 0, 0, 1, false},        // one side kept at full length
      {-0.5f, 0, 0, -1.2f, false},   // a mirror that stretches
      {0.7f, -0.7f, 0.7f, 0.7f, true},    // a turn of 45 degrees at 0.99
      {0.71f, -0.71f, 0.71f, 0.71f, false},  // and at 1.004
      {0.5f, 0.9f, 0, 0.5f, false},  // a shear: both eigenvalues 0.5, yet it stretches along a diagonal
      {0.5f, 0.4f, 0, 0.5f, true},
  };
  for (const ContractionCase& c : cases) {
    const float p[7] = {0, c.a, c.b, c.c, c.d, 0.3f, -2};
    EXPECT_EQ(IsContraction(p), c.contracts) << c.a << " " << c.b << " " << c.c << " " << c.d;
  }
}

}  // namespace
