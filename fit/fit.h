// Fitting maps to a shape by the collage: the target, its score, a start, and refinement in slices.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "fit/shape.h"
#include "render/map_system.h"

// Every fitted map's largest singular value stays at or below this, with room for rounding to the file.
constexpr double MostStretch = 0.895;

struct SamplePoint {
  float X, Y;
};

// What the score reads, prepared once for a shape.
struct FitTarget {
  int Side = 0;
  std::vector<float> Distance;       // to the shape, per cell (DistanceToShape)
  std::vector<SamplePoint> Samples;  // cell centres inside the shape, evenly thinned
  double CentreX = 0, CentreY = 0;   // the shape's centroid
  double Covariance[3] = {};         // its second moments: xx, xy, yy
  int Pixels = 0;                    // the picture's longer side as the judge draws it; 0: not known
};

// The shape must have an inside cell.
FitTarget PrepareTarget(const ShapeGrid& shape);

// The collage's error: how far the maps' copies of the shape reach outside it, plus how far the shape
// lies from the nearest copy, both squared distances averaged over the samples. 0 for a perfect cover.
double CollageScore(const FitTarget& target, const std::vector<AffineMap>& maps);

// The maps with map `which` moved (its linear part kept) so that it carries the shape's centroid onto the
// sample farthest from every other copy: a jump out of a cover that is stuck with a gap in it.
std::vector<AffineMap> MovedToLargestGap(const FitTarget& target, std::vector<AffineMap> maps, int which);

// Share of the shape's cells inside some copy, and of the copies' cells outside the shape (rasterised).
struct Coverage {
  double Covered, Spilled;
};
Coverage CollageCoverage(const ShapeGrid& shape, const std::vector<AffineMap>& maps);

// A start of `count` maps: the shape's cells split by k-means (seeded), and for each part the candidate
// that scores best: the map carrying the shape's second-moment ellipse onto the part's in each of its four
// orientations, or the even shrink to the part's area in each of the eight quarter turns and mirrors.
// Contractive; P from the areas.
std::vector<AffineMap> StartingMaps(const ShapeGrid& shape, const FitTarget& target, int count, std::uint64_t seed);

// A start that follows a branching shape's structure: its skeleton (by thinning) cut at the forks into
// branches, each the image of the whole shape, its length and direction giving the map's scale and turn,
// its width the thin direction (a trunk gets a thin map). The seed picks `count` of the heaviest branches;
// when there are fewer, the rest are StartingMaps' maps. Empty when the skeleton has no fork. P from the
// areas. boxshape-fit tries these beside the k-means starts and keeps what the attractor judges best.
std::vector<AffineMap> BranchStartingMaps(const ShapeGrid& shape, const FitTarget& target, int count, std::uint64_t seed);

// A start from the shape's own self-similar pieces: among the similarities (a few scales, turns, mirrored
// or not) that carry the whole inside itself, `count` chosen greedily by the samples they cover, the seed
// choosing among the best few. Empty when no copy lies inside. P from the areas.
std::vector<AffineMap> SelfSimilarStartingMaps(const ShapeGrid& shape, const FitTarget& target, int count,
                                               std::uint64_t seed);

// The maps that may carry the whole shape onto a part of it (cells of the shape's grid, not empty): the whole's
// second-moment ellipse onto the part's in eight ways (each axis either way, the whole's long axis along the
// part's or across it), then the even shrink to the part's size in the eight quarter turns and mirrors. Used
// to give a map that covers nothing of its own a place where the others leave the shape bare. Empty for an
// empty part. P is 0.
std::vector<AffineMap> MapsOntoPart(const FitTarget& target, const std::vector<std::uint8_t>& part);

// The maps that carry the whole shape onto each of the few heaviest branches of its skeleton, in the eight
// ways of BranchStartingMaps' trunk: the places a junk map may take. Empty when the skeleton has no fork.
std::vector<AffineMap> MapsOntoBranches(const ShapeGrid& shape, const FitTarget& target);

// The similarities that carry the whole shape inside itself (the candidates of SelfSimilarStartingMaps),
// with the samples each one's copy covers.
struct WholeCopies {
  std::vector<AffineMap> Maps;
  std::vector<std::vector<std::uint8_t>> Covered;
};
WholeCopies CopiesOfTheWhole(const ShapeGrid& shape, const FitTarget& target);
// At most `most` of the copies, those that cover the most samples the given maps' copies leave bare first:
// places a map may take that keep the shape's own structure. P is 0.
std::vector<AffineMap> CopiesFillingGaps(const FitTarget& target, const WholeCopies& copies, const std::vector<AffineMap>& maps,
                                         std::size_t most);

// The eight maps that carry the whole shape's ellipse onto the same ellipse as m does, each axis either way
// and the whole's long axis along or across: the same place and size with the shape turned in it, such as a
// trunk that holds the whole upright rather than across. P is 0.
std::vector<AffineMap> TurnedMaps(const FitTarget& target, const AffineMap& m);

// A local search of all maps together that runs in slices: each slice is one bounded run of BOBYQA from
// the best so far; a slice that gains nothing halves the step. The number of maps is kept.
struct Refinement {
  const FitTarget* Target = nullptr;
  std::vector<double> Best;           // six numbers a map: turn, stretches, turn, image of the centroid
  std::vector<double> Lower, Upper;
  double BestScore = 0;
  double Step = 1;                    // of the first step sizes
  long long Evaluations = 0;
  bool Finished = false;              // the step has shrunk below what the grid can tell apart
  const std::atomic<bool>* Stop = nullptr;  // when set, a slice ends at its next evaluation
};

// Starts from the given maps, each made contractive first (its stretches cut to MostStretch); the target
// must outlive the refinement. Used by boxshape-fit for every start and meant for the editor's fit of its
// boxes.
Refinement StartRefinement(const FitTarget& target, const std::vector<AffineMap>& maps);
// One slice of at most `evaluations` scores; the caller shows progress and polls between slices. Returns
// false once Finished.
bool RefineSlice(Refinement& refinement, int evaluations);
// The best maps so far, P from the areas.
std::vector<AffineMap> RefinedMaps(const Refinement& refinement);

// Where an attractor is judged: the frame of a width x height target picture, and the chaos game's seed
// and threads.
struct AttractorFrame {
  int Width, Height;
  std::uint64_t Seed;
  int Threads;
};

// The longer side, in pixels, of the picture AttractorGrid draws for a width x height frame.
int JudgedSide(int width, int height);

// The attractor of the maps as cells of a side x side grid: drawn by the renderer's chaos game as a picture
// in the target's frame (at most 1024 pixels a side), then placed on the grid as the target was. The same
// maps and frame give the same grid on every run, on any number of threads.
ShapeGrid AttractorGrid(const std::vector<AffineMap>& maps, const std::vector<double>& probabilities,
                        const AttractorFrame& frame, int side);
// The attractor's IoU with the shape on the shape's grid: what the user sees of a fit.
double AttractorOverlap(const std::vector<AffineMap>& maps, const std::vector<double>& probabilities,
                        const AttractorFrame& frame, const ShapeGrid& shape);

// The attractor drawn on a side x side grid over the unit square, few points and on one thread: quick
// enough to be a score. Drawn on `pixels` a side, the target's (FitTarget::Pixels), or when 0 on twice the
// grid's side. P must sum to 1.
ShapeGrid AttractorOnGrid(const std::vector<AffineMap>& maps, int side, int pixels = 0);
// The attractor's own error against the shape on the grid: 1 - IoU, plus a little of how far its cells lie
// from the shape and the shape's cells from it, averaged. 0 when they are the same cells.
double AttractorError(const FitTarget& target, const ShapeGrid& shape, const std::vector<AffineMap>& maps);
// After the collage's refinement, which cannot see the gaps and overlaps of the attractor a cover makes: a
// derivative-free local search (NLopt's Sbplx) of all maps' coefficients on AttractorError, at most
// `evaluations` draws, ended early by the stop flag or the deadline. Maps stay contractive (MostStretch);
// the best found is returned, P from the areas, or the given maps when nothing scored better.
std::vector<AffineMap> RefineByAttractor(const FitTarget& target, const ShapeGrid& shape, const std::vector<AffineMap>& maps,
                                         int evaluations, const std::atomic<bool>* stop,
                                         std::chrono::steady_clock::time_point deadline);

// The maps that cover nothing of their own, by number: tiny (their whole image within a cell), or such
// that the attractor drawn without them (AttractorOnGrid) has an IoU with the shape about as high.
std::vector<int> JunkMaps(const ShapeGrid& shape, const std::vector<AffineMap>& maps);

// What the collage cannot find, judged by the attractor: each junk map moved onto the largest part of the
// shape the others' attractor leaves bare (MapsOntoPart) or, when that is no better and keepCount is
// false, dropped; then each map put in the place of the copies (CopiesFillingGaps; none when null), and
// turned in its place (TurnedMaps); each move kept only when AttractorError falls; then RefineByAttractor.
// Used by boxshape-fit on the covers it confirms. P from the areas.
std::vector<AffineMap> ReworkByAttractor(const FitTarget& target, const ShapeGrid& shape, std::vector<AffineMap> maps,
                                         bool keepCount, const WholeCopies* copies, int evaluations,
                                         const std::atomic<bool>* stop, std::chrono::steady_clock::time_point deadline);
