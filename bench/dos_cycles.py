#!/usr/bin/python3
"""The slowest PC on which the DOS build keeps one frame per retrace: for each scene and
sound device, the lowest DOSBox `cycles=fixed N` (a 386 of N instructions a millisecond, as
DOSBox's normal core counts them) at which ITERATIONS iterations of the scene's frame loop
miss no retrace, as PELTEST.COM counts them by the timer. Prints one line per scene and
device, then the least N that serves them all.

    bench/dos_cycles.py [ITERATIONS] [DOS_BUILD_DIR] [DATA_DIR]

Needs dos/build.sh's programs, DOSBox, Xvfb and xdotool. DOSBox runs in real time, so each
trial lasts the loads and ITERATIONS frames; the trials of different scenes run side by
side. Nothing in CI runs it."""

import concurrent.futures
import os
import sys

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(top, "tests", "dos"))
from dosbox_run import DosBoxError, DosBoxRun  # noqa: E402
from dosbox_test import parse_report  # noqa: E402

LOWEST, HIGHEST, STEP = 1000, 30000, 250
DEVICES = {"1": "DAC on LPT1", "3": "speaker"}


def missed(dos, data, device, scene, iterations, cycles):
    """Retraces missed, or None when the program did not reach the point at all: below some
    speed the timer interrupts take all of the processor's time."""
    run = DosBoxRun(os.path.join(dos, "PELTEST.COM"), data,
                    f"PELTEST {device} {scene} {iterations}", cycles=cycles)
    try:
        report = parse_report(run.wait_for_file("FROZEN.TXT", seconds=60 + iterations / 10))
        run.finish()
    except DosBoxError:
        return None
    finally:
        run.close()
    return int(report["missed"])


def lowest_cycles(dos, data, device, scene, iterations):
    """Bisection on N, taking fewer missed retraces at a higher N for granted."""
    low, high = LOWEST, HIGHEST  # missed at low (or low untried), none at high
    if missed(dos, data, device, scene, iterations, high) not in (0,):
        return None, []
    trials = []
    while high - low > STEP:
        middle = (low + high) // 2 // STEP * STEP
        m = missed(dos, data, device, scene, iterations, middle)
        trials.append((middle, "no end" if m is None else m))
        if m == 0:  # None, the point never reached, counts as missed
            high = middle
        else:
            low = middle
    return high, trials


def main():
    iterations = int(sys.argv[1]) if len(sys.argv) > 1 else 300
    dos = sys.argv[2] if len(sys.argv) > 2 else os.path.join(top, "build-dos")
    data = sys.argv[3] if len(sys.argv) > 3 else os.path.join(top, "build", "data")
    jobs = [(device, scene) for device in DEVICES for scene in (1, 2, 3)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(jobs)) as pool:
        results = dict(zip(jobs, pool.map(
            lambda job: lowest_cycles(dos, data, job[0], job[1], iterations), jobs)))
    worst = 0
    for (device, scene), (cycles, trials) in results.items():
        tried = ", ".join(f"{n}: {m}" + ("" if m == "no end" else " missed") for n, m in trials)
        if cycles is None:
            print(f"scene {scene}, {DEVICES[device]}: misses retraces even at {HIGHEST}")
            worst = None
            continue
        print(f"scene {scene}, {DEVICES[device]}: no retrace missed from cycles={cycles} "
              f"({iterations} iterations; tried {tried})")
        if worst is not None:
            worst = max(worst, cycles)
    if worst is not None:
        print(f"every scene on both devices keeps one frame per retrace from cycles=fixed {worst}")


if __name__ == "__main__":
    main()
