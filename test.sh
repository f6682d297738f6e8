#!/bin/sh
# Builds everything and runs every test: the plain build with the window tests, the Debian package, a
# sanitizer build, a short fuzzing run of the parameter-file reader and of boxshape-render's interchange
# reader, and the web page in headless Chromium.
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
cmake --build build-sanitize -j"$jobs" --target boxshape_tests boxshape-replay
cmake --build build-sanitize -j"$jobs" --target render_tests boxshape-render
(cd build-sanitize && ctest -j"$jobs" --output-on-failure)

CXX=clang++ cmake -S . -B build-fuzz -DBOXSHAPE_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target param_reader_fuzz
rm -rf build-fuzz/corpus && cp -r fuzz/corpus build-fuzz/corpus
build-fuzz/param_reader_fuzz -max_total_time=60 -max_len=4096 build-fuzz/corpus 2>build-fuzz/fuzz.log ||
  { tail -n 40 build-fuzz/fuzz.log; exit 1; }
echo "fuzzing: $(grep -c . build-fuzz/fuzz.log) log lines, no crash, hang or sanitizer report"

# The IFS interchange reader of boxshape-render.
cmake --build build-fuzz -j"$jobs" --target ifs_reader_fuzz
rm -rf build-fuzz/ifs_corpus && cp -r fuzz/ifs_corpus build-fuzz/ifs_corpus
build-fuzz/ifs_reader_fuzz -max_total_time=30 -max_len=4096 build-fuzz/ifs_corpus 2>build-fuzz/ifs_fuzz.log ||
  { tail -n 40 build-fuzz/ifs_fuzz.log; exit 1; }
echo "fuzzing the interchange reader: no crash, hang or sanitizer report"

# The web page in headless Chromium, its pictures against the scripted driver built above.
scripts/build-web.sh
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
node tests/web/page_test.js build-web/site build/boxshape-replay
