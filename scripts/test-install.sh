#!/usr/bin/env bash
# Makes the Debian package from the built tree (BUILD, default build/), checks
# it with lintian, installs it with apt-get, runs what it installed, validates
# the installed desktop files, and purges the package again, checking that
# nothing of it is left. Installing needs root: run by anyone else, it says so
# and tests nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build=$(realpath "${1:-build}")

if [ "$(id -u)" -ne 0 ]; then
  echo "test-install: SKIPPED: installing the package needs root; run as root to test it" >&2
  exit 0
fi
installed_status() {
  dpkg-query -W -f='${db:Status-Status}' norbix 2>/dev/null || true
}
if [ -n "$(installed_status)" ] && [ "$(installed_status)" != not-installed ]; then
  echo "test-install: a norbix package is on this machine already" \
    "($(installed_status)); remove it first: apt-get purge norbix" >&2
  exit 1
fi

work=$(mktemp -d)
installed=no
cleanup() {
  # A failed run leaves neither the package nor its files behind.
  if [ "$installed" = yes ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq norbix >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "test-install: FAILED: $*" >&2
  exit 1
}

echo "== package"
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log") ||
  { cat "$work/cpack.log" >&2; fail "cpack could not make the package"; }
packages=("$work"/package/norbix_*_amd64.deb)
[ "${#packages[@]}" -eq 1 ] && [ -f "${packages[0]}" ] || fail "no one norbix_*_amd64.deb from cpack"
deb=${packages[0]}
echo "$(basename "$deb")"
dpkg-deb --field "$deb" Depends Recommends

echo "== lintian"
lintian_status=0
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v 'running with root privileges' "$work/lintian.log" || echo "lintian: no tags"
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors"

echo "== install"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get install"; }
installed=yes
version=$(dpkg-query -W -f='${Version}' norbix)

# Exactly these files, nothing more and nothing less.
expected_files() {
  cat <<'EOF'
/usr/bin/norbix
/usr/bin/norbix-tool
/usr/lib/x86_64-linux-gnu/norbix/libNorbixCore.so
/usr/share/applications/org.example.Norbix.desktop
/usr/share/bash-completion/completions/norbix-tool
/usr/share/doc/norbix/changelog.gz
/usr/share/doc/norbix/copyright
/usr/share/icons/hicolor/128x128/apps/org.example.Norbix.png
/usr/share/icons/hicolor/16x16/apps/org.example.Norbix.png
/usr/share/icons/hicolor/256x256/apps/org.example.Norbix.png
/usr/share/icons/hicolor/32x32/apps/org.example.Norbix.png
/usr/share/icons/hicolor/48x48/apps/org.example.Norbix.png
/usr/share/icons/hicolor/64x64/apps/org.example.Norbix.png
/usr/share/icons/hicolor/scalable/apps/org.example.Norbix.svg
/usr/share/man/man1/norbix-tool.1.gz
/usr/share/man/man1/norbix.1.gz
/usr/share/metainfo/org.example.Norbix.metainfo.xml
/usr/share/norbix/Classic.syn
/usr/share/norbix/Default.syn
/usr/share/norbix/Grey.syn
/usr/share/norbix/help/guide.html
EOF
}
dpkg -L norbix | while read -r path; do [ -d "$path" ] || echo "$path"; done | sort >"$work/files"
expected_files | sort >"$work/expected"
diff -u "$work/expected" "$work/files" || fail "dpkg -L norbix lists other files than expected"
echo "dpkg -L norbix: $(wc -l <"$work/files") files, as expected"

echo "== norbix-tool"
[ "$(/usr/bin/norbix-tool --version)" = "norbix-tool $version" ] || fail "norbix-tool --version"
printf '%s\n' "Съешь же ещё этих мягких французских булок, да выпей чаю." \
  "Широкая электрификация южных губерний даст мощный толчок подъёму сельского хозяйства." \
  >"$work/russian.txt"
iconv -f UTF-8 -t KOI8-R "$work/russian.txt" >"$work/koi8.txt"
detected=$(/usr/bin/norbix-tool detect "$work/koi8.txt")
[ "$detected" = "3 KOI8-R" ] || fail "norbix-tool detect says '$detected' of a KOI8-R text"
/usr/bin/norbix-tool convert --from koi --to utf8 "$work/koi8.txt" >"$work/converted.txt"
cmp "$work/converted.txt" "$work/russian.txt" || fail "norbix-tool convert --from koi --to utf8"
echo "detect: $detected; convert --from koi --to utf8: the text as written"

echo "== norbix"
[ "$(env -u DISPLAY /usr/bin/norbix --version)" = "norbix $version" ] ||
  fail "norbix --version without a display"
(cd "$work" && /usr/bin/python3 -B "$source_dir/tests/outside/scenarios.py" /usr/bin/norbix \
  koi8_file_shown_with_profiles) || fail "the installed editor with a KOI8-R file"

echo "== manual pages and completion"
for page in norbix norbix-tool; do
  [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || fail "man does not find $page(1)"
  MANWIDTH=80 man --warnings -E UTF-8 -l "/usr/share/man/man1/$page.1.gz" 2>"$work/man.log" |
    grep -q '^ИМЯ' || fail "man -l $page.1.gz shows no page"
  [ ! -s "$work/man.log" ] || { cat "$work/man.log" >&2; fail "man warns about $page(1)"; }
done
# shellcheck disable=SC1091
completed=$(bash -c 'source /usr/share/bash-completion/completions/norbix-tool
  COMP_WORDS=(norbix-tool convert --from k); COMP_CWORD=3; _norbix_tool; echo "${COMPREPLY[*]}"')
[ "$completed" = koi ] || fail "bash completion of 'norbix-tool convert --from k' gives '$completed'"
echo "man -l: both pages; completion of 'norbix-tool convert --from k': $completed"

echo "== desktop-file-validate and appstreamcli validate"
desktop-file-validate /usr/share/applications/org.example.Norbix.desktop ||
  fail "desktop-file-validate"
echo "desktop-file-validate: no complaint"
appstreamcli validate --no-net /usr/share/metainfo/org.example.Norbix.metainfo.xml ||
  fail "appstreamcli validate"

echo "== purge"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq norbix >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get purge"; }
installed=no
[ "$(installed_status)" = not-installed ] || [ -z "$(installed_status)" ] ||
  fail "dpkg still knows norbix after the purge: $(installed_status)"
left=()
while read -r path; do
  [ ! -e "$path" ] || left+=("$path")
done <"$work/expected"
for folder in /usr/lib/x86_64-linux-gnu/norbix /usr/share/norbix /usr/share/doc/norbix; do
  [ ! -e "$folder" ] || left+=("$folder")
done
[ "${#left[@]}" -eq 0 ] || fail "left after the purge: ${left[*]}"
echo "nothing of norbix is left"
echo "test-install: passed"
