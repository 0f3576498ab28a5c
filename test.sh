#!/usr/bin/env bash
# Builds pelomar with its tests and benchmarks (installing what it needs), builds the web page
# and the DOS programs, and runs every test: the page's in headless Chromium and Firefox and
# the DOS build's in DOSBox among them.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
source "$top/scripts/setup.sh" -DPELOMAR_TESTS=ON -DPELOMAR_BENCHMARKS=ON -DPELOMAR_WERROR=ON
install_missing_packages chromium firefox-esr python3-pil dosbox mpv
"$top/web/build.sh"
"$top/dos/build.sh"
ctest --test-dir "${PELOMAR_BUILD_DIR:-$top/build}" --output-on-failure -j "$(nproc)"
