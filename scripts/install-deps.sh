#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the demo need.
# Skips apt entirely when everything is already there.
set -euo pipefail
packages=(
  # compilers and build tools; clang and its runtime for the fuzz targets
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  # a compiler cache, so a run after a small change recompiles only that
  ccache
  # a faster linker for the large test executables
  lld
  # the engine: SDL2 windows and OpenGL (EGL and Mesa for headless drawing),
  # SDL2_mixer, fluidsynth and its General MIDI soundfont, FreeType and
  # fontconfig with the fonts the game's text falls back on, image decoders
  zlib1g-dev libsdl2-dev libsdl2-mixer-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  # Xlib's declarations for the guard against display errors (SDL loads Xlib itself)
  libx11-dev
  libfreetype-dev libfontconfig-dev fonts-liberation2 fonts-dejavu-core
  libjpeg62-turbo-dev libgif-dev libstb-dev
  libfluidsynth-dev fluid-soundfont-gm
  # video splashes: FFmpeg's demuxers, decoders, picture and sound converters
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev
  # calls into the shared libraries a game brings (signatures built at run time)
  libffi-dev
  # multiplayer sessions over UDP (reliable and unreliable channels)
  libenet-dev
  # the session's key agreement and message authentication codes
  libsodium-dev
  # the game builder tool reads JSON descriptions
  nlohmann-json3-dev
  # tests: GoogleTest; a real X server for the window tests, xwd (x11-apps)
  # to dump its screen, xwininfo (x11-utils) to find the game's window and
  # xdotool to press a window's buttons as a player would
  libgtest-dev xvfb xauth x11-apps x11-utils xdotool
  # the debugger prints its views through the print spooler's lp
  cups-client
  # benchmarks: Google Benchmark, and Lua for the language benchmark
  libbenchmark-dev liblua5.4-dev
)
missing=()
for p in "${packages[@]}"; do
  [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
