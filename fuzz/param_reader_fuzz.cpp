// Fuzz target for the parameter-file reader: any bytes must give a message or a drawing within the tables.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "files/param_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ParamFileContents contents;
  std::memset(&contents, 0x5a, sizeof contents);
  const ParamFileContents before = contents;
  const std::string message = ReadParamText(std::string_view(reinterpret_cast<const char*>(data), size), contents);
  if (!message.empty()) {
    // A refused text must leave the caller's contents as they were.
    if (std::memcmp(&contents, &before, sizeof contents) != 0) std::abort();
    return 0;
  }
  if (contents.BoxCount < 1 || contents.BoxCount > MaxBoxes) std::abort();
  for (int box = 1; box <= contents.BoxCount; ++box) {
    for (int k = 1; k <= 7; ++k) {
      if (!std::isfinite(contents.Params[box][k])) std::abort();
    }
  }
  return 0;
}
