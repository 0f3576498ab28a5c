#!/usr/bin/env bash
# Times the whole demo as the emulated PC runs it with nothing to wait for: headless, the three
# scenes of 60 s each walked by Escape, the sound synthesized at 48 kHz and thrown away. Runs
# it several times on each device and prints the process's CPU time (user + system) as the
# least, the median and the most, with the median's speed against real time.
#
#   bench/whole_demo.sh [RUNS] [BUILD_DIR]      (RUNS: 11 unless given)
#
# Needs a built tree (./test.sh or ./run.sh). CPU times on a shared machine move with its load:
# compare medians of runs made close together. Nothing in CI runs it.
set -euo pipefail

top="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-11}"
build="${2:-${PELOMAR_BUILD_DIR:-$top/build}}"
pelomar="$build/app/pelomar"
data="$build/data"
if [[ ! -x "$pelomar" || ! -d "$data" ]]; then
    echo "whole_demo.sh: no built pelomar in $build (run ./test.sh first)" >&2
    exit 1
fi
if ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
    echo "whole_demo.sh: RUNS must be a whole number above 0, not '$runs'" >&2
    exit 1
fi

# 12,700 frames of 1/70.086 s: the demo's 181.2 s, past the last Escape at frame 12,618.
frames=12700
demo_seconds=$(awk -v f="$frames" 'BEGIN { printf "%.3f", f * 449 * 800 / 25175000 }')

# One run's CPU seconds, from the shell's own accounting of the child.
cpu_of_one_run() {
    local key=$1 TIMEFORMAT='%3U %3S' report
    report=$({ time "$pelomar" --headless --data "$data" \
        --keys "$key esc@4206 esc@8412 esc@12618" --stop-after "$frames" \
        --wav /dev/null -q >/dev/null 2>&1; } 2>&1)
    awk '{ printf "%.3f\n", $1 + $2 }' <<<"$report"
}

for device in "1 DAC on LPT1" "3 PC speaker"; do
    key=${device%% *}
    name=${device#* }
    times=()
    for ((i = 0; i < runs; ++i)); do
        times+=("$(cpu_of_one_run "$key")")
    done
    printf '%s\n' "${times[@]}" | sort -n | awk -v name="$name" -v runs="$runs" \
        -v demo="$demo_seconds" '
        { t[NR] = $1 }
        END {
            median = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
            printf "%-14s CPU over %d runs: least %.3f s, median %.3f s, most %.3f s (median %.0f x real time of %.1f s)\n",
                name, runs, t[1], median, t[NR], demo / median, demo
        }'
done
