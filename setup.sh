#!/usr/bin/env bash
# Installs the Debian packages the project needs (only the missing ones),
# then configures and builds into the given folder; with --packages, only
# installs.
#   ./setup.sh [build-dir] [extra cmake arguments...]
#   ./setup.sh --packages
# A new build folder is made with Ninja; the compilers run through ccache, so
# a second build of the same sources (another folder, a clean clone) is quick.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  build-essential cmake ninja-build ccache mold pkg-config clang llvm clang-format libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libpng-dev
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic
  libmpg123-dev libvorbis-dev libmp3lame-dev libsoxr-dev
  zlib1g-dev
  libjpeg62-turbo-dev libjpeg-turbo-progs
  ffmpeg twolame mpg123 lame vorbis-tools sox
  libavcodec-dev mjpegtools
  xvfb xdotool
  python3
  python3-cairo
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
if [[ ${1:-} == --packages ]]; then exit 0; fi

build_dir=${1:-build}
shift || true
# A folder configured before keeps its generator (CMake refuses a change).
generator=()
if [[ ! -f $build_dir/CMakeCache.txt ]]; then generator=(-G Ninja); fi
cmake -S . -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
