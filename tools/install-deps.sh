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
  libpoppler-private-dev nlohmann-json3-dev
  libwmf-dev fonts-urw-base35 graphicsmagick
  fp-utils fonts-ipafont-gothic
  libreoffice-impress libreoffice-writer libreoffice-gtk3 libreoffice-kf5 libreoffice-dev python3-uno xdotool openbox fonts-crosextra-carlito fonts-crosextra-caladea poppler-utils
  libssl-dev
  go-md2man lintian desktop-file-utils librsvg2-bin man-db dpkg-dev fakeroot
  libx11-dev libxrandr-dev x11-xserver-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js may come from elsewhere with its own npm, which Debian's npm package
# would conflict with: Debian's pair only where there is no npm at all.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A second PJLink client for the PJLink library's tests: the npm package
# "pjlink", kept in the README's build folder (build/npm). Without the npm
# registry the test that uses it is skipped.
npm_folder="$(cd "$(dirname "$0")/.." && pwd)/build/npm"
if [ ! -f "$npm_folder/node_modules/pjlink/package.json" ]; then
  mkdir -p "$npm_folder"
  npm install --prefix "$npm_folder" --no-audit --no-fund --silent pjlink@0.2.8 ||
    echo "warning: the npm package pjlink could not be installed; its test is skipped" >&2
fi
