// boxshape-animate as a user runs it: PNG frames that a range makes again byte for byte and that
// boxshape-render draws again, still clips, each video kind as a player reads it, and the errors.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "animate/morph.h"
#include "render/map_system.h"
#include "tests/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// The three keyframe files come from the examples folder the build names; the tests pass them to
// the program in this order.
const std::string Examples = BOXSHAPE_EXAMPLES;
const std::string Sierpinski = Examples + "/sierpinski.box", Fern = Examples + "/fern.box", Tree = Examples + "/tree.box";
// TinyPicture keeps each picture small and quick. Tiny adds 0.4 seconds at 10 fps, which is 4
// frames a segment: three keyframes make 2×4+1 = 9 frames, and two make frames 0 to 4.
const std::string TinyPicture = " --size 32x32 --density 20 --threads 2 ";
const std::string Tiny = TinyPicture + "--fps 10 --seconds 0.4 ";

// Status is the exit code, or -1 when the program did not exit normally, for example when a signal
// killed it.
struct Outcome {
  int Status;
  std::string Out, Err;
};

Outcome RunProgram(const Folder& folder, const std::string& program, const std::string& arguments) {
  const std::string command = "cd '" + folder.Path + "' && '" + program + "' " + arguments + " >.out 2>.err";
  const int status = std::system(command.c_str());
  Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, folder.Get(".out"), folder.Get(".err")};
  // Without this removal, the file counts and the nothing-written check would also find .out and
  // .err.
  fs::remove(folder.Path + "/.out");
  fs::remove(folder.Path + "/.err");
  return outcome;
}

Outcome Animate(const Folder& folder, const std::string& arguments) { return RunProgram(folder, BOXSHAPE_ANIMATE, arguments); }

// Gives bare file names, not paths, sorted by the set. It looks only at the folder's top level.
std::set<std::string> Files(const std::string& path) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(path)) names.insert(entry.path().filename().string());
  return names;
}

TEST(Animate, FrameRangeIsTheWholeRunsFramesByteForByte) {
  Folder folder;
  // The comma runs both calls, making one folder for the whole run and one for the range.
  fs::create_directory(folder.At("all")), fs::create_directory(folder.At("part"));
  const std::string keys = "'" + Sierpinski + "' '" + Fern + "' '" + Tree + "'" + Tiny;
  ASSERT_EQ(Animate(folder, keys + "-o all/f%03d.png").Status, 0);
  EXPECT_EQ(Files(folder.At("all")).size(), 9u);  // two segments of 4 frames, and the last keyframe
  // A range writes only its own frames, but each keeps the number it has in the whole run, so
  // f003.png to f005.png can be compared by name.
  const Outcome part = Animate(folder, keys + "--frames 3-5 -o part/f%03d.png");
  ASSERT_EQ(part.Status, 0) << part.Err;
  EXPECT_EQ(Files(folder.At("part")), (std::set<std::string>{"f003.png", "f004.png", "f005.png"}));
  // Compares each frame of the range with the whole run's frame of the same name.
  for (const std::string& name : Files(folder.At("part"))) EXPECT_EQ(ReadAll(folder.At("part/" + name)), ReadAll(folder.At("all/" + name))) << name;
  // The frames differ: the clip moves.
  EXPECT_NE(ReadAll(folder.At("all/f003.png")), ReadAll(folder.At("all/f004.png")));
  // Each frame carries what boxshape-render needs to draw it again, the same.
  const Outcome again = RunProgram(folder, BOXSHAPE_RENDER, "--from-png all/f004.png -o again.png");
  ASSERT_EQ(again.Status, 0) << again.Err;
  EXPECT_EQ(ReadAll(folder.At("again.png")), ReadAll(folder.At("all/f004.png")));
}

TEST(Animate, StillClipFramesAreIdentical) {
  Folder folder;
  // Two equal keyframes with --loop give two segments of 4 frames and no closing keyframe, so 8
  // frames.
  ASSERT_EQ(Animate(folder, "'" + Fern + "' '" + Fern + "' --loop --mode maps" + Tiny + "-o s%02d.png").Status, 0);
  const std::set<std::string> names = Files(folder.Path);
  ASSERT_EQ(names.size(), 8u);
  for (const std::string& name : names) EXPECT_EQ(ReadAll(folder.At(name)), ReadAll(folder.At("s00.png"))) << name;
}

// What ffprobe reads of the first video stream: width, height, frame rate and decoded frames.
std::string Probe(const Folder& folder, const std::string& name) {
  const std::string command = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                              "stream=codec_name,width,height,avg_frame_rate,nb_read_frames -of csv=p=0 '" + folder.At(name) + "' > '" +
                              folder.At("probe") + "'";
  // A failed probe returns a string no case expects, so the comparison fails and shows it.
  if (std::system(command.c_str()) != 0) return "unreadable";
  std::string text = folder.Get("probe");
  while (!text.empty() && (text.back() == '\n' || text.back() == ',')) text.pop_back();
  return text;
}

TEST(Animate, EachVideoKindDecodesWithItsFramesSizeAndRate) {
  // Skipped rather than failed on machines without ffprobe.
  if (std::system("command -v ffprobe >/dev/null") != 0) GTEST_SKIP() << "ffprobe (Debian's ffmpeg) is not installed";
  // Probed is codec, width, height, rate and frame count. Without --loop, two keyframes give 4+1 =
  // 5 frames. With --loop they give 2×4 = 8. The GIF at 25 fps for 0.2 seconds makes 5 a segment,
  // so 10. A range of 1-3 gives 3.
  const struct {
    const char* Output;
    const char* Options;
    const char* Probed;
  } cases[] = {
      {"clip.mp4", "--fps 10 --seconds 0.4", "h264,32,32,10/1,5"},
      {"clip.webm", "--fps 10 --seconds 0.4 --loop", "vp9,32,32,10/1,8"},
      {"clip.gif", "--fps 25 --seconds 0.2 --loop", "gif,32,32,25/1,10"},
      {"part.mp4", "--fps 10 --seconds 0.4 --frames 1-3", "h264,32,32,10/1,3"},
  };
  for (const auto& c : cases) {
    Folder folder;
    const Outcome made = Animate(folder, "'" + Sierpinski + "' '" + Fern + "'" + TinyPicture + c.Options + " -o " + c.Output);
    ASSERT_EQ(made.Status, 0) << c.Output << ": " << made.Err;
    EXPECT_EQ(Probe(folder, c.Output), c.Probed) << c.Output;
  }
}

// The 8 looped frames become a video of 8 frames at the rate given with --assemble.
TEST(Animate, AssembleMakesAVideoOfAFoldersFrames) {
  Folder folder;
  fs::create_directory(folder.At("frames"));
  ASSERT_EQ(Animate(folder, "'" + Sierpinski + "' '" + Fern + "' --loop" + Tiny + "-o frames/f%04d.png").Status, 0);
  const Outcome made = Animate(folder, "--assemble frames --fps 10 -o clip.mp4");
  ASSERT_EQ(made.Status, 0) << made.Err;
  EXPECT_EQ(Probe(folder, "clip.mp4"), "h264,32,32,10/1,8");
}

TEST(Animate, CountAndAFramesMaps) {
  Folder folder;
  // Three looped keyframes over 2 seconds at 30 fps give 3×60 = 180 frames. Unlooped, one segment
  // adds its closing keyframe: 60+1 = 61, whose last frame is 60.
  const Outcome count = Animate(folder, "'" + Sierpinski + "' '" + Fern + "' '" + Tree + "' --seconds 2 --fps 30 --loop --count");
  EXPECT_EQ(count.Out, "180\n");
  EXPECT_EQ(Animate(folder, "'" + Sierpinski + "' '" + Fern + "' --count").Out, "61\n");
  // Frame 0 is the first keyframe's maps; the last, the last keyframe's.
  ASSERT_EQ(Animate(folder, "'" + Sierpinski + "' '" + Fern + "' --frame 60 --convert -o last.ifs").Status, 0);
  // Compares at float precision, so only differences a float can show fail the test.
  const MapSystem last = ReadMapSystem(folder.Get("last.ifs"), "last.ifs", "");
  const MapSystem fern = ReadMapSystem(ReadAll(Fern), "fern", "");
  ASSERT_EQ(last.Maps.size(), fern.Maps.size());
  for (std::size_t i = 0; i < fern.Maps.size(); ++i) {
    EXPECT_EQ(static_cast<float>(last.Maps[i].A), static_cast<float>(fern.Maps[i].A));
    EXPECT_EQ(static_cast<float>(last.Maps[i].F), static_cast<float>(fern.Maps[i].F));
  }
}

TEST(Animate, ErrorsAreOneLineAndWriteNothing) {
  const struct {
    std::string Arguments, Message;
  } cases[] = {
      {"missing.box '" + Fern + "' -o c.mp4", "missing.box: No such file or directory"},
      {"space.ifs:galaxy '" + Fern + "' -o c.mp4", "galaxy"},
      {"'" + Sierpinski + "' '" + Fern + "' -o c.avi", "c.avi: unknown kind of output"},
      {"'" + Sierpinski + "' '" + Fern + "' -o f.png", "f.png: unknown kind of output"},
      {"'" + Sierpinski + "' '" + Fern + "' --frames 3-99 -o f%02d.png", "--frames 3-99: the clip has frames 0 to 4"},
      {"'" + Sierpinski + "' '" + Fern + "' --frame 9 --convert -o f.ifs", "--frame 9: the clip has frames 0 to 4"},
      {"'" + Sierpinski + "' '" + Fern + "' --size 31x32 -o c.mp4", "even width and height"},
      {"'" + Sierpinski + "' '" + Fern + "' --transparent -o c.webm", "--transparent"},
      {"'" + Sierpinski + "' '" + Fern + "' -o nofolder/f%02d.png", "nofolder/f00.png: cannot be written"},
  };
  for (const auto& c : cases) {
    Folder folder;
    // Each folder gets a file holding a 3D system named galaxy and a flat one, so the named-system
    // case finds galaxy.
    std::ofstream(folder.At("space.ifs")) << "galaxy (3D) {\n .5 0 0 0 .5 0 0 0 .5 0 0 0 .5\n}\nflat {\n .5 0 0 .5 0 0 1\n}\n";
    // Cases that give --size get the other options without TinyPicture's own --size.
    const bool sized = c.Arguments.find("--size") != std::string::npos;
    const Outcome outcome = Animate(folder, c.Arguments + (sized ? " --density 20 --fps 10 --seconds 0.4" : Tiny));
    EXPECT_NE(outcome.Status, 0) << c.Arguments;
    EXPECT_NE(outcome.Err.find(c.Message), std::string::npos) << c.Arguments << ": " << outcome.Err;
    // Exactly one newline means the error is a single line.
    EXPECT_EQ(std::count(outcome.Err.begin(), outcome.Err.end(), '\n'), 1) << outcome.Err;
    // Only the prepared file may remain, since .out and .err are removed.
    EXPECT_EQ(Files(folder.Path), std::set<std::string>{"space.ifs"}) << c.Arguments;
  }
}

}  // namespace
