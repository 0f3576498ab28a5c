#!/usr/bin/env python3
"""SIGINT and SIGTERM end every kind of run within a frame's work: a headless run without
outputs, with a WAV only and with a video, the window, the window paused, and the data check
with its report held up by a full pipe. Each run ends within 2 s with status 130 or 143,
leaves exactly its outputs, complete (a WAV whose header matches its data, a video that
ffprobe reads to its end), and says in one line where it stopped. Prints the stop times.

Usage: stop_test.py PELOMAR [window | no-window]: all rows, or only the window's or only the
others. The window's rows need Xvfb and xdotool, the video's ffprobe; without them those rows
are left out, and with none left the test exits 77 (skipped)."""

import fcntl
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live_window_test as window  # noqa: E402  (the virtual X server and its keys)

STOP_BOUND = 2.0  # seconds from the signal to the end of the process
F_SETPIPE_SZ = 1031


@dataclass
class Row:
    name: str
    args: list
    outputs: tuple = ()  # the files the run leaves in its folder
    window: bool = False
    pause: bool = False  # Alt+Pause in the window, and the signal while paused
    report_held: bool = False  # standard output a full pipe that nobody reads

    def needs(self):
        tools = []
        if self.window:
            tools += ["Xvfb", "xdotool"]
        if any(o.endswith(".mp4") for o in self.outputs):
            tools += ["ffprobe"]
        return tools


ROWS = [
    Row("headless, no outputs", ["--headless", "--keys", "1"]),
    Row("headless, --wav only", ["--headless", "--keys", "1", "--wav", "out.wav"], ("out.wav",)),
    Row("headless, --video", ["--headless", "--keys", "1", "--video", "out.mp4"], ("out.mp4",)),
    Row("window", ["--keys", "1", "--wav", "out.wav"], ("out.wav",), window=True),
    Row("window, paused", ["--keys", "1", "--wav", "out.wav"], ("out.wav",), window=True,
        pause=True),
    Row("check, report held up", ["check", "."], report_held=True),
]
SIGNALS = (signal.SIGINT, signal.SIGTERM)


def full_pipe():
    """A pipe of one page whose buffer is full: a write to it waits until someone reads."""
    read_end, write_end = os.pipe()
    fcntl.fcntl(write_end, F_SETPIPE_SZ, 4096)
    os.set_blocking(write_end, False)
    try:
        while True:
            os.write(write_end, b"x" * 4096)
    except BlockingIOError:
        pass
    os.set_blocking(write_end, True)
    return read_end, write_end


def wav_seconds(path):
    """The length of a complete WAV in seconds; fails when its header does not match its data."""
    with open(path, "rb") as f:
        data = f.read()
    assert len(data) > 44, f"{path}: {len(data)} bytes"
    riff, = struct.unpack_from("<I", data, 4)
    rate, = struct.unpack_from("<I", data, 24)
    size, = struct.unpack_from("<I", data, 40)
    assert riff == len(data) - 8, f"{path}: RIFF size {riff} for {len(data)} bytes"
    assert size == len(data) - 44, f"{path}: data size {size} for {len(data)} bytes"
    return size / 2 / rate


def video_frames(path):
    """The frames of a video that ffprobe reads through without an error."""
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-count_packets",
                            "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", path],
                           capture_output=True, text=True, timeout=30)
    assert probe.returncode == 0 and probe.stderr == "", f"ffprobe: {probe.stderr}"
    return int(probe.stdout.strip())


def under_way(folder, row):
    """Waits until the run is making what it makes: each output's temporary file has grown,
    and a run without outputs has had a moment."""
    if not row.outputs:
        time.sleep(0.5)
        return
    extensions = {os.path.splitext(o)[1] for o in row.outputs}

    def grown():
        sizes = {}
        for name in os.listdir(folder):
            extension = os.path.splitext(name)[1]
            if extension in extensions:
                sizes[extension] = os.path.getsize(os.path.join(folder, name))
        return len(sizes) == len(extensions) and min(sizes.values()) > 10_000

    window.wait_for("the outputs to grow", grown, 20)


def run_row(pelomar, row, sig, work, env):
    """One run, stopped by `sig`; returns the seconds from the signal to its end."""
    folder = tempfile.mkdtemp(dir=work)
    err_path = os.path.join(work, "stderr")
    read_end = None
    stdout = subprocess.DEVNULL
    if row.report_held:
        read_end, stdout = full_pipe()
    with open(err_path, "w") as err:
        started = time.monotonic()
        demo = subprocess.Popen([pelomar, *row.args], cwd=folder, env=env, stdout=stdout,
                                stderr=err, stdin=subprocess.DEVNULL)
    if row.report_held:
        os.close(stdout)
    try:
        if row.window:
            shown = window.demo_window(env, demo)
            window.xdotool(env, "windowfocus", "--sync", shown)
        under_way(folder, row)
        if row.report_held:
            time.sleep(0.3)
        paused_at = None
        if row.pause:
            window.xdotool(env, "key", "alt+Pause")
            paused_at = time.monotonic()
            time.sleep(1.5)
        assert demo.poll() is None, f"the run ended by itself with status {demo.returncode}"
        # The process's descriptor becomes readable as it ends, to the microsecond.
        process = os.pidfd_open(demo.pid)
        ended = select.poll()
        ended.register(process, select.POLLIN)
        signalled = time.monotonic()
        demo.send_signal(sig)
        in_time = ended.poll((STOP_BOUND + 5) * 1000)
        took = time.monotonic() - signalled
        os.close(process)
        if not in_time:
            raise AssertionError(f"no end {STOP_BOUND + 5} s after {sig.name}")
        status = demo.wait()
    except (subprocess.CalledProcessError, subprocess.TimeoutExpired) as e:
        raise AssertionError(f"{e}") from e
    finally:
        if demo.poll() is None:
            demo.kill()
            demo.wait()
        if read_end is not None:
            os.close(read_end)
    with open(err_path) as f:
        said = f.read()
    assert status == 128 + sig, f"status {status} after {sig.name}: {said}"
    assert took < STOP_BOUND, f"{took:.2f} s from {sig.name} to the end"
    assert sorted(os.listdir(folder)) == sorted(row.outputs), \
        f"left {sorted(os.listdir(folder))}, not {sorted(row.outputs)}"
    if not row.report_held:
        lines = said.splitlines()
        kept = "; what was written so far is kept, complete" if row.outputs else ""
        assert lines and re.fullmatch(
            f"pelomar: stopped by {sig.name} at the end of frame [0-9]+{re.escape(kept)}",
            lines[-1]), f"the last line: {said}"
    for name in row.outputs:
        path = os.path.join(folder, name)
        if name.endswith(".wav"):
            seconds = wav_seconds(path)
            if paused_at is not None:
                # Picture and sound stop together, so the sound ends at the pause: none of
                # the 1.5 s between the pause and the signal is in it.
                assert seconds < paused_at - started + 0.2, \
                    f"{seconds:.2f} s of sound, paused {paused_at - started:.2f} s into the run"
        else:
            assert video_frames(path) > 0, f"{name} has no frames"
    shutil.rmtree(folder)
    return took


def main():
    if len(sys.argv) not in (2, 3) or sys.argv[2:] not in ([], ["window"], ["no-window"]):
        print(__doc__)
        return 2
    pelomar = os.path.abspath(sys.argv[1])
    only = sys.argv[2] if len(sys.argv) == 3 else None
    chosen = [r for r in ROWS if only is None or r.window == (only == "window")]
    rows = [r for r in chosen if all(shutil.which(t) for t in r.needs())]
    for r in chosen:
        if r not in rows:
            print(f"left out: {r.name} (needs {', '.join(r.needs())})")
    if not rows:
        window.skip("no row can run here")
    server = None
    work = tempfile.mkdtemp(prefix="pelomar-stop-")
    try:
        env = window.window_environment(work)
        if any(r.window for r in rows):
            server, env["DISPLAY"] = window.start_x_server()
        print(f"{'run':<26}{'signal':<9}{'status':<8}stopped in")
        failures = 0
        for row in rows:
            for sig in SIGNALS:
                try:
                    took = run_row(pelomar, row, sig, work, env)
                    print(f"{row.name:<26}{sig.name:<9}{128 + sig:<8}{took:.3f} s")
                except AssertionError as e:
                    failures += 1
                    print(f"{row.name:<26}{sig.name:<9}FAILED: {e}")
        return 1 if failures else 0
    finally:
        if server is not None:
            server.terminate()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
