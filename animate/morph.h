// Morphs between map sets: keyframes matched map to map, each map moved as a turn and a stretch, and the
// clip's frames laid out in time. Values in, values out; boxshape-animate and its tests call it.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "render/map_system.h"

// A map split for motion (Shoemake and Duff): its linear part is R(Turn) * K, K = [K0 K1; K2 K3] the
// stretch (symmetric for a map that keeps orientation, the stretch times a mirror across x otherwise),
// and its place is its fixed point when it has one, else its translation.
struct MapPose {
  double Turn;
  double K[4];
  double X, Y;        // the fixed point, or the translation when HasFixedPoint is false
  bool HasFixedPoint;
};
MapPose PoseOf(const AffineMap& map);
// The map of a pose, with probability p.
AffineMap MapOfPose(const MapPose& pose, double p);

// Pairs the maps of two keyframes by least total distance between their images of the unit square
// (a minimum-cost assignment); partner[i] is the map of `to` paired with map i of `from`, -1 for none.
// Every map of the smaller set gets a partner.
std::vector<int> MatchMaps(const std::vector<AffineMap>& from, const std::vector<AffineMap>& to);

enum class Ease { Smooth, Linear };

// How the clip runs: frames per segment and held at each keyframe, closed into a loop or not.
struct Timing {
  long long SegmentFrames = 60;  // a segment's frames, the first of them its starting keyframe
  long long HoldFrames = 0;      // the frames a keyframe stays still before its segment starts
  bool Loop = false;             // the last keyframe morphs back to the first
  Ease Easing = Ease::Smooth;
};
// Seconds times frames a second, rounded; "" or why the timing cannot make a clip.
std::string TimingOf(double seconds, double fps, double hold, bool loop, Ease ease, Timing& timing);
// keyframes * (segment + hold) with a loop; without, (keyframes - 1) * (segment + hold) + hold + 1, the
// last keyframe shown as one more frame (and held).
long long FrameCount(std::size_t keyframes, const Timing& timing);

// A clip prepared once from its keyframes: the matching of every segment and the motion's tangents.
struct Morph {
  struct Pair {
    int From, To;            // map indices in the segment's two keyframes; -1 where the map grows or shrinks
    MapPose Start, End;      // End's turn unwrapped to the shorter way from Start's
    double StartTangent[8];  // per segment, of turn, K0..K3, X, Y and probability; 0 for linear ease
    double EndTangent[8];
    double StartP, EndP;     // the probabilities at the ends, each keyframe's summing to 1
    double StartStretch, EndStretch;
  };
  struct Segment {
    std::vector<Pair> Pairs;
    bool AreaRule;  // both keyframes take the editor's probabilities from the areas
  };
  std::vector<MapSystem> Keyframes;
  std::vector<Segment> Segments;  // segment i runs from keyframe i to i + 1 (the last back to 0 in a loop)
  Timing Time;
};
// Keyframes: at least two, every map flat. Called once before any frame.
Morph PrepareMorph(const std::vector<MapSystem>& keyframes, const Timing& timing);
// The maps of frame `index` (0 to FrameCount - 1), probabilities set; a value of the morph and the index
// alone. Its form is the interchange form, so that the probabilities are used as given.
MapSystem FrameSystem(const Morph& morph, long long index);
