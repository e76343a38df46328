#!/usr/bin/env bash
# Installs what Norbix needs, builds it and starts the editor; an optional
# argument is the file to open.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target norbix norbix-tool
exec build/bin/norbix "$@"
