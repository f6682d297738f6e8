// Saving and loading the parameter file through the editor, failures included.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/replay_session.h"

namespace {

const std::string UnitSquareFile =
    " 1 \r\n 0 \r\n   1.00000   0.00000   0.00000   1.00000   0.00000   0.00000   1.00000\r\n";

struct stat LinkStatus(const ReplayResult& run, const std::string& name) {
  struct stat status{};
  lstat((run.Folder + "/" + name).c_str(), &status);
  return status;
}

bool NoTemporaryFileLeft(const ReplayResult& run) {
  return std::system(("test -z \"$(ls -A '" + run.Folder + "' | grep boxshape-save)\"").c_str()) == 0;
}

// A listening socket of the test's own, for the driver's folder to link to: the shell cannot make one.
struct SocketFile {
  std::string Folder;
  std::string Path;
  int Socket = -1;
  SocketFile() {
    char folderTemplate[] = "/tmp/boxshape-socket-XXXXXX";
    Folder = mkdtemp(folderTemplate);
    Path = Folder + "/socket";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    Path.copy(address.sun_path, sizeof address.sun_path - 1);
    Socket = socket(AF_UNIX, SOCK_STREAM, 0);
    bind(Socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(Socket, 1);
  }
  ~SocketFile() {
    close(Socket);
    unlink(Path.c_str());
    rmdir(Folder.c_str());
  }
};

// Put before the driver: root loses its power to write into a folder that denies writing, as any user has.
std::string WithoutOverride() {
  return geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search,-fowner " : "";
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

TEST(Save, ANewFileTakesThePermissionsTheUmaskLeaves) {
  const std::pair<const char*, mode_t> cases[] = {{"022", 0644}, {"077", 0600}, {"002", 0664}};
  for (const auto& [mask, mode] : cases) {
    // A new name, and the missing file a dangling link names.
    ReplayResult run = RunReplay("pnew<Enter>plink<Enter>", {}, std::string("umask ") + mask + "; ln -s made link;");
    EXPECT_EQ(LinkStatus(run, "new").st_mode & 07777, mode) << mask;
    EXPECT_EQ(LinkStatus(run, "made").st_mode & 07777, mode) << mask;
  }
}

TEST(Save, NeverReplacesNorOpensWhatIsNotAPlainFile) {
  SocketFile socket;
  const std::pair<const char*, mode_t> cases[] = {{"fifo", S_IFIFO}, {"socket", S_IFSOCK}, {"sub", S_IFDIR}};
  for (const auto& [name, type] : cases) {
    ReplayResult run = RunReplay(std::string("p") + name + "<Enter>", {{"sub/keep", "x"}},
                                 "mkfifo fifo; ln -s '" + socket.Path + "' socket;");
    EXPECT_EQ(Trimmed(run.Row2), "Path/File access error") << name;
    struct stat status{};
    stat((run.Folder + "/" + name).c_str(), &status);
    EXPECT_EQ(status.st_mode & S_IFMT, type) << name;
    EXPECT_TRUE(NoTemporaryFileLeft(run)) << name;
  }
}

TEST(Save, ThroughADanglingLinkCreatesTheFileItNames) {
  const struct {
    const char* links;
    const char* saved;  // where the file must appear
  } cases[] = {
      {"ln -s made link;", "made"},
      {"ln -s sub/made link;", "sub/made"},
      {"ln -s ../made sub/link; ln -s sub/link link;", "made"},
      {"ln -s \"$PWD/made\" link;", "made"},
  };
  for (const auto& c : cases) {
    ReplayResult run = RunReplay("plink<Enter>", {{"sub/keep", "x"}}, c.links);
    EXPECT_EQ(run.File(c.saved), UnitSquareFile) << c.links;
    EXPECT_TRUE(S_ISLNK(LinkStatus(run, "link").st_mode)) << c.links;
  }
  const FailureCase failures[] = {
      {"ln -s nowhere/made link;", "Path not found"},
      {"ln -s link link;", "Path/File access error"},
  };
  for (const FailureCase& c : failures) {
    ReplayResult run = RunReplay("plink<Enter>", {}, c.script);
    EXPECT_EQ(Trimmed(run.Row2), c.message) << c.script;
    EXPECT_TRUE(S_ISLNK(LinkStatus(run, "link").st_mode)) << c.script;
  }
}

TEST(Save, WritesInPlaceWhereReplacingWouldPartLinksOrCannotBeDone) {
  // Every hard link of the file sees the new contents.
  ReplayResult linked = RunReplay("pkept<Enter>", {{"kept", "old"}}, "ln kept other;");
  EXPECT_EQ(linked.File("other"), UnitSquareFile);
  EXPECT_EQ(LinkStatus(linked, "kept").st_ino, LinkStatus(linked, "other").st_ino);
  EXPECT_EQ(LinkStatus(linked, "kept").st_nlink, 2u);

  // A writable file in a folder that takes no new file; a read-only file there stays as it was.
  ReplayResult folder = RunReplay("pro/file<Enter>", {{"ro/file", "old"}}, "chmod 555 ro; " + WithoutOverride());
  ReplayResult locked =
      RunReplay("pro/file<Enter>", {{"ro/file", "old"}}, "chmod 444 ro/file; chmod 555 ro; " + WithoutOverride());
  for (const ReplayResult* run : {&folder, &locked}) chmod((run->Folder + "/ro").c_str(), 0755);
  EXPECT_EQ(folder.File("ro/file"), UnitSquareFile);
  EXPECT_EQ(folder.Row2, StatusRow(" 1", "0.250", " 90", " 0.000", " 1.000"));
  EXPECT_EQ(Trimmed(locked.Row2), "Path/File access error");
  EXPECT_EQ(locked.File("ro/file"), "old");
}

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

TEST(Save, AWriteBeyondTheFileSizeLimitIsDiskFullAndLeavesTheOldFileWhole) {
  // The driver starts with the signal at its default, as a shell gives it, whatever this process has set.
  struct sigaction atDefault{}, before{};
  atDefault.sa_handler = SIG_DFL;
  sigaction(SIGXFSZ, &atDefault, &before);
  // 1451 bytes do not fit under a limit of two 512-byte blocks; a new file, a replaced one, and one
  // written in place because it has a second link.
  const std::string twenty = Repeat("<Ins>", 19);
  ReplayResult fresh = RunReplay(twenty + "pnew.txt<Enter>", {}, "ulimit -f 2;");
  ReplayResult replaced = RunReplay(twenty + "pbox.txt<Enter>", {{"box.txt", UnitSquareFile}}, "ulimit -f 2;");
  ReplayResult inPlace =
      RunReplay(twenty + "pbox.txt<Enter>", {{"box.txt", UnitSquareFile}}, "ln box.txt other.txt; ulimit -f 2;");
  // In place over a file as long as the new one, so that reserving room takes none: the limit alone stops it.
  // The old drawing differs from the new one from its first box on.
  const std::string oldTwenty = RunReplay("<Right>" + twenty + "pold<Enter>").File("old");
  ReplayResult sameSize =
      RunReplay(twenty + "pbox.txt<Enter>", {{"box.txt", oldTwenty}}, "ln box.txt other.txt; ulimit -f 1;");
  sigaction(SIGXFSZ, &before, nullptr);
  for (const ReplayResult* run : {&fresh, &replaced, &inPlace, &sameSize}) {
    EXPECT_EQ(run->ExitStatus, 2);  // the script ran to its end
    EXPECT_EQ(Trimmed(run->Row2), "Disk full");
    EXPECT_TRUE(NoTemporaryFileLeft(*run));
  }
  EXPECT_EQ(LinkStatus(fresh, "new.txt").st_mode, 0u);
  EXPECT_EQ(replaced.File("box.txt"), UnitSquareFile);
  EXPECT_EQ(inPlace.File("other.txt"), UnitSquareFile);
  ASSERT_EQ(oldTwenty.size(), 1451u);
  EXPECT_EQ(sameSize.File("box.txt"), oldTwenty);
  EXPECT_EQ(sameSize.File("other.txt"), oldTwenty);
}

TEST(Save, InPlaceWhereRoomCannotBeReservedWritesNothing) {
  // ramfs reserves no room: the hard-linked file there would be written blind.
  const std::string ramfs =
      "unshare -m true 2>/dev/null || exit 99; "
      "unshare -m sh -c 'mount -t ramfs ram ram && cp old ram/box.txt && ln ram/box.txt ram/other.txt || exit 99; "
      "\"$0\" \"$@\"; status=$?; cp ram/box.txt ram/other.txt .; ls -A ram >listing; exit $status'";
  // "ram/mount" only makes the folder the ramfs is mounted on.
  ReplayResult run = RunReplay("<Ins>pram/box.txt<Enter>", {{"old", UnitSquareFile}, {"ram/mount", ""}}, ramfs);
  if (run.ExitStatus == 99) GTEST_SKIP() << "no ramfs can be mounted here";
  EXPECT_EQ(Trimmed(run.Row2), "Can't save: the disk cannot reserve room to write the file in place.");
  EXPECT_EQ(run.File("box.txt"), UnitSquareFile);
  EXPECT_EQ(run.File("other.txt"), UnitSquareFile);
  EXPECT_EQ(run.File("listing"), "box.txt\nother.txt\n");
}

TEST(Save, KeepsOwnerGroupModeAndExtendedAttributes) {
  // Only root can give a file away; another user's save keeps the rest.
  const bool root = geteuid() == 0;
  const std::string setUp = std::string(root ? "chown 1234:5678 kept; " : "") +
                            "chmod 640 kept; setfattr -n user.note -v kept kept; ln kept linked;";
  for (const char* name : {"kept", "linked"}) {  // replaced, and written in place
    ReplayResult run = RunReplay(std::string("p") + name + "<Enter>", {{"kept", "old"}},
                                 setUp + (name == std::string("kept") ? "rm linked;" : ""));
    EXPECT_EQ(run.File(name), UnitSquareFile) << name;
    struct stat status = LinkStatus(run, name);
    EXPECT_EQ(status.st_mode & 07777, 0640u) << name;
    if (root) {
      EXPECT_EQ(status.st_uid, 1234u) << name;
      EXPECT_EQ(status.st_gid, 5678u) << name;
    }
    if (!TakesUserAttributes(run.Folder)) continue;
    char note[16] = {};
    EXPECT_EQ(getxattr((run.Folder + "/" + name).c_str(), "user.note", note, sizeof note), 4) << name;
    EXPECT_STREQ(note, "kept") << name;
  }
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

TEST(Load, ReadsOnlyAsFarAsTheDrawingGoes) {
  // What follows the drawing is never looked at, however much there is.
  ReplayResult run = RunReplay("gin.ifs<Enter>", {{"in.ifs", UnitSquareFile + std::string(3 << 20, 'x')}});
  EXPECT_EQ(run.Row2, StatusRow(" 1", "0.250", " 90", " 0.000", " 1.000"));
  // The drawing must be whole within the first MiB: one that ends there loads, one a byte longer does not.
  const std::size_t MiB = 1 << 20;
  const std::string atLimit = " 1 \r\n 0 \r\n" + std::string(MiB - 10 - 15, ' ') + "1 0 0 1.5 0 0 1";
  const std::string beyond = " 1 \r\n 0 \r\n" + std::string(MiB - 10 - 15, ' ') + "1 0 0 1.5 0 0 10";
  ASSERT_EQ(atLimit.size(), MiB);
  EXPECT_EQ(RunReplay("gin.ifs<Enter>", {{"in.ifs", atLimit}}).Row2, StatusRow(" 1", "0.250", " 90", " 0.000", " 1.500"));
  EXPECT_EQ(Trimmed(RunReplay("gin.ifs<Enter>", {{"in.ifs", beyond}}).Row2), "Can't load: the file is too large.");
  // A corner whose exact sum rounds to the largest float is still a number: corner 3 at the range's edge.
  ReplayResult edge = RunReplay("gin.ifs<Enter>", {{"in.ifs", "1 0 3.4028235e38 -1e31 0 1 1e31 0 1"}});
  EXPECT_EQ(edge.Row2, StatusRow(" 1", "0.250", " 90", " 0.000", " 1.000"));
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
      {"corner.ifs<Enter>", "Can't load: a number in the file is out of range."},
      {"fifo<Enter>", "Path/File access error"},
      {"socket<Enter>", "Path/File access error"},
      {"device<Enter>", "Path/File access error"},
      {"loop<Enter>", "Path/File access error"},
      {"large.ifs<Enter>", "Can't load: the file is too large."},
  };
  const std::map<std::string, std::string> files = {
      {"sub/keep", "x"},
      {"short.ifs", " 1 \r\n 0 \r\n 1 0 0 1 0 0\r\n"},
      {"zero.ifs", " 0 \r\n 0 \r\n"},
      {"many.ifs", " 21 \r\n 0 \r\n"},
      {"huge.ifs", " 1 \r\n 0 \r\n 1e39 0 0 1 0 0 1\r\n"},
      {"corner.ifs", " 1 \r\n 0 \r\n 3e38 0 0 1 3e38 0 1\r\n"},  // every number a float, corner 3 beyond them
      // The drawing only begins after the first MiB.
      {"large.ifs", " 1 \r\n 0 \r\n" + std::string(1 << 20, ' ') + UnitSquareFile.substr(10)},
  };
  SocketFile socket;
  const std::string specials = "mkfifo fifo; ln -s '" + socket.Path + "' socket; ln -s /dev/null device; ln -s loop loop;";
  // Two boxes with corners 1 and 2 selected: after a failed load the drawing and the selection stay.
  const std::string drawing = "<Ins><Right><Home><PgUp>";
  const std::string before = drawing + "gy<Enter>";
  ReplayResult untouched = RunReplay(drawing + "b", files);
  for (const FailureCase& c : cases) {
    ReplayResult run = RunReplay(before + c.script, files, specials);
    EXPECT_EQ(Trimmed(run.Row2), c.message) << c.script;
    ReplayResult after = RunReplay(before + c.script + "b", files, specials);
    EXPECT_EQ(after.Pixels.size(), untouched.Pixels.size());
    EXPECT_TRUE(DrawingArea(after) == DrawingArea(untouched)) << c.script;
    EXPECT_EQ(Trimmed(RunReplay(before + c.script + "q", files, specials).Row1), "Are you sure?") << c.script;
  }
}

// ---- A drawing named on the command line ----

TEST(StartFile, IsLoadedAsGLoadsItAndCountsAsSaved) {
  const std::map<std::string, std::string> files = {{"in.ifs", " 1 \r\n 0 \r\n" + QuarterTurnLine + "\r\n"}};
  ReplayResult run = RunReplay("", files, "", "in.ifs");
  EXPECT_EQ(run.Row1, Row("Enter command: "));
  EXPECT_EQ(run.Row2, StatusRow(" 1", "0.250", " 90", " 0.000", " 0.000"));
  EXPECT_EQ(DrawingArea(run), DrawingArea(RunReplay("gin.ifs<Enter>", files)));
  // Nothing to take back to the unit square, and nothing to ask before quitting.
  EXPECT_EQ(Trimmed(RunReplay("<C-z>", files, "", "in.ifs").Row2), "Nothing to undo.");
  EXPECT_EQ(RunReplay("q", files, "", "in.ifs").ExitStatus, 0);
}

TEST(StartFile, AFailureIsTheMessageOverTheUnitSquare) {
  const std::pair<std::string, std::string> cases[] = {
      {"missing.ifs", "File not found"},
      {"nowhere/in.ifs", "Path not found"},
      {"short.ifs", "Input past end of file"},
  };
  ReplayResult start = RunReplay("");
  for (const auto& [name, message] : cases) {
    ReplayResult run = RunReplay("", {{"short.ifs", " 1 \r\n 0 \r\n 1 0 0 1 0 0\r\n"}}, "", name);
    EXPECT_EQ(run.ExitStatus, 2) << name;
    EXPECT_EQ(Trimmed(run.Row2), message) << name;
    EXPECT_EQ(DrawingArea(run), DrawingArea(start)) << name;
    // The first command key gives the status line back.
    EXPECT_EQ(RunReplay("u", {}, "", name).Row2, start.Row2) << name;
  }
}

}  // namespace
