#!/bin/bash
# The fitting benchmark: silhouettes of example sets and of the branching sets in bench/fit-targets rendered
# by boxshape-render, and plain shapes drawn by ImageMagick, all 256 x 256, each fitted by boxshape-fit on 2
# threads; writes doc/fit.md with a table and each target beside its fitted attractor (doc/fit/). The build
# in build/ unless BOXSHAPE_BUILD names another; BOXSHAPE_FIT_TIME gives each fit's seconds (default 60).
# Usage: scripts/fit-benchmark.sh [TARGET_NAME...]   (default: all)
set -eu
cd "$(dirname "$0")/.."
build="${BOXSHAPE_BUILD:-build}"
threads=2
seconds_each="${BOXSHAPE_FIT_TIME:-60}"
mkdir -p doc/fit
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

examples="sierpinski carpet koch dragon levy twindragon crystal tree"
branching="tree4 bush frond"
plain="disc square triangle letter-l"
names="${*:-$examples $branching $plain}"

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

# IoU of the dark pixels of two pictures of the same size, per pixel and on a coarse grid of cells of
# `block` x `block` pixels, a cell dark when any of its pixels is.
overlap() {
  python3 - "$1" "$2" <<'PY'
import subprocess, sys
def dark(path):
    text = subprocess.run(["convert", path, "-colorspace", "gray", "-depth", "8", "-compress", "none", "pgm:-"],
                          check=True, capture_output=True, text=True).stdout.split()
    width, height = int(text[1]), int(text[2])
    return width, height, [int(v) < 128 for v in text[4:4 + width * height]]
def iou(a, b):
    either = sum(x or y for x, y in zip(a, b))
    return sum(x and y for x, y in zip(a, b)) / either if either else 1.0
width, height, a = dark(sys.argv[1])
_, _, b = dark(sys.argv[2])
block = 8
def coarse(cells):
    return [any(cells[(y + j) * width + x + i] for j in range(block) for i in range(block))
            for y in range(0, height, block) for x in range(0, width, block)]
print("%.4f %.4f" % (iou(a, b), iou(coarse(a), coarse(b))))
PY
}

rows=""
for name in $names; do
  target="doc/fit/$name-target.png"
  maps=()
  set_file="examples/$name.box"
  [ -f "$set_file" ] || set_file="bench/fit-targets/$name.box"
  if [ -f "$set_file" ]; then
    "$build/boxshape-render" "$set_file" --size 256x256 --mode dots --invert --threads $threads -o "$target"
    maps=(--maps "$(head -1 "$set_file" | tr -d ' \r')")
  else
    draw "$name" "$target"
  fi
  start=$(date +%s.%N)
  "$build/boxshape-fit" "$target" "${maps[@]}" --time "$seconds_each" --threads $threads -o "doc/fit/$name.box" >"$work/$name.out"
  seconds=$(awk "BEGIN { print $(date +%s.%N) - $start }")
  "$build/boxshape-render" "doc/fit/$name.box" --window 0,0,1,1 --size 256x256 --mode dots --invert --threads $threads \
    -o "$work/$name-fit.png"
  read -r pixel_iou coarse_iou <<<"$(overlap "$target" "$work/$name-fit.png")"
  convert "$target" "$work/$name-fit.png" -bordercolor grey60 -border 1 +append "doc/fit/$name.png"
  rm "$target"
  count=$(sed -n 's/^maps: //p' "$work/$name.out")
  iou=$(sed -n 's/^IoU: \([0-9.]*\).*/\1/p' "$work/$name.out")
  rows="$rows| $name | ${maps[1]:-auto} | $count | $iou | $pixel_iou | $coarse_iou | $(printf '%.1f' "$seconds") | ![$name](fit/$name.png) |
"
  echo "$name: $count maps, IoU $iou, per pixel $pixel_iou, coarse $coarse_iou, $(printf '%.1f' "$seconds") s"
done

cat > doc/fit.md <<MD
# Fitting maps to a shape: the benchmark

\`scripts/fit-benchmark.sh\` makes every target at 256 x 256: the example sets' silhouettes and three
branching sets of \`bench/fit-targets\` (tree4: a trunk and three branches; bush: a short trunk and four;
frond: a stem, its tip and two leaflets) are drawn by \`boxshape-render --mode dots --invert\`, the plain
shapes by ImageMagick. \`boxshape-fit\` fits each on $threads threads for $seconds_each s with its default seed; a
set gets its own number of maps, a plain shape the tool's own choice from 2 to 8. IoU compares the fitted
attractor with the shape as cells of the 160 x 160 working grid (the tool's report); per pixel, the
fitted attractor drawn at 256 x 256 with the target's dark pixels; coarse, the same on a 32 x 32 grid of
8 x 8-pixel cells, a cell dark when any of its pixels is. Seconds are wall-clock on a machine shared with
other builds, so they vary.
Each picture: the target, then the fitted attractor drawn by \`boxshape-render --window 0,0,1,1\`; the fitted
files lie beside the pictures (\`doc/fit/NAME.box\`).

| target | maps given | maps | IoU | IoU per pixel | IoU coarse | seconds | target and fit |
|---|---|---|---|---|---|---|---|
$rows
MD
