#!/usr/bin/env bash
# Builds everything that needs no Qt for 64-bit Windows with mingw-w64, in
# build-windows/, and tests it under Wine: the suites of those layers, the
# registry read back with `reg query`, and norbix-tool.exe against the Linux
# build's norbix-tool (LINUX_BUILD, default build/, built first by the caller).
# Checks too that NorbixCore.dll exports what the Linux library does, that
# the files need no DLL of the compiler, and that the code outside the POSIX
# back-ends includes no POSIX header.
#   scripts/test-windows.sh [LINUX_BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
linux_build=${1:-build}
build=build-windows
started=$SECONDS

mkdir -p "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DNORBIX_GUI=OFF -DNORBIX_BUILD_BENCH=OFF -DNORBIX_WERROR=ON \
  -DNORBIX_LINUX_TOOL="$PWD/$linux_build/bin/norbix-tool" > "$build/configure.log" ||
  { cat "$build/configure.log"; exit 1; }
# POSIX headers (unistd.h, fcntl.h, pwd.h, sys/*.h) only in the POSIX
# back-ends: no file that Windows builds names one (but the Windows
# back-ends, for the C run time's own fcntl.h), nor any window code, which
# has Qt's portable calls instead.
windows_sources=$(sed -n 's/^ *"file": "\(.*\)",*$/\1/p' "$build/compile_commands.json")
offenders=
for file in $(grep -rlE '#include <(unistd|fcntl|pwd)\.h>|#include <sys/' \
                --include='*.cpp' --include='*.h' --include='*.hpp' \
                app codepage editor platform settings syntax cli tools); do
  case "$file" in */windows/*) continue ;; esac
  if grep -q '#include <Q' "$file" || grep -qxF "$PWD/$file" <<< "$windows_sources"; then
    offenders+="$file"$'\n'
  fi
done
if [ -n "$offenders" ]; then
  echo "POSIX headers outside the POSIX back-ends:" >&2
  echo -n "$offenders" >&2
  exit 1
fi
cmake --build "$build"

# The same functions under the same names as the Linux library.
objdump=x86_64-w64-mingw32-objdump
windows_exports=$($objdump -p "$build/bin/NorbixCore.dll" |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort)
linux_exports=$(nm -D --defined-only "$(find "$linux_build" -name 'libNorbixCore.so' | head -n 1)" |
  awk '$2 == "T" { print $3 }' | sort)
if [ "$windows_exports" != "$linux_exports" ] || [ -z "$windows_exports" ]; then
  echo "NorbixCore.dll exports differ from libNorbixCore.so:" >&2
  diff <(echo "$linux_exports") <(echo "$windows_exports") >&2 || true
  exit 1
fi
echo "NorbixCore.dll exports the $(echo "$windows_exports" | wc -l) functions of libNorbixCore.so"
# Only the system's own DLLs (and ours): the compiler's run time is inside.
for file in "$build"/bin/*.exe "$build"/bin/NorbixCore.dll; do
  foreign=$($objdump -p "$file" | sed -n 's/^\s*DLL Name: //p' |
    grep -viE '^(kernel32|msvcrt|bcrypt|advapi32|user32|gdi32|shell32|ole32|oleaut32|ws2_32|NorbixCore)\.dll$' || true)
  if [ -n "$foreign" ]; then
    echo "$file needs DLLs a bare Windows lacks: $foreign" >&2
    exit 1
  fi
done

# A fresh, quiet Wine of our own, ended whatever happens.
export WINEPREFIX="$PWD/$build/wine" WINEDEBUG=-all PATH="/usr/lib/wine:$PATH"
rm -rf "$WINEPREFIX"
trap 'wineserver -k 2>/dev/null || true' EXIT
wine64 wineboot --init > /dev/null 2>&1
wineserver -w

log="$build/ctest.log"
status=0
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure -V > "$log" 2>&1 || status=$?
grep -E '^ *[0-9]+/[0-9]+ Test' "$log" | sed 's/^ */  /' || true
grep -E '([0-9]+ passed, [0-9]+ failed|values read back)' "$log" | sed 's/^[0-9]*: /  /' | sort -u || true
if [ "$status" -ne 0 ]; then
  grep -E '\[  FAILED  \]|Failure|failed' "$log" | head -n 50 >&2 || true
fi
cases=$(awk '/^[0-9]+: \[  PASSED  \] [0-9]+ tests?/ { sum += $5 } END { print sum + 0 }' "$log")
skipped=$(awk '/^[0-9]+: \[  SKIPPED \] [0-9]+ tests?/ { sum += $5 } END { print sum + 0 }' "$log")
failed=$( (grep -E '^[0-9]+: \[  FAILED  \] [A-Za-z]' "$log" || true) | sed 's/ (.*//' | sort -u | wc -l)
echo "Under Wine: $cases GoogleTest cases passed, $skipped skipped, $failed failed;" \
     "$(grep -E '^[0-9]+% tests passed' "$log" || echo 'ctest did not finish')"
echo "Windows build and tests took $((SECONDS - started)) s"
exit "$status"
