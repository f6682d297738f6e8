#!/bin/sh
# Installs the Debian packages that building, running and testing need, when they are missing.
set -e
packages="build-essential cmake pkg-config libsdl2-dev libgtest-dev googletest libbenchmark-dev xvfb xauth xdotool imagemagick clang libclang-rt-14-dev python3"
# boxshape-render
packages="$packages libpng-dev libcli11-dev libpcg-cpp-dev"
# boxshape-fit
packages="$packages libnlopt-dev libeigen3-dev"
# boxshape-animate: dlib's assignment, FFmpeg's libraries to encode, ffprobe for the tests, and the
# engines that spread a clip over machines (the Slurm test, GNU parallel in the README).
packages="$packages libdlib-dev libavcodec-dev libavformat-dev libavfilter-dev libswscale-dev libavutil-dev ffmpeg slurm-wlm munge parallel"
# The web page: Emscripten builds it, Chromium runs its tests, npm installs their driver.
packages="$packages emscripten chromium"
command -v npm >/dev/null 2>&1 || packages="$packages npm"
# The save tests: setfattr gives a file an extended attribute.
packages="$packages attr"
# Packaging and checking the release: dpkg-shlibdeps, lintian, man and lexgrog.
packages="$packages dpkg-dev lintian man-db"
missing=""
for package in $packages; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
as_root=""
[ "$(id -u)" = 0 ] || as_root="sudo"
$as_root apt-get update -qq
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq $missing
