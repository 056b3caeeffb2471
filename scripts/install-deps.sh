#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's packages. Idempotent: only missing
# packages are fetched, apt's lists are refreshed only when something is missing, and every
# package installed is named, with the version it got.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build ccache pkg-config git
  qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libqt5svg5-dev qttools5-dev-tools qttools5-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg62-turbo-dev libpng-dev libtiff-dev liblcms2-dev libexiv2-dev zlib1g-dev
  libraw-dev
  libtinyxml2-dev libsvm-dev libyuv-dev
  libopencv-dev opencv-data
  libexempi-dev libexpat1-dev libquazip5-dev libminizip-dev
  libcurl4-openssl-dev libcurlpp-dev libjsoncpp-dev libsqlite3-dev libcrossguid-dev uuid-dev
  colord-data libgif-dev shared-mime-info
  ocl-icd-opencl-dev opencl-headers
  xvfb xauth poppler-utils strace faketime libxcb1-dev qemu-user
  qtkeychain-qt5-dev gnome-keyring dbus-daemon qttranslations5-l10n
  fonts-open-sans qt5-image-formats-plugins
  argyll argyll-ref
  # The tests' judge of damage: each decoding library's own strict tool (djpeg, tiffinfo and tiffcp,
  # pngcheck, Pillow for BMP and GIF, exiv2 and exiftool for EXIF).
  libjpeg-turbo-progs libtiff-tools pngcheck python3-pil exiv2 libimage-exiftool-perl
  # The look set the built-in presets are judged on: opencv's example photographs and two wallpaper packages.
  opencv-doc lomiri-wallpapers-16.04 lomiri-wallpapers-20.04
  clang-tidy-14
  # The README's batch example on one machine, which a test follows.
  parallel
)
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing=()
for p in "${PKGS[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PKGS[@]} packages are installed"
  exit 0
fi
echo "install-deps: installing ${#missing[@]} packages (and what they depend on):"
printf '  %s\n' "${missing[@]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
echo "install-deps: installed"
for p in "${missing[@]}"; do
  printf '  %s %s\n' "$p" "$(dpkg-query -W -f='${Version}' "$p")"
done
