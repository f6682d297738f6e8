#!/bin/sh
# Builds the editor in this checkout and starts it in the caller's working folder, where it saves and
# loads its files.
set -e
checkout=$(cd "$(dirname "$0")" && pwd)
"$checkout/scripts/install-packages.sh"
cmake -S "$checkout" -B "$checkout/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBOXSHAPE_HELP_DIRECTORY="$checkout/doc" >/dev/null
cmake --build "$checkout/build" -j"$(nproc)" --target boxshape boxshape-list
exec "$checkout/build/boxshape"
