#!/bin/sh
# Builds the editor's web page with Debian's Emscripten: the static files end up in build-web/site/, ready
# for any web server.
set -e
cd "$(dirname "$0")/.."
scripts/install-packages.sh
# Emscripten's JavaScript optimiser finds Debian's packaged acorn module only there.
export NODE_PATH=/usr/share/nodejs
# F4's optimiser, compiled for the page from Debian's source package.
scripts/debian-source.sh nlopt build-web/sources >/dev/null
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBOXSHAPE_HELP_DIRECTORY=/help \
  -DNLOPT_SOURCE="$PWD/build-web/sources/nlopt" >/dev/null
cmake --build build-web -j"$(nproc)" --target boxshape-web
echo "web page: $PWD/build-web/site/"
