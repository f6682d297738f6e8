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

// Numbers are written as short as reads back the same value, or the same float where the value is one.
bool Same(double written, double read) {
  bool isFloat = static_cast<double>(static_cast<float>(written)) == written;
  return read == written || (isFloat && static_cast<float>(read) == static_cast<float>(written));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MapSystem system;
  if (!Readable(std::string(reinterpret_cast<const char*>(data), size), system)) return 0;
  if (system.Maps.empty() || system.Name.empty()) std::abort();
  // The renderer derives the missing probabilities from the editor's areas; any weights do here.
  if (system.ProbabilitiesDerived) {
    for (AffineMap& m : system.Maps) m.P = 1;
  }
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
    if (!Same(a.A, b.A) || !Same(a.B, b.B) || !Same(a.C, b.C) || !Same(a.D, b.D) || !Same(a.E, b.E) ||
        !Same(a.F, b.F) || !Same(a.P, b.P)) {
      std::abort();
    }
  }
  return 0;
}
