#!/bin/sh
# Renders every example into doc/gallery/ as a small PNG, with the renderer of the build in build/ unless
# BOXSHAPE_RENDER names another.
set -e
cd "$(dirname "$0")/.."
render="${BOXSHAPE_RENDER:-build/boxshape-render}"
mkdir -p doc/gallery
for file in examples/*.box; do
  name="$(basename "$file" .box)"
  "$render" "$file" --size 360x270 --mode maps --seed 1 --threads 2 -o "doc/gallery/$name.png"
done
