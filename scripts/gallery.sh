#!/bin/sh
# Renders every example into doc/gallery/ as a small PNG with the default shading, two blend-mode posters
# and a construction, with the renderer of the build in build/ unless BOXSHAPE_RENDER names another.
set -e
cd "$(dirname "$0")/.."
render="${BOXSHAPE_RENDER:-build/boxshape-render}"
mkdir -p doc/gallery
for file in examples/*.box; do
  name="$(basename "$file" .box)"
  "$render" "$file" --size 360x270 --mode maps --seed 1 --threads 2 -o "doc/gallery/$name.png"
done
"$render" examples/fern.box --size 720x540 --supersample 2 --mode blend --palette spectrum --seed 1 --threads 2 \
  -o doc/gallery/poster-fern-blend.png
"$render" examples/crystal.box --size 720x540 --supersample 2 --mode blend --palette sunset --invert --seed 1 --threads 2 \
  -o doc/gallery/poster-crystal-blend.png
"$render" examples/sierpinski.box --size 1440x300 --supersample 2 --mode construction --depth 4 --steps --fill \
  -o doc/gallery/construction-sierpinski.png
