// Runs the scripted driver on a key script in a fresh folder and reads back what the user would see.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct ReplayResult {
  int ExitStatus = -1;
  std::string Row1, Row2;             // text rows 1 and 2, 80 characters each
  std::vector<std::uint8_t> Pixels;   // 640 x 200, one bit a pixel, leftmost in the top bit
  std::string Log;                    // command lines the editor ran
  std::string Folder;                 // the working folder, with the files the session left

  bool Lit(int column, int row) const;
  int LitCount() const;
  std::string File(const std::string& name) const;  // bytes of a file in the folder, "" when missing
};

// files: name and bytes of files put in the folder before the run. prefix runs before the driver in
// the same shell, for example "ulimit -f 1;". options go to the driver, for example "--console".
ReplayResult RunReplay(const std::string& script, const std::map<std::string, std::string>& files = {},
                       const std::string& prefix = "", const std::string& options = "");

// The status line text expected for the given values, as the editor shows it (80 characters).
std::string StatusRow(const std::string& box, const std::string& pos, const std::string& rot,
                      const std::string& homeX, const std::string& homeY);

// Helpers the test files share.
std::string Row(const std::string& text);                          // text padded to a full 80-character row
std::string Trimmed(const std::string& row);                       // a row without its trailing blanks
std::string Repeat(const std::string& text, int times);            // text written times times over
std::vector<std::uint8_t> DrawingArea(const ReplayResult& run);    // the pixels below the two text rows
std::vector<double> SavedMaps(const std::string& file);            // a parameter file's numbers after its header, seven a box
// Whether files in the folder take a user.* extended attribute (tmpfs before Linux 6.6 does not).
bool TakesUserAttributes(const std::string& folder);
