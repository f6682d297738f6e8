// Fuzz target for the parameter-file reader: any bytes must give a message or a drawing within the tables,
// and any start of them the same, or a request for more.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "maps/param_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ParamFileContents contents;
  std::memset(&contents, 0x5a, sizeof contents);
  const ParamFileContents before = contents;
  const std::string message = ReadParamText(text, contents);

  // The first byte picks where a read of the file might have stopped so far.
  ParamFileContents start = before;
  const std::size_t split = size == 0 ? 0 : size * data[0] / 255;
  const std::string startMessage = ReadParamText(text.substr(0, split), start, false);
  if (startMessage != PastEndOfFileMessage) {
    if (startMessage != message || std::memcmp(&start, &contents, sizeof start) != 0) std::abort();
  } else if (std::memcmp(&start, &before, sizeof start) != 0) {
    std::abort();
  }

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
    for (int corner = 1; corner <= 4; ++corner) {
      if (!std::isfinite(contents.CornerX[box][corner]) || !std::isfinite(contents.CornerY[box][corner])) std::abort();
    }
  }
  return 0;
}
