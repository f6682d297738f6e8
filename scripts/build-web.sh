#!/bin/sh
# Builds the editor's web page with Debian's Emscripten: the static files end up in build-web/site/, ready
# for any web server.
set -e
cd "$(dirname "$0")/.."
scripts/install-packages.sh
# Emscripten's JavaScript optimiser finds Debian's packaged acorn module only there.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBOXSHAPE_HELP_DIRECTORY=/help >/dev/null
cmake --build build-web -j"$(nproc)" --target boxshape-web
echo "web page: $PWD/build-web/site/"
