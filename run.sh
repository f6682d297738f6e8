#!/bin/sh
# Builds the editor and starts it.
set -e
cd "$(dirname "$0")"
scripts/install-packages.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBOXSHAPE_HELP_DIRECTORY="$PWD/doc" >/dev/null
cmake --build build -j"$(nproc)" --target boxshape boxshape-list
exec build/boxshape
