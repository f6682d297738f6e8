// A scratch folder for one test, and a whole file's bytes: for the tests that run the programs.
#pragma once
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// A program built with AddressSanitizer reserves terabytes of address space at start, so it cannot run
// under "ulimit -v": such limits are tried only on the plain build.
inline bool AddressSpaceLimitsWork(const std::string& limits) {
#if defined(__SANITIZE_ADDRESS__)
  return limits.find("ulimit -v") == std::string::npos;
#else
  (void)limits;
  return true;
#endif
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A fresh folder under /tmp, removed at the end of the test.
struct Folder {
  std::string Path;
  Folder() {
    char name[] = "/tmp/boxshape-test-XXXXXX";
    Path = mkdtemp(name);
  }
  ~Folder() { std::filesystem::remove_all(Path); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  std::string At(const std::string& name) const { return Path + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) const { std::ofstream(At(name), std::ios::binary) << bytes; }
  std::string Get(const std::string& name) const { return ReadAll(At(name)); }
  bool Has(const std::string& name) const { return std::filesystem::exists(At(name)); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Path)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};
