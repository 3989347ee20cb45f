#!/usr/bin/env bash
# Installs the Debian packages that are missing: "play" (the default) what building the
# game program and its demo needs; "test" that and the test, fuzz and benchmark tools.
set -euo pipefail
play=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libogg-dev libvorbis-dev
  libfreetype-dev libfontconfig-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-dejavu-core
  espeak-ng
)
test=(
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev
  xvfb xauth xdotool x11-apps
)
case "${1:-play}" in
  play) pkgs=("${play[@]}") ;;
  test) pkgs=("${play[@]}" "${test[@]}") ;;
  *) echo "usage: install-deps.sh [play|test]" >&2; exit 2 ;;
esac
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
