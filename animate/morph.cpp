// Matching, polar interpolation and timing of morphs between map sets.
#include "animate/morph.h"

#include <dlib/optimization/max_cost_assignment.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int Components = 8;  // turn, K0..K3, X, Y, probability
constexpr long long MostFrames = 1000000000;

double Wrap(double angle) {
  angle = std::fmod(angle, 2 * Pi);
  if (angle > Pi) angle -= 2 * Pi;
  if (angle < -Pi) angle += 2 * Pi;
  return angle;
}

void Components8(const MapPose& pose, double p, double* v) {
  v[0] = pose.Turn;
  for (int i = 0; i < 4; ++i) v[1 + i] = pose.K[i];
  v[5] = pose.X, v[6] = pose.Y, v[7] = p;
}

// The translation of a pose in place of its fixed point, for a pair whose other end has none.
MapPose WithTranslation(const MapPose& pose) {
  if (!pose.HasFixedPoint) return pose;
  const AffineMap m = MapOfPose(pose, 0);
  MapPose moved = pose;
  moved.X = m.E, moved.Y = m.F, moved.HasFixedPoint = false;
  return moved;
}

// The same pose shrunk to its place: the map that sends everything to its fixed point (or translation).
MapPose Collapsed(MapPose pose) {
  for (double& k : pose.K) k = 0;
  return pose;
}

bool SameMap(const AffineMap& a, const AffineMap& b) {
  return a.A == b.A && a.B == b.B && a.C == b.C && a.D == b.D && a.E == b.E && a.F == b.F;
}

// Written as v0 plus changes, so that equal ends with no tangents give v0 exactly at every t.
double Hermite(double v0, double v1, double m0, double m1, double t) {
  const double t2 = t * t, t3 = t2 * t;
  const double h01 = -2 * t3 + 3 * t2, h10 = t3 - 2 * t2 + t, h11 = t3 - t2;
  return v0 + (v1 - v0) * h01 + m0 * h10 + m1 * h11;
}

double StretchOfK(const double* k) {
  const double q = k[0] * k[0] + k[1] * k[1] + k[2] * k[2] + k[3] * k[3];
  const double det = k[0] * k[3] - k[1] * k[2];
  return std::sqrt(std::max(0.0, (q + std::sqrt(std::max(0.0, q * q - 4 * det * det))) / 2));
}

std::vector<double> Normalised(const MapSystem& system) {
  std::vector<double> shares = RenderProbabilities(system);
  if (shares.size() != system.Maps.size()) shares.assign(system.Maps.size(), 1.0 / std::max<std::size_t>(1, system.Maps.size()));
  return shares;
}

bool TakesAreaRule(const MapSystem& system) { return system.Form == InputForm::Editor || system.ProbabilitiesDerived; }

// The change along a pair, its turn already unwrapped.
void Delta(const Morph::Pair& pair, double* d) {
  double a[Components], b[Components];
  Components8(pair.Start, pair.StartP, a);
  Components8(pair.End, pair.EndP, b);
  for (int i = 0; i < Components; ++i) d[i] = b[i] - a[i];
}

// Catmull-Rom: the tangent at a keyframe's map is the mean of its change before and after; where the
// map has no partner on one side, or the clip rests there, it is 0, so the motion starts from rest.
void Tangent(const Morph::Pair* before, const Morph::Pair* after, double* tangent) {
  std::fill(tangent, tangent + Components, 0.0);
  if (!before || !after) return;
  double a[Components], b[Components];
  Delta(*before, a);
  Delta(*after, b);
  const bool samePlace = before->End.HasFixedPoint == after->Start.HasFixedPoint;
  for (int i = 0; i < Components; ++i) {
    if ((i == 5 || i == 6) && !samePlace) continue;
    tangent[i] = (a[i] + b[i]) / 2;
  }
}

}  // namespace

MapPose PoseOf(const AffineMap& m) {
  MapPose pose{};
  const double det = m.A * m.D - m.B * m.C;
  // With a mirror the turn is that of A * diag(1, -1), which keeps orientation.
  pose.Turn = det >= 0 ? std::atan2(m.C - m.B, m.A + m.D) : std::atan2(m.C + m.B, m.A - m.D);
  const double c = std::cos(pose.Turn), s = std::sin(pose.Turn);
  pose.K[0] = c * m.A + s * m.C, pose.K[1] = c * m.B + s * m.D;
  pose.K[2] = -s * m.A + c * m.C, pose.K[3] = -s * m.B + c * m.D;
  const double a = 1 - m.A, b = -m.B, cc = -m.C, d = 1 - m.D;
  const double fixedDet = a * d - b * cc;
  pose.HasFixedPoint = std::abs(fixedDet) > 1e-9;
  if (pose.HasFixedPoint) {
    pose.X = (d * m.E - b * m.F) / fixedDet;
    pose.Y = (a * m.F - cc * m.E) / fixedDet;
  } else {
    pose.X = m.E, pose.Y = m.F;
  }
  return pose;
}

AffineMap MapOfPose(const MapPose& pose, double p) {
  const double c = std::cos(pose.Turn), s = std::sin(pose.Turn);
  AffineMap m{};
  m.A = c * pose.K[0] - s * pose.K[2], m.B = c * pose.K[1] - s * pose.K[3];
  m.C = s * pose.K[0] + c * pose.K[2], m.D = s * pose.K[1] + c * pose.K[3];
  if (pose.HasFixedPoint) {
    m.E = pose.X - (m.A * pose.X + m.B * pose.Y);
    m.F = pose.Y - (m.C * pose.X + m.D * pose.Y);
  } else {
    m.E = pose.X, m.F = pose.Y;
  }
  m.P = p;
  return m;
}

std::vector<int> MatchMaps(const std::vector<AffineMap>& from, const std::vector<AffineMap>& to) {
  const long n = static_cast<long>(std::max(from.size(), to.size()));
  std::vector<int> partner(from.size(), -1);
  if (from.empty() || to.empty()) return partner;
  // The distance of two maps: the squared distances between their images of the unit square's corners.
  auto distance = [](const AffineMap& a, const AffineMap& b) {
    double sum = 0;
    for (const auto& corner : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}}) {
      const double dx = (a.A - b.A) * corner.first + (a.B - b.B) * corner.second + a.E - b.E;
      const double dy = (a.C - b.C) * corner.first + (a.D - b.D) * corner.second + a.F - b.F;
      sum += dx * dx + dy * dy;
    }
    return sum;
  };
  std::vector<double> d(from.size() * to.size());
  double largest = 0;
  for (std::size_t i = 0; i < from.size(); ++i) {
    for (std::size_t j = 0; j < to.size(); ++j) largest = std::max(largest, d[i * to.size() + j] = distance(from[i], to[j]));
  }
  // The assignment takes whole numbers and maximises: the negated distances, scaled; the padding rows or
  // columns of the larger side cost nothing, and a map assigned to one has no partner.
  dlib::matrix<long> cost(n, n);
  cost = 0;
  for (std::size_t i = 0; i < from.size(); ++i) {
    for (std::size_t j = 0; j < to.size(); ++j) {
      cost(static_cast<long>(i), static_cast<long>(j)) = largest > 0 ? -std::llround(d[i * to.size() + j] / largest * 1e9) : 0;
    }
  }
  const std::vector<long> assignment = dlib::max_cost_assignment(cost);
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (assignment[i] < static_cast<long>(to.size())) partner[i] = static_cast<int>(assignment[i]);
  }
  return partner;
}

std::string TimingOf(double seconds, double fps, double hold, bool loop, Ease ease, Timing& timing) {
  if (!(seconds > 0 && seconds <= 86400)) return "--seconds must be above 0 and at most a day";
  if (!(fps > 0 && fps <= 1000)) return "--fps must be above 0 and at most 1000";
  if (!(hold >= 0 && hold <= 86400)) return "--hold must be from 0 to a day";
  timing.SegmentFrames = std::llround(seconds * fps);
  timing.HoldFrames = std::llround(hold * fps);
  if (timing.SegmentFrames < 1) return "--seconds times --fps gives a segment no frame: give more seconds or frames a second";
  timing.Loop = loop;
  timing.Easing = ease;
  return "";
}

long long FrameCount(std::size_t keyframes, const Timing& timing) {
  const long long period = timing.SegmentFrames + timing.HoldFrames;
  const long long k = static_cast<long long>(keyframes);
  const long long count = timing.Loop ? k * period : (k - 1) * period + timing.HoldFrames + 1;
  return std::min(count, MostFrames);
}

Morph PrepareMorph(const std::vector<MapSystem>& keyframes, const Timing& timing) {
  Morph morph;
  morph.Keyframes = keyframes;
  morph.Time = timing;
  const std::size_t count = keyframes.size();
  const std::size_t segments = timing.Loop ? count : count - 1;
  for (std::size_t s = 0; s < segments; ++s) {
    const MapSystem& from = keyframes[s];
    const MapSystem& to = keyframes[(s + 1) % count];
    const std::vector<double> fromP = Normalised(from), toP = Normalised(to);
    const std::vector<int> partner = MatchMaps(from.Maps, to.Maps);
    Morph::Segment segment;
    segment.AreaRule = TakesAreaRule(from) && TakesAreaRule(to);
    std::vector<bool> taken(to.Maps.size(), false);
    auto add = [&](int i, int j) {
      Morph::Pair pair{};
      pair.From = i, pair.To = j;
      if (i >= 0) pair.Start = PoseOf(from.Maps[i]), pair.StartP = fromP[i];
      if (j >= 0) pair.End = PoseOf(to.Maps[j]), pair.EndP = toP[j];
      if (i < 0) pair.Start = Collapsed(pair.End), pair.StartP = 0;
      if (j < 0) pair.End = Collapsed(pair.Start), pair.EndP = 0;
      if (pair.Start.HasFixedPoint != pair.End.HasFixedPoint) {
        pair.Start = WithTranslation(pair.Start);
        pair.End = WithTranslation(pair.End);
      }
      pair.End.Turn = pair.Start.Turn + Wrap(pair.End.Turn - pair.Start.Turn);
      pair.StartStretch = StretchOfK(pair.Start.K);
      pair.EndStretch = StretchOfK(pair.End.K);
      segment.Pairs.push_back(pair);
    };
    for (std::size_t i = 0; i < from.Maps.size(); ++i) {
      add(static_cast<int>(i), partner[i]);
      if (partner[i] >= 0) taken[partner[i]] = true;
    }
    for (std::size_t j = 0; j < to.Maps.size(); ++j) {
      if (!taken[j]) add(-1, static_cast<int>(j));
    }
    morph.Segments.push_back(std::move(segment));
  }
  // Tangents for smooth ease, where the motion goes on through a keyframe without resting there.
  if (timing.Easing == Ease::Smooth && timing.HoldFrames == 0) {
    for (std::size_t s = 0; s < segments; ++s) {
      const bool hasBefore = timing.Loop || s > 0;
      const bool hasAfter = timing.Loop || s + 1 < segments;
      const Morph::Segment* before = hasBefore ? &morph.Segments[(s + segments - 1) % segments] : nullptr;
      const Morph::Segment* after = hasAfter ? &morph.Segments[(s + 1) % segments] : nullptr;
      for (Morph::Pair& pair : morph.Segments[s].Pairs) {
        const Morph::Pair* in = nullptr;
        const Morph::Pair* out = nullptr;
        if (before && pair.From >= 0 && pair.To >= 0) {
          for (const Morph::Pair& other : before->Pairs) {
            if (other.To == pair.From && other.From >= 0) in = &other;
          }
        }
        if (after && pair.From >= 0 && pair.To >= 0) {
          for (const Morph::Pair& other : after->Pairs) {
            if (other.From == pair.To && other.To >= 0) out = &other;
          }
        }
        Tangent(in, &pair, pair.StartTangent);
        Tangent(&pair, out, pair.EndTangent);
      }
    }
  }
  return morph;
}

MapSystem FrameSystem(const Morph& morph, long long index) {
  const Timing& time = morph.Time;
  const long long period = time.SegmentFrames + time.HoldFrames;
  const std::size_t keyframes = morph.Keyframes.size();
  long long k = index / period;
  const long long within = index % period;
  MapSystem frame{"", InputForm::Interchange, {}};
  // A keyframe's own frames are its maps exactly, not their round trip through a pose.
  const bool atKeyframe = within <= time.HoldFrames || (!time.Loop && k >= static_cast<long long>(keyframes) - 1);
  if (atKeyframe) {
    const MapSystem& key = morph.Keyframes[std::min<std::size_t>(k, keyframes - 1)];
    frame.Maps = key.Maps;
    const std::vector<double> shares = Normalised(key);
    for (std::size_t i = 0; i < frame.Maps.size(); ++i) frame.Maps[i].P = shares[i];
    return frame;
  }
  const double t = static_cast<double>(within - time.HoldFrames) / time.SegmentFrames;
  const Morph::Segment& segment = morph.Segments[k];
  const MapSystem& from = morph.Keyframes[k];
  const MapSystem& to = morph.Keyframes[(k + 1) % keyframes];
  const bool smooth = time.Easing == Ease::Smooth;
  const double grown = smooth ? Hermite(0, 1, 0, 0, t) : t;
  std::vector<double> weights;  // how far a growing or shrinking map is grown, 1 for a paired one
  for (const Morph::Pair& pair : segment.Pairs) {
    const double weight = pair.From < 0 ? grown : pair.To < 0 ? 1 - grown : 1;
    if (weight <= 0) continue;
    double a[Components], b[Components], v[Components];
    Components8(pair.Start, pair.StartP, a);
    Components8(pair.End, pair.EndP, b);
    for (int i = 0; i < Components; ++i) {
      v[i] = smooth ? Hermite(a[i], b[i], pair.StartTangent[i], pair.EndTangent[i], t) : a[i] + (b[i] - a[i]) * t;
    }
    AffineMap map{};
    if (pair.From >= 0 && pair.To >= 0 && SameMap(from.Maps[pair.From], to.Maps[pair.To])) {
      // A map that does not move stays bit for bit the same, so a still clip is still.
      map = from.Maps[pair.From];
    } else {
      MapPose pose = pair.Start;
      pose.Turn = v[0];
      for (int i = 0; i < 4; ++i) pose.K[i] = pair.From < 0 ? pair.End.K[i] * weight : pair.To < 0 ? pair.Start.K[i] * weight : v[1 + i];
      pose.X = v[5], pose.Y = v[6];
      // A spline may swing past its ends; it is held to the larger end's stretch, so the frame stays as
      // contractive as its keyframes.
      const double limit = std::max(pair.StartStretch, pair.EndStretch), stretch = StretchOfK(pose.K);
      if (stretch > limit && stretch > 0) {
        for (double& entry : pose.K) entry *= limit / stretch;
      }
      map = MapOfPose(pose, 0);
    }
    map.P = pair.From < 0 || pair.To < 0 ? (pair.From < 0 ? pair.EndP : pair.StartP) * weight : std::max(0.0, v[7]);
    frame.Maps.push_back(map);
    weights.push_back(weight);
  }
  if (segment.AreaRule) {
    MapSystem boxes{"", InputForm::Editor, frame.Maps};
    const std::vector<double> shares = EditorProbabilities(boxes);
    // More maps than the editor holds, or boxes beyond the floats: the probabilities stay interpolated.
    if (shares.size() == frame.Maps.size()) {
      for (std::size_t i = 0; i < shares.size(); ++i) frame.Maps[i].P = shares[i] * weights[i];
    }
  }
  double total = 0;
  for (const AffineMap& m : frame.Maps) total += m.P;
  for (AffineMap& m : frame.Maps) m.P = total > 0 ? m.P / total : 1.0 / frame.Maps.size();
  return frame;
}
