#!/usr/bin/env bash
# Installs the Debian packages the program and its tests need; quiet and quick when all are present.
set -euo pipefail
PKGS=(cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-websockets-dev
  qt6-multimedia-dev qt6-httpserver-dev qt6-image-formats-plugins
  libhunspell-dev hunspell-en-us hunspell-en-gb libfreexl-dev libgsf-1-dev
  xvfb xauth fonts-dejavu-core fonts-liberation imagemagick socat liblo-tools python3-websockets
  iproute2 util-linux xdg-utils
  poppler-utils
  libxlsxwriter-dev libminizip-dev python3-openpyxl libreoffice-calc-nogui
  dpkg-dev debootstrap desktop-file-utils appstream
  clang libclang-rt-14-dev
  libqrencode-dev chromium chromium-driver python3-selenium
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav gstreamer1.0-tools)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
