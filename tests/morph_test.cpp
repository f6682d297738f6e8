// The morph's arithmetic: poses, matching, the turn the short way, growth from a point, contraction in
// every frame, the timing of clips and loops, and smooth ease through keyframes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "animate/morph.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

// A map that turns by `turn`, stretches by sx along x and sy along y first, and keeps (px, py) fixed.
AffineMap Turned(double turn, double sx, double sy, double px, double py, double p = 1) {
  const double c = std::cos(turn), s = std::sin(turn);
  AffineMap m{c * sx, -s * sy, s * sx, c * sy, 0, 0, p};
  m.E = px - (m.A * px + m.B * py);
  m.F = py - (m.C * px + m.D * py);
  return m;
}

MapSystem Set(std::vector<AffineMap> maps) { return MapSystem{"", InputForm::Interchange, std::move(maps)}; }

// Singular values, largest first.
void Stretches(const AffineMap& m, double& high, double& low) {
  const double q = m.A * m.A + m.B * m.B + m.C * m.C + m.D * m.D, det = m.A * m.D - m.B * m.C;
  const double root = std::sqrt(std::max(0.0, q * q - 4 * det * det));
  high = std::sqrt((q + root) / 2), low = std::sqrt(std::max(0.0, (q - root) / 2));
}

Timing Steps(long long frames, bool loop, Ease ease, long long hold = 0) { return {frames, hold, loop, ease}; }

// How far frame a's maps lie from frame b's, map by map (the same count and order).
double Step(const MapSystem& a, const MapSystem& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.Maps.size(); ++i) {
    const AffineMap &x = a.Maps[i], &y = b.Maps[i];
    for (double d : {x.A - y.A, x.B - y.B, x.C - y.C, x.D - y.D, x.E - y.E, x.F - y.F}) sum += d * d;
  }
  return std::sqrt(sum);
}

TEST(Morph, PoseRoundTripsEveryKindOfMap) {
  const AffineMap maps[] = {Turned(0.3, 0.5, 0.2, 1, 2), Turned(-2.9, 0.7, -0.4, -1, 0.5), {1, 0, 0, 1, 0.5, 0.25, 1},
                            {0, 0, 0, 0.16, 0, 0, 1}, {-0.5, 0.2, 0.1, 0.3, 0.2, -0.1, 1}};
  for (const AffineMap& m : maps) {
    const AffineMap back = MapOfPose(PoseOf(m), 1);
    for (double d : {back.A - m.A, back.B - m.B, back.C - m.C, back.D - m.D, back.E - m.E, back.F - m.F}) EXPECT_NEAR(d, 0, 1e-12);
  }
  // A map that keeps orientation has a symmetric stretch with no negative part.
  const MapPose pose = PoseOf(Turned(1.0, 0.6, 0.3, 0, 0));
  EXPECT_NEAR(pose.Turn, 1.0, 1e-12);
  EXPECT_NEAR(pose.K[1], pose.K[2], 1e-12);
  EXPECT_NEAR(pose.K[0], 0.6, 1e-12);
  EXPECT_NEAR(pose.K[3], 0.3, 1e-12);
}

// The set and the same set with every map turned a quarter about its fixed point: halfway, each map is
// turned an eighth, its stretch and fixed point kept (the coefficients' own midpoint would shrink it).
TEST(Morph, QuarterTurnPassesThroughAnEighthWithItsStretchKept) {
  const double sx[] = {0.5, 0.4, 0.3}, sy[] = {0.25, 0.4, 0.2}, px[] = {0, 4, 0}, py[] = {0, 0, 4};
  std::vector<AffineMap> before, after, middle;
  for (int i = 0; i < 3; ++i) {
    before.push_back(Turned(0.2 * i, sx[i], sy[i], px[i], py[i]));
    after.push_back(Turned(0.2 * i + Pi / 2, sx[i], sy[i], px[i], py[i]));
    middle.push_back(Turned(0.2 * i + Pi / 4, sx[i], sy[i], px[i], py[i]));
  }
  for (Ease ease : {Ease::Linear, Ease::Smooth}) {
    const Morph morph = PrepareMorph({Set(before), Set(after)}, Steps(8, false, ease));
    ASSERT_EQ(FrameCount(2, morph.Time), 9);
    const MapSystem half = FrameSystem(morph, 4);
    ASSERT_EQ(half.Maps.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      const AffineMap &m = half.Maps[i], &want = middle[i];
      for (double d : {m.A - want.A, m.B - want.B, m.C - want.C, m.D - want.D, m.E - want.E, m.F - want.F}) EXPECT_NEAR(d, 0, 1e-12);
      double high, low;
      Stretches(m, high, low);
      EXPECT_NEAR(high, std::max(sx[i], sy[i]), 1e-12);
      EXPECT_NEAR(low, std::min(sx[i], sy[i]), 1e-12);
    }
    // Both ends are the keyframes exactly.
    EXPECT_EQ(Step(FrameSystem(morph, 0), Set(before)), 0);
    EXPECT_EQ(Step(FrameSystem(morph, 8), Set(after)), 0);
  }
}

TEST(Morph, TurnTakesTheShortWay) {
  const struct {
    double From, To, Half;
  } cases[] = {{Pi * 170 / 180, -Pi * 170 / 180, Pi}, {-Pi * 10 / 180, Pi * 30 / 180, Pi * 10 / 180}, {0.1, 2.0, 1.05}};
  for (const auto& c : cases) {
    const Morph morph = PrepareMorph({Set({Turned(c.From, 0.5, 0.5, 0, 0)}), Set({Turned(c.To, 0.5, 0.5, 0, 0)})}, Steps(2, false, Ease::Linear));
    const MapPose half = PoseOf(FrameSystem(morph, 1).Maps[0]);
    EXPECT_NEAR(std::cos(half.Turn), std::cos(c.Half), 1e-12) << c.From << " to " << c.To;
    EXPECT_NEAR(std::sin(half.Turn), std::sin(c.Half), 1e-12) << c.From << " to " << c.To;
  }
}

TEST(Morph, MatchingPairsTheNearestMapsWhateverTheirOrder) {
  const std::vector<AffineMap> from = {Turned(0, 0.3, 0.3, 0, 0), Turned(0, 0.3, 0.3, 5, 0), Turned(0, 0.3, 0.3, 0, 5)};
  const std::vector<AffineMap> to = {Turned(0.1, 0.3, 0.3, 0, 5.2), Turned(0, 0.2, 0.3, 0.1, 0), Turned(0, 0.3, 0.3, 5, 0.3),
                                     Turned(0, 0.3, 0.3, 9, 9)};
  EXPECT_EQ(MatchMaps(from, to), (std::vector<int>{1, 2, 0}));
  // The other way the far map has no partner.
  EXPECT_EQ(MatchMaps(to, from), (std::vector<int>{2, 0, 1, -1}));
}

// Three maps then four: the fourth grows from its own fixed point, its probability from 0; backwards it
// shrinks into it. Nothing pops: the first frame has no trace of it.
TEST(Morph, AnUnpairedMapGrowsFromItsFixedPoint) {
  const std::vector<AffineMap> three = {Turned(0, 0.5, 0.5, 0, 0), Turned(0, 0.5, 0.5, 1, 0), Turned(0, 0.5, 0.5, 0, 1)};
  std::vector<AffineMap> four = three;
  four.push_back(Turned(0.5, 0.4, 0.3, 3, 3));
  const Morph grow = PrepareMorph({Set(three), Set(four)}, Steps(10, false, Ease::Smooth));
  EXPECT_EQ(FrameSystem(grow, 0).Maps.size(), 3u);
  double lastStretch = 0, lastP = 0;
  for (long long f = 1; f <= 10; ++f) {
    const MapSystem frame = FrameSystem(grow, f);
    ASSERT_EQ(frame.Maps.size(), 4u) << f;
    const AffineMap& m = frame.Maps[3];
    // Its fixed point stays where it is; it only grows.
    EXPECT_NEAR(m.A * 3 + m.B * 3 + m.E, 3, 1e-12);
    EXPECT_NEAR(m.C * 3 + m.D * 3 + m.F, 3, 1e-12);
    EXPECT_GT(LargestStretch(m), lastStretch);
    EXPECT_GT(m.P, lastP);
    lastStretch = LargestStretch(m), lastP = m.P;
  }
  EXPECT_LT(FrameSystem(grow, 1).Maps[3].P, 0.01);
  // Smooth ease grows it as 3t^2 - 2t^3: at a tenth of the way, 0.028 of its size.
  EXPECT_NEAR(LargestStretch(FrameSystem(grow, 1).Maps[3]), 0.4 * 0.028, 1e-12);
  const Morph shrink = PrepareMorph({Set(four), Set(three)}, Steps(10, false, Ease::Linear));
  EXPECT_NEAR(LargestStretch(FrameSystem(shrink, 9).Maps[3]), 0.4 / 10, 1e-12);
  // A tenth of its quarter is left, while the paired maps are nine tenths of the way from 1/4 to 1/3.
  EXPECT_NEAR(FrameSystem(shrink, 9).Maps[3].P, 0.025, 1e-12);
  EXPECT_EQ(FrameSystem(shrink, 10).Maps.size(), 3u);
}

// Every frame stretches no more than the larger of its keyframes' largest stretch: turns of every size,
// stretches that swap axes, a mirror on one side only, maps that grow, and the spline through three.
TEST(Morph, EveryFrameIsAsContractiveAsItsKeyframes) {
  const std::vector<std::vector<MapSystem>> clips = {
      {Set({Turned(0, 0.9, 0.1, 0, 0)}), Set({Turned(3, 0.1, 0.9, 1, 1)})},
      {Set({Turned(0.5, 0.8, 0.6, 0, 0)}), Set({Turned(0.5, 0.8, -0.6, 0, 0)})},  // a mirror: no turn joins them
      {Set({Turned(0, 0.7, 0.7, 0, 0)}), Set({Turned(1, 0.2, 0.7, 2, 0), Turned(2, 0.7, 0.3, 0, 2)})},
      {Set({Turned(0, 0.9, 0.2, 0, 0)}), Set({Turned(1.5, 0.2, 0.9, 0, 0)}), Set({Turned(0.1, 0.9, 0.9, 0, 0)})},
      {Set({Turned(0, 0.3, 0.3, 0, 0)}), Set({Turned(3.1, 0.9, 0.9, 0, 0)}), Set({Turned(0, 0.3, 0.3, 0, 0)})},
  };
  for (std::size_t c = 0; c < clips.size(); ++c) {
    double most = 0;
    for (const MapSystem& key : clips[c]) {
      for (const AffineMap& m : key.Maps) most = std::max(most, LargestStretch(m));
    }
    for (bool loop : {false, true}) {
      for (Ease ease : {Ease::Smooth, Ease::Linear}) {
        const Morph morph = PrepareMorph(clips[c], Steps(24, loop, ease));
        for (long long f = 0; f < FrameCount(clips[c].size(), morph.Time); ++f) {
          for (const AffineMap& m : FrameSystem(morph, f).Maps) EXPECT_LE(LargestStretch(m), most + 1e-12) << "clip " << c << " frame " << f;
        }
      }
    }
  }
}

TEST(Morph, FrameCounts) {
  const struct {
    double Seconds, Fps, Hold;
    bool Loop;
    std::size_t Keyframes;
    long long Frames;
  } cases[] = {
      {2, 30, 0, false, 2, 61}, {2, 30, 0, true, 2, 120}, {1, 24, 0, true, 3, 72}, {1, 10, 0.5, false, 3, 2 * 15 + 5 + 1},
      {1, 10, 0.5, true, 3, 45}, {0.5, 5, 0, false, 4, 3 * 3 + 1},  // 2.5 frames a segment round to 3
  };
  for (const auto& c : cases) {
    Timing timing;
    ASSERT_EQ(TimingOf(c.Seconds, c.Fps, c.Hold, c.Loop, Ease::Smooth, timing), "");
    EXPECT_EQ(FrameCount(c.Keyframes, timing), c.Frames) << c.Seconds << "s " << c.Fps << "fps";
  }
  Timing timing;
  EXPECT_NE(TimingOf(0.01, 10, 0, false, Ease::Smooth, timing), "");
  EXPECT_NE(TimingOf(1, 0, 0, false, Ease::Smooth, timing), "");
  EXPECT_NE(TimingOf(1, 10, -1, false, Ease::Smooth, timing), "");
  EXPECT_NE(TimingOf(std::nan(""), 10, 0, false, Ease::Smooth, timing), "");
}

// A loop ends one step short of its first keyframe: the step from the last frame to frame 0 is like every
// other step, and with smooth ease the speed runs on through the seam as through every keyframe.
TEST(Morph, LoopHasNoSeam) {
  const std::vector<MapSystem> keys = {Set({Turned(0, 0.5, 0.3, 0, 0)}), Set({Turned(1, 0.5, 0.3, 2, 0)}),
                                       Set({Turned(2, 0.5, 0.3, 2, 2)})};
  const Morph linear = PrepareMorph({keys[0], keys[1]}, Steps(10, true, Ease::Linear));
  const long long n = FrameCount(2, linear.Time);
  ASSERT_EQ(n, 20);
  EXPECT_NEAR(Step(FrameSystem(linear, n - 1), FrameSystem(linear, 0)), Step(FrameSystem(linear, 0), FrameSystem(linear, 1)), 1e-9);
  EXPECT_GT(Step(FrameSystem(linear, n - 1), FrameSystem(linear, 0)), 0);
  // Fine steps, so that a step measures the speed and not its change within the step.
  const Morph smooth = PrepareMorph(keys, Steps(400, true, Ease::Smooth));
  const long long m = FrameCount(3, smooth.Time);
  ASSERT_EQ(m, 1200);
  for (long long key : {0LL, 400LL, 800LL}) {
    const double before = Step(FrameSystem(smooth, (key + m - 1) % m), FrameSystem(smooth, key));
    const double after = Step(FrameSystem(smooth, key), FrameSystem(smooth, key + 1));
    EXPECT_GT(before, 1e-4) << key;
    EXPECT_NEAR(before / after, 1, 0.05) << key;
  }
}

// Through a keyframe where the motion turns a corner, smooth ease keeps the velocity, linear ease does not.
TEST(Morph, SmoothEaseKeepsTheSpeedThroughAKeyframe) {
  const std::vector<MapSystem> keys = {Set({Turned(0, 0.5, 0.5, 0, 0)}), Set({Turned(0, 0.5, 0.5, 1, 0)}),
                                       Set({Turned(0, 0.5, 0.5, 1, 1)})};
  const struct {
    Ease Easing;
    double Least, Most;  // of the velocity's change across keyframe 1, relative to the speed there
  } cases[] = {{Ease::Smooth, 0, 0.05}, {Ease::Linear, 1.3, 1.5}};
  for (const auto& c : cases) {
    const Morph morph = PrepareMorph(keys, Steps(200, false, c.Easing));
    const MapSystem a = FrameSystem(morph, 199), b = FrameSystem(morph, 200), d = FrameSystem(morph, 201);
    const double vx0 = b.Maps[0].E - a.Maps[0].E, vy0 = b.Maps[0].F - a.Maps[0].F;
    const double vx1 = d.Maps[0].E - b.Maps[0].E, vy1 = d.Maps[0].F - b.Maps[0].F;
    const double change = std::hypot(vx1 - vx0, vy1 - vy0) / std::hypot(vx1, vy1);
    EXPECT_GE(change, c.Least);
    EXPECT_LE(change, c.Most);
  }
}

// A clip of one drawing twice is a still: every frame's maps are the drawing's, bit for bit.
TEST(Morph, StillClipFramesAreTheKeyframe) {
  MapSystem key{"", InputForm::Editor, {Turned(0.3, 0.5, 0.4, 0, 0, 0.3), Turned(1, 0.3, 0.2, 1, 1, 0.7)}};
  const Morph morph = PrepareMorph({key, key}, Steps(6, true, Ease::Smooth));
  const MapSystem first = FrameSystem(morph, 0);
  for (long long f = 1; f < 12; ++f) {
    const MapSystem frame = FrameSystem(morph, f);
    ASSERT_EQ(frame.Maps.size(), first.Maps.size());
    for (std::size_t i = 0; i < frame.Maps.size(); ++i) {
      EXPECT_EQ(std::memcmp(&frame.Maps[i], &first.Maps[i], sizeof(AffineMap)), 0) << f;
    }
  }
}

}  // namespace
