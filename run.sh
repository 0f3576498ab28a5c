#!/usr/bin/env bash
# Builds pelomar (installing what it needs) and runs the demo. Extra arguments go to pelomar,
# e.g. ./run.sh --headless --keys "1 esc@300 esc@700 esc@1100" --stop-after 3000
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
source "$top/scripts/setup.sh" -DPELOMAR_TESTS=OFF -DPELOMAR_BENCHMARKS=OFF
exec "${PELOMAR_BUILD_DIR:-$top/build}/app/pelomar" "$@"
