#!/bin/bash
# The fitting benchmark: silhouettes of example sets rendered by boxshape-render and plain shapes drawn by
# ImageMagick, all 256 x 256, each fitted by boxshape-fit on 2 threads; writes doc/fit.md with a table and
# each target beside its fitted attractor (doc/fit/). The build in build/ unless BOXSHAPE_BUILD names another.
# Usage: scripts/fit-benchmark.sh [TARGET_NAME...]   (default: all)
set -eu
cd "$(dirname "$0")/.."
build="${BOXSHAPE_BUILD:-build}"
threads=2
mkdir -p doc/fit
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

examples="sierpinski carpet koch dragon levy twindragon crystal tree"
plain="disc square triangle letter-l"
names="${*:-$examples $plain}"

# A plain shape as black on white.
draw() {
  case "$1" in
    disc) shape="circle 128,128 128,28" ;;
    square) shape="rectangle 38,38 217,217" ;;
    triangle) shape="polygon 128,28 228,214 28,214" ;;
    letter-l) shape="polygon 58,28 118,28 118,168 198,168 198,228 58,228" ;;
  esac
  convert -size 256x256 xc:white -fill black -draw "$shape" -type bilevel "PNG8:$2"
}

rows=""
for name in $names; do
  target="doc/fit/$name-target.png"
  maps=()
  if [ -f "examples/$name.box" ]; then
    "$build/boxshape-render" "examples/$name.box" --size 256x256 --mode dots --invert --threads $threads -o "$target"
    maps=(--maps "$(head -1 "examples/$name.box" | tr -d ' \r')")
  else
    draw "$name" "$target"
  fi
  start=$(date +%s.%N)
  "$build/boxshape-fit" "$target" "${maps[@]}" --threads $threads -o "doc/fit/$name.box" >"$work/$name.out"
  seconds=$(awk "BEGIN { print $(date +%s.%N) - $start }")
  "$build/boxshape-render" "doc/fit/$name.box" --window 0,0,1,1 --size 256x256 --mode dots --invert --threads $threads \
    -o "$work/$name-fit.png"
  convert "$target" "$work/$name-fit.png" -bordercolor grey60 -border 1 +append "doc/fit/$name.png"
  rm "$target"
  count=$(sed -n 's/^maps: //p' "$work/$name.out")
  iou=$(sed -n 's/^IoU: \([0-9.]*\).*/\1/p' "$work/$name.out")
  rows="$rows| $name | ${maps[1]:-auto} | $count | $iou | $(printf '%.1f' "$seconds") | ![$name](fit/$name.png) |
"
  echo "$name: $count maps, IoU $iou, $(printf '%.1f' "$seconds") s"
done

cat > doc/fit.md <<MD
# Fitting maps to a shape: the benchmark

\`scripts/fit-benchmark.sh\` makes every target at 256 x 256: the example sets' silhouettes are drawn by
\`boxshape-render --mode dots --invert\`, the plain shapes by ImageMagick. \`boxshape-fit\` fits each on
$threads threads with its default time (60 s) and seed; an example gets its own number of maps, a plain shape
the tool's own choice from 2 to 8. IoU compares the fitted attractor with the shape as cells of the
160 x 160 working grid. Seconds are wall-clock on a machine shared with other builds, so they vary.
Each picture: the target, then the fitted attractor drawn by \`boxshape-render --window 0,0,1,1\`; the fitted
files lie beside the pictures (\`doc/fit/NAME.box\`).

| target | maps given | maps | IoU | seconds | target and fit |
|---|---|---|---|---|---|
$rows
MD
