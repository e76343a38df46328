#!/usr/bin/env bash
# Installs every Debian 12 package Norbix needs to build, run, test and benchmark.
# This is the only place where packages are named.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-webengine-dev qt6-webengine-dev-tools
  qt6-translations-l10n qt6-l10n-tools
  libgtest-dev googletest
  fonts-wine fonts-liberation fonts-dejavu-core adwaita-icon-theme
  xvfb xauth imagemagick x11-utils
  xdotool x11-xkb-utils python3 python3-gi gir1.2-atspi-2.0 at-spi2-core dbus
  libx11-dev libxtst-dev libxdamage-dev
  highlight python3-pygments enca uchardet fpc-source gnuplot-nox time
  mousepad featherpad gedit
  libc-bin
  clang libclang-rt-14-dev strace acl attr gcovr linux-perf
  librsvg2-bin desktop-file-utils appstream man-db poppler-utils
  dpkg-dev file lintian
  g++-mingw-w64-x86-64-posix wine64 locales
)

if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
else
  sudo_cmd=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The Windows tests also run on a Russian system (code page 1251), which Wine
# takes from a Russian locale of the host.
if ! locale -a | grep -qi '^ru_RU\.utf-\?8$'; then
  "${sudo_cmd[@]}" localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
fi
