// Fuzz target for the IFS interchange reader: any bytes give a message or a set that writes and reads back
// as the same maps.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "render/interchange.h"

namespace {

bool Readable(const std::string& text, MapSystem& system) {
  try {
    system = ReadInterchange(text, "fuzz", "");
    return true;
  } catch (const InputError& error) {
    if (error.Message.rfind("fuzz", 0) != 0) std::abort();
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MapSystem system;
  if (!Readable(std::string(reinterpret_cast<const char*>(data), size), system)) return 0;
  if (system.Maps.empty() || system.Name.empty()) std::abort();
  double total = 0;
  for (const AffineMap& m : system.Maps) {
    for (double v : {m.A, m.B, m.C, m.D, m.E, m.F, m.P}) {
      if (!std::isfinite(v)) std::abort();
    }
    if (m.P < 0) std::abort();
    total += m.P;
  }
  if (!(total > 0)) std::abort();
  MapSystem again;
  if (!Readable(InterchangeText(system), again) || again.Name != system.Name || again.Maps.size() != system.Maps.size()) std::abort();
  for (std::size_t i = 0; i < system.Maps.size(); ++i) {
    const AffineMap& a = system.Maps[i];
    const AffineMap& b = again.Maps[i];
    if (a.A != b.A || a.B != b.B || a.C != b.C || a.D != b.D || a.E != b.E || a.F != b.F || a.P != b.P) std::abort();
  }
  return 0;
}
