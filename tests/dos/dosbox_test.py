"""The DOS build in DOSBox against our emulated PC, one point of the demo a run.

PELTEST.COM holds the demo at a point (the sound prompt, or a number of frame-loop iterations
of a scene) and writes FROZEN.TXT; DOSBox's screenshot of it must equal the native
reference's screenshot of the same point pixel for pixel, colours within the rounding of
6-bit DAC values to 8 bits. The speaker's sound is compared by the accents of its notes' loudness.

Usage: dosbox_test.py POINT DOS_BUILD_DIR DATA_DIR FROZEN_REFERENCE PELOMAR
Exits 77 (skipped) when DOSBox, Xvfb or xdotool is missing."""

import array
import math
import os
import shutil
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dosbox_run import DosBoxRun, missing_tool  # noqa: E402

# DEVICE SCENE ITERATIONS of each point.
POINTS = {
    "prompt": "3 0 0",        # the prompt, as text
    "glide_top": "3 1 8",     # scene 1 near the top of the picture, going down
    "glide_bottom": "3 1 626",  # scene 1 at its lowest position, the turn frame
    "marquee": "3 2 300",     # scene 2: the split, the scroller band and the palette effects
    "finale": "3 3 400",      # scene 3 eighty rows into its roll
    "dac_lpt1": "1 1 60",     # the DAC on LPT1: written at the port that the BIOS lists
    "dac_lpt2": "2 2 60",     # the DAC on LPT2, in scene 2
    "speaker_sound": "3 1 1",  # scene 1's music on the speaker
}

SPLIT_LINE = 82  # scene 2's line compare
DAC_ROUNDING = 3  # DOSBox shows a 6-bit component c as c << 2, we as (c << 2) | (c >> 4)


REPORT_KEYS = ("scene", "iteration", "missed", "bios", "output")


def parse_report(text):
    """FROZEN.TXT's lines by their first word; at the prompt, the screen's lines after them."""
    lines = text.split("\r\n")
    report = {"output": "unknown"}
    while lines and lines[0].partition(" ")[0] in REPORT_KEYS:
        key, _, value = lines.pop(0).partition(" ")
        report[key] = value
    report["screen"] = lines if report.get("scene") == "0" else []
    return report


def read_png(path):
    from PIL import Image
    image = Image.open(path).convert("RGB")
    return image.size, image.load()


def compare_screens(dosbox_png, native_png, split):
    """Pixels that differ after the row mapping, and those that the mapping accounts for.

    In the double-scanned mode 0Dh, DOSBox draws the lower window's first row on the two
    scan lines after the split; our VGA keeps the row counter's toggle across the split,
    as the IBM description has it, so that row shows once and every later row lies half a
    row lower. Below the split, each of DOSBox's even lines is compared with our line above
    it; every other line is compared with the same line."""
    (width, height), dosbox = read_png(dosbox_png)
    size, native = read_png(native_png)
    if (width, height) != size:
        return None, f"sizes differ: DOSBox {width}x{height}, ours {size[0]}x{size[1]}"
    differ = 0
    mapped = 0
    first = None
    for y in range(height):
        shifted = split is not None and y > split + 1 and (y - split) % 2 == 0
        source = y - 1 if shifted else y
        for x in range(width):
            a = dosbox[x, y]
            b = native[x, source]
            if any(abs(p - q) > DAC_ROUNDING for p, q in zip(a, b)):
                differ += 1
                if first is None:
                    first = (x, y, a, b)
            if shifted and any(abs(p - q) > DAC_ROUNDING for p, q in zip(a, native[x, y])):
                mapped += 1
    return differ, (first, mapped)


def native_reference(args, point, out):
    subprocess.run([args["reference"], args["data"], *point.split(), out], check=True)
    with open(os.path.join(out, "FROZEN.TXT"), "rb") as f:
        return parse_report(f.read().decode("ascii"))


def check_prompt(dosbox_report, native_report):
    """The prompt's five lines, as DOS printed them below DOSBox's own start-up text."""
    screen = dosbox_report["screen"]
    starts = [i for i, line in enumerate(screen) if line.startswith("What sound")]
    if not starts:
        return "the prompt is not on DOSBox's screen:\n" + "\n".join(screen)
    ours = [line for line in native_report["screen"] if line]
    theirs = screen[starts[-1]:starts[-1] + len(ours)]
    if theirs != ours:
        return f"the prompt differs:\nDOSBox: {theirs}\nours:   {ours}"
    if any(line.strip() for line in screen[starts[-1] + len(ours):]):
        return "DOSBox's screen holds more after the prompt: " + repr(screen)
    print("prompt: the same five lines:", " | ".join(ours))
    return None


def check_output(point, dosbox_report):
    device = point.split()[0]
    bios = dosbox_report["bios"].split()  # lpt1 P1 lpt2 P2
    output = dosbox_report["output"].split()
    if device in ("1", "2"):
        # A port that the BIOS does not list (word 0) gets nothing, but the player still
        # makes its writes for it.
        port = bios[1] if device == "1" else bios[3]
        if output[:2] != ["lpt", port] or int(output[3]) == 0:
            return f"the DAC was not written at LPT{device}'s port {port}: {output}"
    elif output[0] != "speaker" or int(output[2]) == 0:
        return f"the speaker was not reloaded: {output}"
    print(f"output: {' '.join(output)} (BIOS data area: {' '.join(bios)})")
    return None


def read_wav(path):
    """Mono samples and the rate."""
    with wave.open(path) as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        data = array.array("h", w.readframes(w.getnframes()))
    if width != 2:
        raise ValueError(f"{path}: {8 * width}-bit samples")
    if channels == 2:
        data = array.array("h", [(data[i] + data[i + 1]) // 2 for i in range(0, len(data), 2)])
    return data, rate


def loudness_envelope(samples, rate, step=0.01, cutoff=2000.0, window=25):
    """The loudness in steps of 10 ms, less its average over half a second around: the
    accents of the notes. The signal is low-passed first, so that the speaker's carrier (at
    12 kHz, and folded where DOSBox samples it) does not hide them."""
    k = 1 - math.exp(-2 * math.pi * cutoff / rate)
    y1 = y2 = 0.0
    filtered = []
    for x in samples:
        y1 += k * (x - y1)
        y2 += k * (y1 - y2)
        filtered.append(y2)
    n = int(rate * step)
    levels = []
    for i in range(0, len(filtered) - n, n):
        block = filtered[i:i + n]
        mean = sum(block) / n
        levels.append(math.log(sum((s - mean) ** 2 for s in block) / n + 100.0))
    accents = []
    for i in range(len(levels)):
        around = levels[max(0, i - window):i + window + 1]
        accents.append(levels[i] - sum(around) / len(around))
    return accents


def correlation(a, b):
    n = len(a)
    ma, mb = sum(a) / n, sum(b) / n
    cov = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    va = sum((x - ma) ** 2 for x in a)
    vb = sum((y - mb) ** 2 for y in b)
    return cov / math.sqrt(va * vb) if va > 0 and vb > 0 else 0.0


def best_alignment(short, long):
    best = (-1.0, 0)
    for lag in range(len(long) - len(short) + 1):
        best = max(best, (correlation(short, long[lag:lag + len(short)]), lag))
    return best


def check_sound(args, dosbox_wav, work):
    native_wav = os.path.join(work, "native.wav")
    # The prompt answered "3" before power-on; scene 1 plays from about 0.6 s on.
    subprocess.run([args["pelomar"], "--headless", "--quiet", "--data", args["data"],
                    "--keys", "3", "--stop-after", "1800", "--wav", native_wav], check=True,
                   stdout=subprocess.DEVNULL)
    theirs = loudness_envelope(*read_wav(dosbox_wav))
    ours = loudness_envelope(*read_wav(native_wav))
    theirs = theirs[50:-50]  # the keys that started and stopped the recording
    if len(theirs) < 400:
        return f"DOSBox's recording is too short: {len(theirs) / 100:.1f} s"
    r, lag = best_alignment(theirs, ours)
    # The same notes at a tempo 1 % off would drift by 30 ms between the two halves of the
    # 6 s compared, three of the 10 ms steps: each half aligned alone must land where the
    # whole does.
    halves = [best_alignment(theirs[:len(theirs) // 2], ours), best_alignment(theirs[len(theirs) // 2:], ours)]
    drift = (halves[1][1] - halves[0][1]) - len(theirs) // 2
    print(f"speaker: loudness correlation {r:.3f} over {len(theirs) / 100:.1f} s, "
          f"DOSBox's recording starts {lag / 100:.2f} s into ours; halves {halves[0][0]:.3f} "
          f"and {halves[1][0]:.3f}, drift between them {drift * 10} ms")
    if r < 0.6:
        return f"the speaker's notes differ: loudness correlation {r:.3f}"
    if abs(drift) > 2:
        return f"the speaker's tempo differs: the halves align {drift * 10} ms apart"
    return None


def main():
    if len(sys.argv) != 6 or sys.argv[1] not in POINTS:
        print(__doc__, file=sys.stderr)
        return 2
    if missing_tool() is not None:
        print(f"{missing_tool()} is not installed; skipped")
        return 77
    name = sys.argv[1]
    point = POINTS[name]
    args = dict(dos=sys.argv[2], data=sys.argv[3], reference=sys.argv[4], pelomar=sys.argv[5])
    if not os.path.exists(os.path.join(args["dos"], "PELTEST.COM")):
        print(f"no PELTEST.COM in {args['dos']}: run dos/build.sh first")
        return 1
    work = tempfile.mkdtemp(prefix="pelomar-dos-")
    run = DosBoxRun(os.path.join(args["dos"], "PELTEST.COM"), args["data"], f"PELTEST {point}")
    failure = None
    try:
        report = parse_report(run.wait_for_file("FROZEN.TXT"))
        print(f"DOSBox: PELTEST {point}: " + ", ".join(
            f"{k} {v}" for k, v in report.items() if k != "screen"))
        if name == "speaker_sound":
            sound = run.record_sound(10)
            shutil.copy(sound, os.path.join(work, "dosbox.wav"))
        else:
            shot = run.screenshot()
            shutil.copy(shot, os.path.join(work, "dosbox.png"))
        status = run.finish()
        if status != 0:
            failure = f"DOSBox ended with status {status}"
    finally:
        run.close(keep=failure is not None)
    if failure:
        print(failure)
        return 1

    native = native_reference(args, point, work)
    if (native["scene"], native["iteration"]) != (report["scene"], report["iteration"]):
        failure = f"the points differ: DOSBox {report}, ours {native}"
    elif name == "prompt":
        failure = check_prompt(report, native)
    elif name == "speaker_sound":
        failure = check_output(point, report) or check_sound(
            args, os.path.join(work, "dosbox.wav"), work)
    else:
        split = SPLIT_LINE if report["scene"] == "2" else None
        differ, detail = compare_screens(os.path.join(work, "dosbox.png"),
                                         os.path.join(work, "frozen.png"), split)
        if differ is None:
            failure = detail
        elif differ != 0:
            x, y, a, b = detail[0]
            failure = (f"{differ} of 256000 pixels differ; the first at ({x}, {y}): "
                       f"DOSBox {a}, ours {b}")
        else:
            print(f"screen: all 256000 pixels equal"
                  + (f" after the row mapping (without it {detail[1]} pixels of the even "
                     f"lines below the split would differ)" if split else ""))
        if failure is None and name.startswith("dac"):
            failure = check_output(point, report)
        if report["missed"] != "0":
            print(f"note: DOSBox missed {report['missed']} retraces at this speed")
    if failure:
        print(f"FAIL: {failure}; files in {work}")
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
