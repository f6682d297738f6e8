#!/bin/sh
# Builds the Debian package boxshape_<version>_<arch>.deb with CPack in the folder given (default
# build-package), with Debian's hardening flags; dpkg-shlibdeps works out its Depends.
set -e
cd "$(dirname "$0")/.."
scripts/install-packages.sh
folder="${1:-build-package}"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF \
      -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
      -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
      -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$folder" -j"$(nproc)"
rm -f "$folder"/boxshape_*.deb
(cd "$folder" && cpack -G DEB >/dev/null)
ls "$folder"/boxshape_*.deb
