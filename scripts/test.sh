#!/usr/bin/env bash
# Installs what Norbix needs, builds everything and runs the whole test suite.
# With --sanitize the build and the tests use AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-sanitize/. With --coverage they count
# which lines and branches ran, in build-coverage/, and the line and branch
# coverage of each source folder is printed and written to
# build-coverage/coverage.txt. Without either, the Debian package is then
# made from build/, installed, tried and purged (scripts/test-install.sh, as
# root only), and the Windows build is made and tested under Wine
# (scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build
type=RelWithDebInfo
# A warning fails the build, in each of the three.
options=(-DNORBIX_WERROR=ON)
case "${1:-}" in
  --sanitize)
    build=build-sanitize
    options+=(-DNORBIX_SANITIZE=ON)
    # The browser engine (a system library built without the sanitizer) frees
    # some of its own objects by a size the checker does not see allocated.
    export ASAN_OPTIONS="${ASAN_OPTIONS:-new_delete_type_mismatch=0}"
    export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/support/lsan.supp}"
    ;;
  --coverage)
    build=build-coverage
    # Unoptimised, so that each line counts as the source reads.
    type=Debug
    options+=(-DNORBIX_COVERAGE=ON -DNORBIX_BUILD_BENCH=OFF)
    ;;
  "") ;;
  *)
    echo "usage: $0 [--sanitize | --coverage]" >&2
    exit 2
    ;;
esac
bash scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${options[@]}"
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
if [ "$build" = build-coverage ]; then
  # Counts of an earlier run would add to this one's.
  find "$build" -name '*.gcda' -delete
  status=0
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=$?
  python3 scripts/coverage.py "$build"
  exit "$status"
fi
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
if [ "$build" = build ]; then
  bash scripts/test-install.sh "$build"
  # The parts without Qt built for Windows and tested under Wine, against
  # this build's norbix-tool.
  bash scripts/test-windows.sh "$build"
fi
