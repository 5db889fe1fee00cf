#!/usr/bin/env bash
# Builds the Debian package: a Release build of the three programs into
# build/package, hardened with Debian's default flags, then cpack -G DEB.
# Prints the path of the .deb on standard output; everything else goes to
# standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
install_deps >&2

build=build/package
# Debian's compiler and linker flags (-O2, fortify, stack protector, relro,
# now); Release adds only NDEBUG to them. Warnings stay warnings here: fortify
# adds glibc's unused-result checks, and tools/test.sh is the -Werror build.
CXXFLAGS=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)
CPPFLAGS=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)
LDFLAGS=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)
export CXXFLAGS="$CXXFLAGS $CPPFLAGS" LDFLAGS

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
    -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF -DOPENFRAME_BUILD_BENCH=OFF >&2
cmake --build "$build" -j"$(nproc)" >&2
(cd "$build" && cpack -G DEB) >&2
deb=$(ls -t "$build"/openframe-panel_*.deb | head -n1)
echo "$deb"
