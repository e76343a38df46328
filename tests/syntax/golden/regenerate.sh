#!/bin/sh
# Rewrites the expected RTF beside every Pascal source of this folder with the
# built norbix-tool and the default profile, as the golden-file test
# (tests/syntax/test_golden.cpp) highlights them. Run it only when the
# highlighter's output changes on purpose, and read the diff before
# committing it.
#
#   tests/syntax/golden/regenerate.sh [BUILD_FOLDER]    (default: build/)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../.." && pwd)
tool=${1:-$top/build}/bin/norbix-tool
profile=$top/syntax/Default.syn

if [ ! -x "$tool" ]; then
    echo "regenerate.sh: $tool not found; build norbix-tool first" >&2
    exit 1
fi

# A failed run leaves every expected file as it was.
trap 'rm -f "$here"/*.rtf.new' EXIT
for source in "$here"/*.pas; do
    "$tool" highlight --profile "$profile" "$source" >"${source%.pas}.rtf.new"
done
for new in "$here"/*.rtf.new; do
    mv "$new" "${new%.new}"
done
