#!/usr/bin/env python3
"""The live window as a user drives it, in a virtual X server with SDL's disk sound driver
and keys typed through XTEST: a tap at the prompt, the pause freezing the picture, the
screenshot key writing a PNG, and three Escapes of 150 ms walking the three scenes to the end.
(stop_test.py stops the window by signals.)

Usage: live_window_test.py PELOMAR. Exits 77 (skipped) without Xvfb or xdotool."""

import os
import shutil
import subprocess
import sys
import tempfile
import time


def skip(why):
    print(f"skipped: {why}")
    sys.exit(77)


def start_x_server():
    """An Xvfb on a free display; returns the process and the display's name."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                               "1024x768x24", "-nolisten", "tcp"],
                              pass_fds=[write_end], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        server.kill()
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number


def xdotool(env, *args):
    return subprocess.run(["xdotool", *args], env=env, check=True, capture_output=True,
                          text=True, timeout=10).stdout.strip()


def wait_for(what, condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


def screen_on_count(trace):
    """How many times the screen came on again after a load (sequencer 01h, bit 5 cleared)."""
    count, off, index = 0, False, None
    if not os.path.exists(trace):
        return 0
    with open(trace) as f:
        for line in f:
            fields = line.split()
            if len(fields) != 4:
                continue
            port, value = fields[2], int(fields[3], 16)
            if port == "3c4":
                index = value
            elif port == "3c5" and index == 1:
                now_off = (value & 0x20) != 0
                if off and not now_off:
                    count += 1
                off = now_off
    return count


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    pelomar = sys.argv[1]
    for tool in ("Xvfb", "xdotool", "xprop"):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed")
    server, display = start_x_server()
    work = tempfile.mkdtemp(prefix="pelomar-window-")
    demo = None
    try:
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="disk",
                   SDL_DISKAUDIOFILE=os.path.join(work, "sound.raw"))
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("SDL_VIDEODRIVER", None)
        trace = os.path.join(work, "trace")
        err = open(os.path.join(work, "stderr"), "w")
        demo = subprocess.Popen([pelomar, "--trace-io", trace, "--trace-ports", "3c4,3c5"],
                                cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=err)
        window = xdotool(env, "search", "--sync", "--name", "^pelomar").split()[-1]
        xdotool(env, "windowfocus", "--sync", window)

        def key(name, hold=0.0):
            xdotool(env, "keydown", name)
            time.sleep(hold)
            xdotool(env, "keyup", name)

        def title():
            # WM_NAME, which SDL sets on every change of the title.
            return subprocess.run(["xprop", "-id", window, "WM_NAME"], env=env,
                                  capture_output=True, text=True, timeout=10).stdout

        # A tap of no length at the prompt: the BIOS buffers it.
        key("1")
        wait_for("scene 1", lambda: "the glide" in title() and "DAC on LPT1" in title(), 10)
        time.sleep(1.0)  # its load

        shots = [os.path.join(work, f"pelomar-{n}.png") for n in (1, 2, 3)]
        xdotool(env, "key", "alt+Pause")
        time.sleep(0.3)
        xdotool(env, "key", "ctrl+F5")
        wait_for("the first screenshot", lambda: os.path.exists(shots[0]), 5)
        time.sleep(0.5)
        xdotool(env, "key", "ctrl+F5")
        wait_for("the second screenshot", lambda: os.path.exists(shots[1]), 5)
        xdotool(env, "key", "alt+Pause")
        time.sleep(0.3)
        xdotool(env, "key", "ctrl+F5")
        wait_for("the third screenshot", lambda: os.path.exists(shots[2]), 5)
        pictures = []
        for shot in shots:
            with open(shot, "rb") as f:
                pictures.append(f.read())
        assert pictures[0][:8] == b"\x89PNG\r\n\x1a\n", "the screenshot is no PNG"
        assert pictures[0] == pictures[1], "the picture moved while paused"
        assert pictures[1] != pictures[2], "the picture stood still after the pause"

        # Escapes as people press them: each ends one scene, and the third the demo.
        for scene in ("the marquee", "the finale"):
            key("Escape", 0.15)
            wait_for(scene, lambda: scene in title(), 10)
            time.sleep(1.2)  # its load, and a moment of it
        key("Escape", 0.15)
        status = demo.wait(timeout=10)
        err.close()
        with open(os.path.join(work, "stderr")) as f:
            messages = f.read()
        assert status == 0, f"exit status {status}: {messages}"
        assert screen_on_count(trace) == 3, "not every scene was shown"
        for shot in shots:
            name = os.path.basename(shot)
            assert f"saved {name}" in messages, f"no word of {name}: {messages}"
        print("the window: tap, pause, screenshots and three Escapes as expected")
        return 0
    finally:
        if demo is not None and demo.poll() is None:
            demo.kill()
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
