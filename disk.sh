#!/usr/bin/env bash
# disk.sh: installs what is missing, builds, and runs the disk or its tests.
#   ./disk.sh run    build (release), assemble the content (songs, MO3 copies, note
#                    data), start the disk
#   ./disk.sh test   build with AddressSanitizer and UndefinedBehaviorSanitizer, run every
#                    test; then the threaded parts again under ThreadSanitizer
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libopenmpt-dev libepoxy-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri
  libfreetype-dev fonts-dejavu-core libjpeg-dev libpng-dev libmeshoptimizer-dev
  heroes-sound-tracks biniax2-data pekka-kana-2-data
  xvfb xauth openbox xdotool libx11-dev libxtst-dev
  desktop-file-utils appstream libsystemd-dev dbus playerctl weston xwayland
  libwayland-dev mutter
)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs() { nproc 2>/dev/null || echo 2; }

case "${1:-}" in
  run)
    install_missing
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DDISK_TESTS=OFF -DDISK_BENCH=OFF \
      -DDISK_SANITIZE=OFF -DDISK_TSAN=OFF -DDISK_FUZZ=OFF
    cmake --build build -j "$(jobs)"
    cd build/run
    # Note data for every song ahead of time (the disk would make any missing file at
    # its first song change), with a short report; then the disk itself.
    ../disktool disk prepare .
    exec ./musicdisk
    ;;
  test)
    install_missing
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDISK_SANITIZE=ON -DDISK_TSAN=OFF -DDISK_FUZZ=OFF
    cmake --build build-asan -j "$(jobs)"
    ctest --test-dir build-asan --output-on-failure -j "$(jobs)" --timeout 600
    # The threaded parts (message queue, events, the sound library's mixing and sync
    # threads, the player and the whole program: the tests labelled tsan) once more
    # under ThreadSanitizer. Death tests fork, and the real-song tests only repeat
    # what the constructed songs cover, at many times the cost.
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDISK_TSAN=ON -DDISK_SANITIZE=OFF -DDISK_FUZZ=OFF -DDISK_BENCH=OFF
    cmake --build build-tsan -j "$(jobs)" --target tsan_tests
    SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen \
      TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan.supp" \
      ctest --test-dir build-tsan -L tsan -E 'DeathTest|RealSong' --output-on-failure --timeout 600
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
