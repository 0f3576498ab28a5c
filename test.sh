#!/usr/bin/env bash
# Builds pelomar with its tests and benchmarks (installing what it needs) and runs every test.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
source "$top/scripts/setup.sh" -DPELOMAR_TESTS=ON -DPELOMAR_BENCHMARKS=ON
ctest --test-dir "${PELOMAR_BUILD_DIR:-$top/build}" --output-on-failure -j "$(nproc)"
