#!/usr/bin/env bash
# Installs the Debian packages that pelomar needs, when they are missing, and configures and
# builds it in ./build. Sourced by run.sh and test.sh.
set -euo pipefail

# The third line: the Debian package's tools (CPack runs file and dpkg-dev's dpkg-shlibdeps)
# and the validators of the desktop entry, the metainfo and the manual pages; the fourth:
# ffmpeg for --video and the recording made when there is no display, and a virtual X server
# with XTEST keys (xdotool), window properties (x11-utils) and the fonts that SDL's message box
# draws with (xfonts-base) for the window's tests; the last: clang and its runtimes for the fuzz targets (fuzz/run.sh),
# and clang-format for the format check.
packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libx11-dev libpng-dev libjpeg-dev
          libfreetype-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core
          dpkg-dev file desktop-file-utils appstream groff-base
          ffmpeg xvfb xauth xdotool x11-utils xfonts-base
          clang libclang-rt-14-dev clang-format)

source "$(dirname "${BASH_SOURCE[0]}")/install_packages.sh"
install_missing_packages "${packages[@]}"

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PELOMAR_BUILD_DIR:-$top/build}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
