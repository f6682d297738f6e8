// The display pass's tone mapping: visit counts to shaded pixels, with no picture format of its own.
#include "render/tone.h"

#include <algorithm>
#include <cmath>

#include "render/chaos.h"

namespace {

// A pixel at this many times the points played per pixel takes the full ink at brightness 1; fainter
// ones fall off with the logarithm, a single visit among a hundred points a pixel still showing.
constexpr double ExposureScale = 10;
constexpr double FullDensity = 100;
// Below this exposure the gamma curve is a straight line through black.
constexpr double LinearBelow = 0.002;

bool ByMap(PictureMode mode) { return mode == PictureMode::Maps || mode == PictureMode::Construction; }
std::uint32_t Visits(std::uint32_t count, PictureMode mode) { return ByMap(mode) ? count & VisitBits : count; }

// The ink colour of a count in maps and construction modes: its map's palette colour; a construction's
// first stage (no map) takes the plain ink.
Rgb MapInk(std::uint32_t count, const PictureStyle& style, const Rgb& plain) {
  std::uint32_t map = count >> MapShift;
  if (style.Mode == PictureMode::Maps) return style.Palette[map % style.Palette.size()];
  return map == 0 ? plain : style.Palette[(map - 1) % style.Palette.size()];
}

// What the k x k counts of one output pixel add up to.
struct Block {
  double Visits = 0, Coordinates = 0, Covered = 0;  // sums of visits, blend coordinates, counts visited
  Rgb Mixed{0, 0, 0};                               // map colours, weighted by visits (maps) or cover (construction)
};

Block Gather(const std::vector<std::uint32_t>& counts, const std::vector<std::uint32_t>& sums, std::size_t corner,
             std::size_t stride, const PictureStyle& style, const Rgb& plain) {
  Block block;
  for (int dy = 0; dy < style.Supersample; ++dy) {
    for (int dx = 0; dx < style.Supersample; ++dx) {
      const std::size_t at = corner + dy * stride + dx;
      const double v = Visits(counts[at], style.Mode);
      block.Visits += v;
      block.Covered += v > 0;
      if (style.Mode == PictureMode::Blend) block.Coordinates += sums[at];
      if (ByMap(style.Mode) && v > 0) {
        Rgb c = MapInk(counts[at], style, plain);
        double weight = style.Mode == PictureMode::Maps ? v : 1;
        block.Mixed.R += weight * c.R, block.Mixed.G += weight * c.G, block.Mixed.B += weight * c.B;
      }
    }
  }
  return block;
}

// A shaded pixel of one of the modes that shade: its ink and exposure from the block, over the ground.
void ShadeInto(const Block& block, const PictureStyle& style, const Rgb& plain, int channels, std::uint8_t* p) {
  const double area = static_cast<double>(style.Supersample) * style.Supersample;
  Rgb ink = plain;
  double exposure = 0;
  if (style.Mode == PictureMode::Construction) {
    exposure = block.Covered / area;
    if (block.Covered > 0) ink = {block.Mixed.R / block.Covered, block.Mixed.G / block.Covered, block.Mixed.B / block.Covered};
  } else {
    exposure = Exposure(block.Visits / area, style.PointsPerCount, style.Brightness);
    if (style.Mode == PictureMode::Maps && block.Visits > 0) {
      ink = {block.Mixed.R / block.Visits, block.Mixed.G / block.Visits, block.Mixed.B / block.Visits};
    }
    if (style.Mode == PictureMode::Blend && block.Visits > 0) ink = GradientAt(style.Palette, block.Coordinates / block.Visits / 255);
  }
  Shade shade = ShadePixel(exposure, ink, style.Gamma, style.Vibrancy);
  Rgb pixel = shade.Ink;
  if (!style.Transparent) {
    const Rgb& g = style.Ground;
    const double c = shade.Cover;
    pixel = {c * pixel.R + (1 - c) * g.R, c * pixel.G + (1 - c) * g.G, c * pixel.B + (1 - c) * g.B};
  }
  auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(255 * std::clamp(v, 0.0, 1.0))); };
  const bool grey = channels <= 2;
  if (grey) {
    p[0] = byte(pixel.R);
  } else {
    p[0] = byte(pixel.R), p[1] = byte(pixel.G), p[2] = byte(pixel.B);
  }
  if (style.Transparent) p[grey ? 1 : 3] = byte(shade.Cover);
  else if (channels == 4) p[3] = 255;
}

}  // namespace

double Exposure(double visits, double pointsPerCount, double brightness) {
  if (visits <= 0) return 0;
  return std::min(1.0, brightness * std::log1p(ExposureScale * visits / pointsPerCount) / std::log1p(ExposureScale * FullDensity));
}

double GammaCurve(double exposure, double gamma) {
  if (exposure <= 0) return 0;
  if (exposure < LinearBelow) return exposure * std::pow(LinearBelow, 1 / gamma) / LinearBelow;
  return std::pow(exposure, 1 / gamma);
}

Shade ShadePixel(double exposure, const Rgb& ink, double gamma, double vibrancy) {
  const double cover = GammaCurve(exposure, gamma);
  if (cover <= 0 || vibrancy == 1) return {ink, cover};
  // The gamma of the whole pixel keeps the ink's colour; taken per channel it pales toward white as
  // faint channels are lifted: vibrancy mixes the two.
  auto channel = [&](double c) { return vibrancy * c + (1 - vibrancy) * GammaCurve(exposure * c, gamma) / cover; };
  return {{channel(ink.R), channel(ink.G), channel(ink.B)}, cover};
}

void FillRow(const std::vector<std::uint32_t>& counts, const std::vector<std::uint32_t>& sums, int width, int row,
             const PictureStyle& style, int channels, std::vector<std::uint8_t>& out) {
  const int k = style.Supersample;
  const std::size_t stride = static_cast<std::size_t>(width) * k;
  const Rgb plain = style.Invert ? Rgb{0, 0, 0} : Rgb{1, 1, 1};
  if (style.Mode == PictureMode::Dots) std::fill(out.begin(), out.end(), 0);
  // Most pixels of a sparse picture are unvisited: the row starts as the ground, copied in doubling
  // blocks, and they are left as they are.
  if (channels > 0) {
    ShadeInto(Block{}, style, plain, channels, out.data());
    const std::size_t bytes = static_cast<std::size_t>(width) * channels;
    for (std::size_t filled = channels; filled < bytes; filled *= 2) {
      std::copy_n(out.begin(), std::min(filled, bytes - filled), out.begin() + filled);
    }
  }
  for (int column = 0; column < width; ++column) {
    if (k == 1 && channels > 0 && Visits(counts[static_cast<std::size_t>(row) * stride + column], style.Mode) == 0) continue;
    const Block block = Gather(counts, sums, static_cast<std::size_t>(row) * k * stride + static_cast<std::size_t>(column) * k, stride, style, plain);
    if (style.Mode == PictureMode::Dots) {
      if ((block.Covered > 0) != style.Invert) out[column / 8] |= static_cast<std::uint8_t>(0x80 >> (column % 8));
    } else {
      ShadeInto(block, style, plain, channels, &out[static_cast<std::size_t>(column) * channels]);
    }
  }
}


namespace {

void CountsToPixels(const std::vector<std::uint32_t>& counts, int width, int height, const PictureStyle& style, int channels,
                    std::vector<std::uint8_t>& pixels) {
  const std::size_t rowBytes = static_cast<std::size_t>(width) * channels;
  const std::vector<std::uint32_t> noSums;
  pixels.resize(rowBytes * height);
  std::vector<std::uint8_t> row(rowBytes);
  for (int y = 0; y < height; ++y) {
    FillRow(counts, noSums, width, y, style, channels, row);
    std::copy(row.begin(), row.end(), pixels.begin() + rowBytes * y);
  }
}

}  // namespace

void CountsToRgb(const std::vector<std::uint32_t>& counts, int width, int height, const PictureStyle& style,
                 std::vector<std::uint8_t>& rgb) {
  CountsToPixels(counts, width, height, style, 3, rgb);
}

void CountsToRgba(const std::vector<std::uint32_t>& counts, int width, int height, const PictureStyle& style,
                  std::vector<std::uint8_t>& rgba) {
  CountsToPixels(counts, width, height, style, 4, rgba);
}
