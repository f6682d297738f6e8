#!/bin/sh
# Builds everything and runs every test: the plain build with the window tests, the Debian package, a
# sanitizer build, a short fuzzing run of the parameter-file reader and of boxshape-render's interchange
# reader and picture-settings reader, and the web page in headless Chromium.
set -e
cd "$(dirname "$0")"
scripts/install-packages.sh
jobs="$(nproc)"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBOXSHAPE_HELP_DIRECTORY="$PWD/doc" >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest -j"$jobs" --output-on-failure)

# The Debian package, unpacked into a scratch root and tried there.
scripts/package.sh build-package >/dev/null
tests/package_test.sh build-package/boxshape_*.deb

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DBOXSHAPE_SANITIZE=ON -DBOXSHAPE_WINDOW_TESTS=OFF >/dev/null
cmake --build build-sanitize -j"$jobs" --target boxshape_tests boxshape-replay render_tests boxshape-render fit_tests boxshape-fit animate_tests boxshape-animate
(cd build-sanitize && ctest -j"$jobs" --output-on-failure)

# fuzz TARGET CORPUS SECONDS: runs a fuzz target on a scratch copy of its seed corpus in fuzz/.
fuzz() {
  cmake --build build-fuzz -j"$jobs" --target "$1"
  rm -rf "build-fuzz/$2" && cp -r "fuzz/$2" "build-fuzz/$2"
  "build-fuzz/$1" -max_total_time="$3" -max_len=4096 "build-fuzz/$2" 2>"build-fuzz/$1.log" ||
    { tail -n 40 "build-fuzz/$1.log"; exit 1; }
  echo "fuzzing $1: $(grep -c . "build-fuzz/$1.log") log lines, no crash, hang or sanitizer report"
}
CXX=clang++ cmake -S . -B build-fuzz -DBOXSHAPE_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
fuzz param_reader_fuzz corpus 60
fuzz ifs_reader_fuzz ifs_corpus 30

# The web page in headless Chromium, its pictures against the scripted driver built above; first the
# page's own chaos kernel against the portable one, in Node.
scripts/build-web.sh
# Emscripten's JavaScript optimiser finds Debian's packaged acorn module only there.
NODE_PATH=/usr/share/nodejs cmake --build build-web -j"$jobs" --target chaos_kernel_wasm_test
node build-web/chaos_kernel_wasm_test.js
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
node tests/web/page_test.js build-web/site build/boxshape-replay
