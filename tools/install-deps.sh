#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need.
# Only missing packages are fetched, so a second run costs a second.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config clang clang-format libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev libgl-dev xvfb
  libcairo2-dev fonts-liberation2 libxcb1-dev
  libjpeg-dev libpng-dev libgif-dev libexif-dev libstb-dev libimagequant-dev
  libpoppler-cpp-dev nlohmann-json3-dev
  libwmf-dev fonts-urw-base35 graphicsmagick
  fp-utils fonts-ipafont-gothic
  libreoffice-impress libreoffice-writer libreoffice-gtk3 libreoffice-kf5 libreoffice-dev python3-uno xdotool fonts-crosextra-carlito fonts-crosextra-caladea poppler-utils
  libx11-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
