// The construction mode: quads built stage by stage, filled by pixel centres or outlined.
#include "render/construction.h"

#include <algorithm>
#include <cmath>

namespace {

// x' = A x + B y + E, y' = C x + D y + F: the composition of maps that carries the unit square onto
// the quad.
struct Quad {
  double A, B, C, D, E, F;
  std::uint32_t Outer;  // 0 for the unit square, else 1 + the outermost map (modulo 255, to fit the map field)
};

struct Point {
  double X, Y;
};

// The next stage: every quad g of this one composed with every map f as g(f(p)), so that g's outermost
// map stays outermost.
std::vector<Quad> NextStage(const std::vector<Quad>& stage, const std::vector<AffineMap>& maps) {
  std::vector<Quad> next;
  next.reserve(stage.size() * maps.size());
  for (const Quad& g : stage) {
    for (std::size_t i = 0; i < maps.size(); ++i) {
      const AffineMap& f = maps[i];
      next.push_back({g.A * f.A + g.B * f.C, g.A * f.B + g.B * f.D, g.C * f.A + g.D * f.C, g.C * f.B + g.D * f.D,
                      g.A * f.E + g.B * f.F + g.E, g.C * f.E + g.D * f.F + g.F, g.Outer == 0 ? static_cast<std::uint32_t>(i % 255 + 1) : g.Outer});
    }
  }
  return next;
}

void Corners(const Quad& q, Point corners[4]) {
  corners[0] = {q.E, q.F};
  corners[1] = {q.A + q.E, q.C + q.F};
  corners[2] = {q.A + q.B + q.E, q.C + q.D + q.F};
  corners[3] = {q.B + q.E, q.D + q.F};
}

// Where a panel puts things: world to count pixels, and the columns it owns.
struct Panel {
  double Left, ScaleX, ScaleY;
  Window View;
  int First, End;  // columns
  int Height;
  Point ToPixels(const Point& p) const { return {Left + (p.X - View.X1) * ScaleX, (View.Y2 - p.Y) * ScaleY}; }
};

// A pixel coordinate held to [low, high], whatever its size.
int Within(double value, int low, int high) {
  return static_cast<int>(std::clamp(value, static_cast<double>(low), static_cast<double>(high)));
}

void Mark(std::vector<std::uint32_t>& counts, int width, int column, int row, std::uint32_t outer) {
  counts[static_cast<std::size_t>(row) * width + column] = (outer << MapShift) | 1u;
}

// Every pixel whose centre lies inside: on each row the crossings of its centre line with the edges,
// half-open in y so that quads sharing an edge share no pixel.
void FillQuad(const Point p[4], const Panel& panel, int width, std::uint32_t outer, std::vector<std::uint32_t>& counts) {
  double top = std::min({p[0].Y, p[1].Y, p[2].Y, p[3].Y}), bottom = std::max({p[0].Y, p[1].Y, p[2].Y, p[3].Y});
  int firstRow = Within(std::floor(top - 0.5), 0, panel.Height);
  int endRow = Within(std::ceil(bottom + 0.5), 0, panel.Height);
  for (int row = firstRow; row < endRow; ++row) {
    // A quad may cover the whole picture, and a stage may hold a million of them.
    if (StopRequested.load(std::memory_order_relaxed)) return;
    const double y = row + 0.5;
    double left = HUGE_VAL, right = -HUGE_VAL;
    for (int i = 0; i < 4; ++i) {
      const Point& a = p[i];
      const Point& b = p[(i + 1) % 4];
      if ((a.Y <= y && y < b.Y) || (b.Y <= y && y < a.Y)) {
        double x = a.X + (y - a.Y) * (b.X - a.X) / (b.Y - a.Y);
        left = std::min(left, x), right = std::max(right, x);
      }
    }
    if (left > right) continue;
    int first = Within(std::ceil(left - 0.5), panel.First, panel.End);
    int end = Within(std::ceil(right - 0.5), panel.First, panel.End);
    for (int column = first; column < end; ++column) Mark(counts, width, column, row, outer);
  }
}

// Cuts the segment to the rectangle (Liang-Barsky); false when nothing of it is inside.
bool Clip(Point& a, Point& b, double x1, double y1, double x2, double y2) {
  double enter = 0, leave = 1;
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double p[4] = {-dx, dx, -dy, dy}, q[4] = {a.X - x1, x2 - a.X, a.Y - y1, y2 - a.Y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) enter = std::max(enter, t);
    else leave = std::min(leave, t);
  }
  if (!(enter <= leave)) return false;
  b = {a.X + leave * dx, a.Y + leave * dy};
  a = {a.X + enter * dx, a.Y + enter * dy};
  return true;
}

// A line `line` pixels wide: squares stamped at half-pixel steps along the part inside the panel.
void DrawEdge(Point a, Point b, int line, const Panel& panel, int width, std::uint32_t outer, std::vector<std::uint32_t>& counts) {
  if (!Clip(a, b, panel.First - line, -line, panel.End + line, panel.Height + line)) return;
  const double length = std::max(std::fabs(b.X - a.X), std::fabs(b.Y - a.Y));
  const int steps = static_cast<int>(2 * length) + 1;
  for (int s = 0; s <= steps; ++s) {
    const double t = static_cast<double>(s) / steps;
    const int column0 = static_cast<int>(std::floor(a.X + t * (b.X - a.X) - line / 2.0 + 0.5));
    const int row0 = static_cast<int>(std::floor(a.Y + t * (b.Y - a.Y) - line / 2.0 + 0.5));
    for (int row = std::max(0, row0); row < std::min(panel.Height, row0 + line); ++row) {
      for (int column = std::max(panel.First, column0); column < std::min(panel.End, column0 + line); ++column) {
        Mark(counts, width, column, row, outer);
      }
    }
  }
}

void DrawStage(const ConstructionJob& job, const std::vector<Quad>& stage, const Panel& panel, std::vector<std::uint32_t>& counts) {
  for (const Quad& q : stage) {
    if (StopRequested.load(std::memory_order_relaxed)) return;
    Point world[4], pixels[4];
    Corners(q, world);
    bool finite = true;
    for (int i = 0; i < 4; ++i) {
      pixels[i] = panel.ToPixels(world[i]);
      finite = finite && std::isfinite(pixels[i].X) && std::isfinite(pixels[i].Y);
    }
    if (!finite) continue;
    if (job.Fill) {
      FillQuad(pixels, panel, job.Width, q.Outer, counts);
    } else {
      for (int i = 0; i < 4; ++i) DrawEdge(pixels[i], pixels[(i + 1) % 4], job.Line, panel, job.Width, q.Outer, counts);
    }
  }
}

}  // namespace

std::string ConstructionLimit(std::size_t maps, int depth) {
  if (depth < 0 || depth > MostDepth) return "--depth " + std::to_string(depth) + ": give 0 to " + std::to_string(MostDepth);
  double quads = std::pow(static_cast<double>(maps), depth);
  if (quads <= static_cast<double>(MostQuads)) return "";
  int deepest = 0;
  while (std::pow(static_cast<double>(maps), deepest + 1) <= static_cast<double>(MostQuads)) ++deepest;
  return "--depth " + std::to_string(depth) + ": " + std::to_string(maps) + " maps make " + std::to_string(maps) + "^" +
         std::to_string(depth) + " quads, more than the " + std::to_string(MostQuads) + " drawn at most; give --depth " +
         std::to_string(deepest) + " or less";
}

Bounds ConstructionBounds(const ConstructionJob& job) {
  std::vector<Quad> stage{{1, 0, 0, 1, 0, 0, 0}};
  Bounds bounds{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL, true};
  for (int depth = 0; depth <= job.Depth; ++depth) {
    if (depth > 0) stage = NextStage(stage, job.Maps);
    if (depth < job.Depth && !job.Steps) continue;
    for (const Quad& q : stage) {
      Point corners[4];
      Corners(q, corners);
      for (const Point& c : corners) {
        bounds.XMin = std::min(bounds.XMin, c.X), bounds.XMax = std::max(bounds.XMax, c.X);
        bounds.YMin = std::min(bounds.YMin, c.Y), bounds.YMax = std::max(bounds.YMax, c.Y);
      }
    }
  }
  bounds.Finite = std::isfinite(bounds.XMin + bounds.XMax + bounds.YMin + bounds.YMax);
  return bounds;
}

bool DrawConstruction(const ConstructionJob& job, const Window& view, std::vector<std::uint32_t>& counts) {
  counts.assign(static_cast<std::size_t>(job.Width) * job.Height, 0);
  std::vector<Quad> stage{{1, 0, 0, 1, 0, 0, 0}};
  int panel = 0;
  for (int depth = 0; depth <= job.Depth; ++depth) {
    if (depth > 0) stage = NextStage(stage, job.Maps);
    if (depth < job.Depth && !job.Steps) continue;
    Panel where{static_cast<double>(panel) * job.PanelWidth, job.PanelWidth / (view.X2 - view.X1), job.Height / (view.Y2 - view.Y1),
                view, panel * job.PanelWidth, (panel + 1) * job.PanelWidth, job.Height};
    DrawStage(job, stage, where, counts);
    ++panel;
  }
  return !StopRequested.load();
}
