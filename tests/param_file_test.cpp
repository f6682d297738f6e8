// Saving and loading the parameter file through the editor, failures included.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/replay_session.h"

namespace {

const std::string UnitSquareFile =
    " 1 \r\n 0 \r\n   1.00000   0.00000   0.00000   1.00000   0.00000   0.00000   1.00000\r\n";

std::string Trimmed(const std::string& row) { return row.substr(0, row.find_last_not_of(' ') + 1); }

std::string Repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

TEST(Save, WritesTheFileByteForByte) {
  EXPECT_EQ(RunReplay("pbox.txt<Enter>").File("box.txt"), UnitSquareFile);
  ReplayResult typical = RunReplay("<Ins><Home><End><Right><Right><Right>ptwo.ifs<Enter>q");
  EXPECT_EQ(typical.ExitStatus, 0);  // saved, so quitting asks nothing
  EXPECT_EQ(typical.File("two.ifs"),
            " 2 \r\n 0 \r\n"
            "   1.00000   0.00000   0.00000   1.00000   0.00000   0.00000   0.80000\r\n"
            "   0.25000   0.00000   0.00000   1.00000   0.75000   0.00000   1.00000\r\n");
  std::string twenty = RunReplay(Repeat("<Ins>", 19) + "pbig<Enter>").File("big");
  EXPECT_EQ(twenty.size(), 1451u);
  EXPECT_EQ(twenty.substr(0, 11), " 20 \r\n 0 \r\n");
  // The second save replaces the first, although it is shorter.
  EXPECT_EQ(RunReplay(Repeat("<Ins>", 19) + "pf<Enter><Del>" + Repeat("<Del>", 18) + "pf<Enter>").File("f"),
            UnitSquareFile);
}

TEST(Save, KeepsTheFilePermissionsAndLinks) {
  ReplayResult run = RunReplay("pkept<Enter>", {{"kept", "old"}}, "chmod 640 kept;");
  struct stat status;
  ASSERT_EQ(stat((run.Folder + "/kept").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  EXPECT_EQ(run.File("kept"), UnitSquareFile);
  // Saving through a link replaces the file it leads to and keeps the link.
  ReplayResult linked = RunReplay("plink<Enter>", {{"real/target", "old"}}, "ln -s real/target link;");
  EXPECT_EQ(linked.File("real/target"), UnitSquareFile);
  struct stat link;
  ASSERT_EQ(lstat((linked.Folder + "/link").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
}

struct FailureCase {
  const char* script;
  std::string message;
};

TEST(Save, AFailureIsAMessageAndKeepsTheDrawingModified) {
  const FailureCase cases[] = {
      {"<Ins>p<Enter>", "Bad file name or number"},
      {"<Ins>pnowhere/box.txt<Enter>", "Path not found"},
      {"<Ins>psub<Enter>", "Path/File access error"},
  };
  for (const FailureCase& c : cases) {
    ReplayResult run = RunReplay(c.script + std::string("<Enter>q"), {{"sub/keep", "x"}});
    EXPECT_EQ(Trimmed(run.Row1), "Are you sure?") << c.script;  // still modified
    ReplayResult shown = RunReplay(c.script, {{"sub/keep", "x"}});
    EXPECT_EQ(Trimmed(shown.Row2), c.message) << c.script;
  }
}

TEST(Save, AWriteThatFailsPartWayLeavesTheOldFileWhole) {
  // 1451 bytes do not fit under a limit of two 512-byte blocks.
  ReplayResult run = RunReplay(Repeat("<Ins>", 19) + "pbox.txt<Enter>", {{"box.txt", UnitSquareFile}},
                               "trap '' XFSZ; ulimit -f 2;");
  EXPECT_EQ(Trimmed(run.Row2), "Disk full");
  EXPECT_EQ(run.File("box.txt"), UnitSquareFile);
  EXPECT_EQ(std::system(("test -z \"$(ls -A '" + run.Folder + "' | grep boxshape-save)\"").c_str()), 0);
}

const std::string QuarterTurnLine = "   0.00000  -0.50000   0.50000   0.00000   0.50000   0.00000   1.00000";

TEST(Load, RebuildsTheBoxesFromTheirMaps) {
  // The status line shows the last box of the file, current, and its corner 1.
  const std::pair<std::string, std::string> cases[] = {
      {UnitSquareFile, StatusRow(" 1", "0.250", " 90", " 0.000", " 1.000")},
      {" 1 \r\n 0 \r\n" + QuarterTurnLine + "\r\n", StatusRow(" 1", "0.250", " 90", " 0.000", " 0.000")},
      {"1,0,0,-.5,.5,0,.5,0,1", StatusRow(" 1", "0.250", " 90", " 0.000", " 0.000")},
      {" 2 \n 0 \n" + QuarterTurnLine + "\n   1 0 0 1 0.25 0.125 1\n",
       StatusRow(" 2", "0.250", " 90", " 0.250", " 1.125")},
      {" 1 \r\n 0 \r\n %1234.50000   0.00000   0.00000   1.00000   0.00000   0.00000   1.00000\r\n",
       StatusRow(" 1", "0.250", " 90", " 0.000", " 1.000")},
  };
  for (const auto& [file, row2] : cases) EXPECT_EQ(RunReplay("gin.ifs<Enter>", {{"in.ifs", file}}).Row2, row2) << file;
  // Loading clears the selection: Up then moves the whole box, corner 4 included.
  ReplayResult moved = RunReplay("<Home><PgUp>gin.ifs<Enter><Up>", {{"in.ifs", UnitSquareFile}});
  EXPECT_TRUE(moved.Lit(0, 199 - 46));
  // A "%" field reads back as the number written: the right side of the box lies at x = 1234.5.
  ReplayResult wide = RunReplay("gin.ifs<Enter>pout.ifs<Enter>",
                                {{"in.ifs", " 1 \r\n 0 \r\n %1234.50000   0.00000   0.00000   1.00000   0.00000"
                                            "   0.00000   1.00000\r\n"}});
  EXPECT_EQ(wide.File("out.ifs"), wide.File("in.ifs"));
}

TEST(Load, AsksFirstWhenTheDrawingChanged) {
  ReplayResult no = RunReplay("<Ins>gn<Enter>", {{"in.ifs", UnitSquareFile}});
  EXPECT_EQ(no.Row2, StatusRow(" 2", "0.250", " 90", " 0.000", " 1.000"));
  ReplayResult yes = RunReplay("<Ins>gy<Enter>in.ifs<Enter>q", {{"in.ifs", UnitSquareFile}});
  EXPECT_EQ(yes.ExitStatus, 0);
}

TEST(Load, AFailureIsAMessageAndLeavesTheDrawingAsItWas) {
  const FailureCase cases[] = {
      {"<Enter>", "Bad file name or number"},
      {"missing.ifs<Enter>", "File not found"},
      {"nowhere/in.ifs<Enter>", "Path not found"},
      {"sub<Enter>", "Path/File access error"},
      {"short.ifs<Enter>", "Input past end of file"},
      {"zero.ifs<Enter>", "Can't load: the file must hold 1 to 20 boxes."},
      {"many.ifs<Enter>", "Can't load: the file must hold 1 to 20 boxes."},
      {"huge.ifs<Enter>", "Can't load: a number in the file is out of range."},
  };
  const std::map<std::string, std::string> files = {
      {"sub/keep", "x"},
      {"short.ifs", " 1 \r\n 0 \r\n 1 0 0 1 0 0\r\n"},
      {"zero.ifs", " 0 \r\n 0 \r\n"},
      {"many.ifs", " 21 \r\n 0 \r\n"},
      {"huge.ifs", " 1 \r\n 0 \r\n 1e39 0 0 1 0 0 1\r\n"},
  };
  // Two boxes with corners 1 and 2 selected: after a failed load the drawing and the selection stay.
  const std::string drawing = "<Ins><Right><Home><PgUp>";
  const std::string before = drawing + "gy<Enter>";
  ReplayResult untouched = RunReplay(drawing + "b", files);
  for (const FailureCase& c : cases) {
    ReplayResult run = RunReplay(before + c.script, files);
    EXPECT_EQ(Trimmed(run.Row2), c.message) << c.script;
    ReplayResult after = RunReplay(before + c.script + "b", files);
    EXPECT_EQ(after.Pixels.size(), untouched.Pixels.size());
    EXPECT_TRUE(std::equal(after.Pixels.begin() + 16 * 80, after.Pixels.end(), untouched.Pixels.begin() + 16 * 80))
        << c.script;
    EXPECT_EQ(Trimmed(RunReplay(before + c.script + "q").Row1), "Are you sure?") << c.script;
  }
}

}  // namespace
