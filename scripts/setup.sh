#!/usr/bin/env bash
# Installs every Debian package the project needs and builds it into build/.
# This is the one place that lists the packages.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsdl2-dev libimgui-dev libpng-dev libopenmpt-dev libmpg123-dev
  pasmo opense-basic
  unzip p7zip-full zip
  zmakebas fuse-emulator-utils
  xvfb xdotool libx11-dev
  imagemagick
  z80dasm
  dosfstools mtools socat
  genisoimage
  sox lhasa
  tesseract-ocr tesseract-ocr-eng
  openmpt123 mpg123 lame
  nlohmann-json3-dev clang libclang-rt-14-dev clang-format
)

SUDO=
if [ "$(id -u)" != 0 ] && command -v sudo >/dev/null; then SUDO=sudo; fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
