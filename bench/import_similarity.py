#!/usr/bin/python3
"""How close an imported tracker module sounds to the tracker: for each module, the demo's
player (pelomar-content render) on the module as it is ("before") and after
`pelomar-content import` ("after"), each against openmpt123's render of the original at the
same rate (10,027 Hz, mono). The figure is the correlation of the two short-time log spectra
(frames of 1,024 samples, hop 512, Hann window, 40 Hz to 5 kHz) over the first SECONDS; 1 is
the same spectrum moment for moment. A module that the player can not load has no "before".

Run by hand: bench/import_similarity.py [BUILD_DIR] [SECONDS] MODULE...
It needs openmpt123 and python3-numpy (apt-get install openmpt123 python3-numpy).
"""
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

RATE = 10027


def read_wav(path):
    with wave.open(path, "rb") as w:
        frames = w.readframes(w.getnframes())
        width = w.getsampwidth()
        channels = w.getnchannels()
    if width == 1:
        data = np.frombuffer(frames, dtype=np.uint8).astype(np.float64) - 128.0
    else:
        data = np.frombuffer(frames, dtype=np.int16).astype(np.float64)
    if channels > 1:
        data = data.reshape(-1, channels).mean(axis=1)
    return data


def log_spectra(signal, count):
    signal = np.pad(signal[:count], (0, max(0, count - len(signal))))
    size, hop = 1024, 512
    window = np.hanning(size)
    frames = [signal[i:i + size] * window for i in range(0, count - size, hop)]
    spectra = np.abs(np.fft.rfft(np.array(frames), axis=1))
    low, high = int(40 * size / RATE), int(5000 * size / RATE)
    return np.log10(spectra[:, low:high] + 1e-3)


def similarity(a, b, seconds):
    count = int(seconds * RATE)
    x, y = log_spectra(a, count).ravel(), log_spectra(b, count).ravel()
    return float(np.corrcoef(x, y)[0, 1])


def ours(tool, module, out, seconds):
    result = subprocess.run([tool, "render", "--seconds", str(seconds), module, out],
                            capture_output=True, text=True)
    return read_wav(out) if result.returncode == 0 else None


def main():
    args = sys.argv[1:]
    build = args.pop(0) if args and os.path.isdir(args[0]) else "build"
    seconds = float(args.pop(0)) if args and args[0].replace(".", "").isdigit() else 60.0
    tool = os.path.join(build, "content", "pelomar-content")
    print(f"{'module':34} {'before':>7} {'after':>7} {'losses':>7}")
    with tempfile.TemporaryDirectory() as work:
        for module in args:
            mpt_wav = os.path.join(work, "mpt.wav")
            subprocess.run(["openmpt123", "-q", "--batch", "--samplerate", str(RATE),
                            "--channels", "1", "--no-float", "--end-time", str(seconds), "--force", "-o",
                            mpt_wav, module], check=True, capture_output=True)
            reference = read_wav(mpt_wav)
            before = ours(tool, module, os.path.join(work, "before.wav"), seconds)
            imported = os.path.join(work, "imported.mod")
            run = subprocess.run([tool, "import", module, imported], capture_output=True,
                                 text=True)
            losses = sum(1 for line in run.stdout.splitlines()
                         if line.strip().startswith("lost: "))
            after = ours(tool, imported, os.path.join(work, "after.wav"), seconds) \
                if os.path.exists(imported) else None
            name = os.path.basename(module)
            b = f"{similarity(before, reference, seconds):7.3f}" if before is not None else "  fails"
            a = f"{similarity(after, reference, seconds):7.3f}" if after is not None else "  fails"
            print(f"{name:34} {b} {a} {losses:7d}", flush=True)
            os.remove(imported) if os.path.exists(imported) else None


if __name__ == "__main__":
    main()
