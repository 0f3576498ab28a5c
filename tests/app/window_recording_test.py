#!/usr/bin/env python3
"""Recordings from the window, in a virtual X server with SDL's disk sound driver and keys
typed through XTEST: Ctrl+Shift+F5 starts a video (Ctrl+Alt+F5 too, but X servers keep that
key to switch consoles, and Xvfb passes it to no window) and Ctrl+F6 a WAV, under the first free names
in the working directory, the title saying so; about 3 s later the same keys stop them. The
video holds exactly the frames that the program says were made while it recorded, at the
VGA's rate, with its sound as long as its picture to within a frame; the WAV as long as its
frames. A video still running when the window closes (Ctrl+F9) is completed.

Usage: window_recording_test.py PELOMAR. Exits 77 (skipped) without Xvfb, xdotool, x11-utils
or ffmpeg."""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_window_test import (demo_window, skip, start_x_server, wait_for,  # noqa: E402
                              window_environment, window_property, xdotool)

RATE = 125875 / 1796
SAMPLES_PER_FRAME = 48000 / RATE


def probe(path, stream, entries):
    return subprocess.run(["ffprobe", "-v", "error", "-select_streams", stream, "-count_packets",
                           "-show_entries", "stream=" + entries, "-of",
                           "default=noprint_wrappers=1:nokey=1", path], capture_output=True,
                          text=True, check=True, timeout=60).stdout.split()


def recorded(messages, name):
    """The first and last frame of a recording, as the program said when it ended."""
    found = re.search(rf"recorded {re.escape(name)}: frames (\d+) to (\d+) \((\d+) frames",
                      messages)
    assert found, f"no word of {name} recorded: {messages}"
    first, last, count = map(int, found.groups())
    assert count == last - first + 1, found.group(0)
    return first, last


def check_video(work, name, first, last):
    path = os.path.join(work, name)
    codec, rate, packets = probe(path, "v", "codec_name,r_frame_rate,nb_read_packets")
    assert (codec, rate) == ("h264", "125875/1796"), (codec, rate)
    frames = last - first + 1
    assert int(packets) == frames, f"{name}: {packets} frames in the file, {frames} made"
    # The sound's length as the file states it (decoding would add AAC's padding).
    [sound] = probe(path, "a", "duration_ts")
    assert abs(int(sound) - frames * SAMPLES_PER_FRAME) <= SAMPLES_PER_FRAME, \
        f"{name}: {sound} samples of sound for {frames} frames"
    return frames


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    pelomar = sys.argv[1]
    for tool in ("Xvfb", "xdotool", "xprop", "ffmpeg", "ffprobe"):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed")
    server, display = start_x_server()
    work = tempfile.mkdtemp(prefix="pelomar-recording-")
    demo = None
    try:
        env = window_environment(work, display, locale="C.UTF-8")
        # An earlier recording keeps its name: the new one takes the first free one.
        with open(os.path.join(work, "pelomar-1.mp4"), "w") as f:
            f.write("earlier")
        err_path = os.path.join(work, "stderr")
        err = open(err_path, "w")
        demo = subprocess.Popen([pelomar], cwd=work, env=env, stdout=subprocess.DEVNULL,
                                stderr=err)
        window = demo_window(env, demo)
        xdotool(env, "windowfocus", "--sync", window)

        def title():
            return window_property(env, window, "_NET_WM_NAME")

        def messages():
            with open(err_path) as f:
                return f.read()

        xdotool(env, "key", "1")
        # The title names the DAC once scene 1 has loaded and its sound plays.
        glide = "pelomar — the glide · DAC on LPT1"
        wait_for("scene 1", lambda: title() == glide, 10)
        xdotool(env, "key", "ctrl+shift+F5")
        wait_for("the title recording", lambda: title() == glide + " · recording video", 5)
        xdotool(env, "key", "ctrl+F6")
        wait_for("the title recording both",
                 lambda: title() == glide + " · recording video and sound", 5)
        time.sleep(3)
        xdotool(env, "key", "ctrl+F6")
        wait_for("the WAV ended", lambda: title() == glide + " · recording video", 5)
        xdotool(env, "key", "ctrl+shift+F5")
        wait_for("the video ended", lambda: "recorded pelomar-2.mp4" in messages(), 30)
        wait_for("the title without the recording", lambda: title() == glide, 5)

        # The next one, cut short by the window closing.
        xdotool(env, "key", "ctrl+shift+F5")
        wait_for("the title recording again", lambda: title() == glide + " · recording video", 5)
        time.sleep(1)
        xdotool(env, "key", "ctrl+F9")
        status = demo.wait(timeout=30)
        err.close()
        said = messages()
        assert status == 0, f"exit status {status}: {said}"

        with open(os.path.join(work, "pelomar-1.mp4")) as f:
            assert f.read() == "earlier", "the earlier file was replaced"
        first, last = recorded(said, "pelomar-2.mp4")
        frames = check_video(work, "pelomar-2.mp4", first, last)
        # About 3 s of the demo, whatever the display's rate (Xvfb has none); a machine busy
        # with other work may run the demo slower than its sound device's clock for a while.
        assert RATE < frames < 8 * RATE, f"{frames} frames in about 3 s"
        wav_first, wav_last = recorded(said, "pelomar-1.wav")
        assert first < wav_first <= wav_last < last, (first, wav_first, wav_last, last)
        with open(os.path.join(work, "pelomar-1.wav"), "rb") as f:
            wav = f.read()
        data_size = struct.unpack_from("<I", wav, 40)[0]
        assert data_size == len(wav) - 44, "the WAV's header does not match its data"
        wav_frames = wav_last - wav_first + 1
        assert abs(data_size / 2 - wav_frames * SAMPLES_PER_FRAME) <= SAMPLES_PER_FRAME, \
            f"{data_size // 2} samples in the WAV for {wav_frames} frames"
        check_video(work, "pelomar-3.mp4", *recorded(said, "pelomar-3.mp4"))
        leftovers = sorted(n for n in os.listdir(work) if n.startswith("pelomar"))
        assert leftovers == ["pelomar-1.mp4", "pelomar-1.wav", "pelomar-2.mp4", "pelomar-3.mp4"], \
            leftovers
        print(f"recorded {frames} frames of video and {wav_frames} of sound from the window")
        return 0
    finally:
        if demo is not None and demo.poll() is None:
            demo.kill()
            demo.wait()
        server.kill()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
