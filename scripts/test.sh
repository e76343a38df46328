#!/usr/bin/env bash
# Installs what Norbix needs, builds everything and runs the whole test suite.
# With --sanitize the build and the tests use AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-sanitize/. Without it, the Debian
# package is then made from build/, installed, tried and purged
# (scripts/test-install.sh, as root only), and the Windows build is made and
# tested under Wine (scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
options=()
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  options+=(-DNORBIX_SANITIZE=ON)
  # The browser engine (a system library built without the sanitizer) frees
  # some of its own objects by a size the checker does not see allocated.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-new_delete_type_mismatch=0}"
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/support/lsan.supp}"
fi
bash scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
if [ "$build" = build ]; then
  bash scripts/test-install.sh "$build"
  # The parts without Qt built for Windows and tested under Wine, against
  # this build's norbix-tool.
  bash scripts/test-windows.sh "$build"
fi
