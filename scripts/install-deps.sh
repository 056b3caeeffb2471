#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's packages. Idempotent: only
# missing packages are fetched, and apt's lists are refreshed only when something is missing.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build ccache pkg-config git
  qtbase5-dev qtbase5-dev-tools libqt5sql5-sqlite libqt5svg5-dev qttools5-dev-tools
  libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg62-turbo-dev libpng-dev libtiff-dev liblcms2-dev libexiv2-dev zlib1g-dev
  libtinyxml2-dev libsvm-dev libyuv-dev
  libopencv-dev opencv-data
  libexempi-dev libexpat1-dev libquazip5-dev libminizip-dev
  libcurl4-openssl-dev libcurlpp-dev libjsoncpp-dev libsqlite3-dev libcrossguid-dev uuid-dev
  colord-data libgif-dev
  xvfb xauth
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
