// Runs the scripted driver on a key script in a fresh folder and reads back what the user would see.
#include "tests/replay_session.h"

#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A missing or unreadable file leaves the stream with nothing to copy, so the result is an empty
// string, which the size checks in RunReplay then reject.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Parent folders are created first, so a name such as "sub/x.box" in the files map of RunReplay
// can be written.
void WriteAll(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// One folder for every run of this test process, removed when the process ends.
struct RunFolders {
  std::string Parent;
  int Count = 0;
  // mkdtemp replaces the six X characters and creates the folder, so two test processes get
  // different parents.
  RunFolders() {
    char parentTemplate[] = "/tmp/boxshape-test-XXXXXX";
    Parent = mkdtemp(parentTemplate);
  }
  // The only instance is a function-local static, so this runs at process exit and removes every
  // numbered run folder with the parent.
  ~RunFolders() { std::filesystem::remove_all(Parent); }
  std::string Next() {
    // Folders are numbered 1, 2, 3 in call order, so each run starts in an empty folder.
    std::string folder = Parent + "/" + std::to_string(++Count);
    std::filesystem::create_directory(folder);
    return folder;
  }
};

}  // namespace

bool ReplayResult::Lit(int column, int row) const {
  // Each pixel row takes 80 bytes (640 / 8): column 10, row 2 is byte 161, bit 5 counted from the
  // low end; at() throws when Pixels is empty or the point is off screen.
  return (Pixels.at(row * 80 + column / 8) >> (7 - column % 8)) & 1;
}

int ReplayResult::LitCount() const {
  int count = 0;
  // Adds the set bits of every byte, so an empty Pixels gives zero.
  for (std::uint8_t byte : Pixels) count += __builtin_popcount(byte);
  return count;
}

std::string ReplayResult::File(const std::string& name) const { return ReadAll(Folder + "/" + name); }

ReplayResult RunReplay(const std::string& script, const std::map<std::string, std::string>& files,
                       const std::string& prefix, const std::string& options) {
  // Created on the first call and shared by every later run of this process.
  static RunFolders folders;
  ReplayResult result;
  result.Folder = folders.Next();
  // The script is written after these files, so an entry named "script" in files is overwritten.
  for (const auto& [name, bytes] : files) WriteAll(result.Folder + "/" + name, bytes);
  WriteAll(result.Folder + "/script", script);
  // The driver runs inside the run folder with the script as standard input; prefix shares the
  // shell, so a ulimit in it applies to the driver.
  std::string command = "cd '" + result.Folder + "' && " + prefix + " '" BOXSHAPE_REPLAY
                        "' --screen screen.pbm --text text.txt --log log.txt " + options + " < script";
  int status = std::system(command.c_str());
  // A driver ended by a signal gives -1.
  result.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::string text = ReadAll(result.Folder + "/text.txt");
  // 162 bytes are two 80-character rows each followed by one separator byte; any other size leaves
  // Row1 and Row2 empty.
  if (text.size() == 162) {
    result.Row1 = text.substr(0, 80);
    result.Row2 = text.substr(81, 80);
  }
  std::string pbm = ReadAll(result.Folder + "/screen.pbm");
  // A binary PBM of 640 x 200 pixels has 16000 bytes of data after this header; any other file
  // leaves Pixels empty.
  const std::string header = "P4\n640 200\n";
  if (pbm.size() == header.size() + 16000 && pbm.compare(0, header.size(), header) == 0)
    result.Pixels.assign(pbm.begin() + header.size(), pbm.end());
  result.Log = ReadAll(result.Folder + "/log.txt");
  return result;
}

std::string StatusRow(const std::string& box, const std::string& pos, const std::string& rot,
                      const std::string& homeX, const std::string& homeY) {
  std::string row = "Box " + box + "   \x7fPos. " + pos + "   \x7fRot. " + rot + "   Home (" + homeX + ", " +
                    homeY + ")";
  return Row(row);
}

// text must be at most 80 characters, or the padding count wraps and the string constructor
// throws.
std::string Row(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// An all-blank row gives npos, and npos + 1 wraps to 0, so the result is empty.
std::string Trimmed(const std::string& row) { return row.substr(0, row.find_last_not_of(' ') + 1); }

std::string Repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

std::vector<std::uint8_t> DrawingArea(const ReplayResult& run) {
  // The first 16 pixel rows (1280 bytes) are skipped, leaving 184 rows, or 14720 bytes, for a full
  // screen.
  if (run.Pixels.size() < 16 * 80) return {};
  return std::vector<std::uint8_t>(run.Pixels.begin() + 16 * 80, run.Pixels.end());
}

bool TakesUserAttributes(const std::string& folder) {
  const std::string probe = folder + "/.attribute-probe";
  WriteAll(probe, "");
  // The probe file is removed whether or not the attribute was taken.
  bool takes = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
  unlink(probe.c_str());
  return takes;
}

std::vector<double> SavedMaps(const std::string& file) {
  std::istringstream in(file);
  // The first two numbers, the box count and the line after it, are read and dropped.
  double count, zero, value;
  in >> count >> zero;
  std::vector<double> values;
  while (in >> value) values.push_back(value);
  return values;
}
