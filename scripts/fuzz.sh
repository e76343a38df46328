#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with Clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/, and runs each from its seed
# corpus for SECONDS (default 30). A finding stops the run with a failure and
# leaves the input that caused it in the current folder.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
bash scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNORBIX_FUZZ=ON -DNORBIX_BUILD_TESTS=OFF -DNORBIX_BUILD_BENCH=OFF
cmake --build build-fuzz --target fuzz
log=$(mktemp)
work=$(mktemp -d)
trap 'rm -rf "$work" "$log"' EXIT
for corpus in fuzz/corpus/*/; do
  target=$(basename "$corpus")
  # The seeds are copied, so that what the run learns stays out of the tree.
  rm -rf "${work:?}"/*
  cp "$corpus"* "$work"/
  # The highlighter's golden files seed the two RTF targets too.
  case "$target" in
    fuzz_pas_rtf) cp tests/syntax/golden/*.pas "$work"/ ;;
    fuzz_rtf_reader) cp tests/syntax/golden/*.rtf "$work"/ ;;
  esac
  echo "== $target, $seconds s"
  status=0
  "build-fuzz/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$work" >"$log" 2>&1 || status=$?
  grep -E '^stat::number_of_executed_units' "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "$target: finding, exit status $status" >&2
    exit 1
  fi
done
