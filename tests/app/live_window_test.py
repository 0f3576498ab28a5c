#!/usr/bin/env python3
"""The live window as a user drives it, in a virtual X server with SDL's disk sound driver
and keys typed through XTEST, the program in the C locale: a tap at the prompt, the title in
_NET_WM_NAME naming scene and sound, both pause keys freezing the picture and saying so in the
title, the screenshot key writing a PNG, three Escapes of 150 ms walking the three scenes to
the end. Then a data file missing: its line
on standard error and in a message box, which holds the program until closed (with status 1)
and never holds up SIGTERM. (stop_test.py stops the window by signals.)

Usage: live_window_test.py PELOMAR DATA_DIR. Exits 77 (skipped) without Xvfb, xdotool or x11-utils."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from x_server import start_x_server, window_environment  # noqa: E402,F401  (also for the other window tests)


def skip(why):
    print(f"skipped: {why}")
    sys.exit(77)


def xdotool(env, *args):
    return subprocess.run(["xdotool", *args], env=env, check=True, capture_output=True,
                          text=True, timeout=10).stdout.strip()


def window_property(env, window, name):
    """A text property of a window as xprop decodes it in a UTF-8 locale; "" when it is not
    set."""
    out = subprocess.run(["xprop", "-id", window, name], env=dict(env, LC_ALL="C.UTF-8"),
                         capture_output=True, text=True, encoding="utf-8",
                         timeout=10).stdout.strip()
    _, found, value = out.partition(' = "')
    return value.removesuffix('"') if found else ""


def window_named(env, name):
    """The top-level window of exactly this name, or None. (xdotool does not see the name of
    SDL's message box, which types it oddly.)"""
    out = subprocess.run(["xwininfo", "-root", "-children"], env=dict(env, LC_ALL="C.UTF-8"),
                         capture_output=True, text=True, encoding="utf-8", timeout=10).stdout
    for line in out.splitlines():
        fields = line.split(None, 1)
        if len(fields) == 2 and fields[1].startswith(f'"{name}"'):
            return fields[0]
    return None


def demo_window(env, demo, seconds=20):
    """The window of the program started as `demo`, once it is shown. The search asks for
    this process's window, so that the window of a run just ended, still going away, is not
    taken; a search that meets such a window as it goes fails, and is made again. xdotool
    waits for the window itself (--sync), on one connection to the server."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            found = subprocess.run(["xdotool", "search", "--sync", "--all", "--pid",
                                    str(demo.pid), "--name", "^pelomar"], env=env,
                                   capture_output=True, text=True,
                                   timeout=max(end - time.monotonic(), 0.1)).stdout.split()
        except subprocess.TimeoutExpired:
            break
        if found:
            return found[-1]
        if demo.poll() is not None:
            raise AssertionError(f"the program ended with status {demo.returncode} before its "
                                 "window showed")
        time.sleep(0.5)
    named = subprocess.run(["xdotool", "search", "--name", "^pelomar"], env=env,
                           capture_output=True, text=True, timeout=10).stdout.split()
    owners = [subprocess.run(["xprop", "-id", w, "_NET_WM_PID"], env=env, capture_output=True,
                             text=True, timeout=10).stdout.strip() for w in named]
    raise AssertionError(f"no window of the program (process {demo.pid}) within {seconds} s; "
                         f"windows named pelomar: {named} {owners}")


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
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    pelomar, data = sys.argv[1], sys.argv[2]
    for tool in ("Xvfb", "xdotool", "xprop", "xwininfo"):
        if shutil.which(tool) is None:
            skip(f"{tool} is not installed")
    server, display = start_x_server()
    work = tempfile.mkdtemp(prefix="pelomar-window-")
    demo = None
    try:
        # The C locale, in which Xlib cannot convert "—" to the locale's character set.
        env = window_environment(work, display, locale="C")
        trace = os.path.join(work, "trace")
        err = open(os.path.join(work, "stderr"), "w")
        demo = subprocess.Popen([pelomar, "--trace-io", trace, "--trace-ports", "3c4,3c5"],
                                cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=err)
        window = demo_window(env, demo)
        xdotool(env, "windowfocus", "--sync", window)

        def key(name, hold=0.0):
            xdotool(env, "keydown", name)
            time.sleep(hold)
            xdotool(env, "keyup", name)

        def title():
            # What window managers and window lists show.
            return window_property(env, window, "_NET_WM_NAME")

        # A tap of no length at the prompt: the BIOS buffers it.
        key("1")
        glide = "pelomar — the glide · DAC on LPT1"
        wait_for("scene 1", lambda: title() == glide, 10)
        # The ICCCM's own title, in Latin-1.
        assert window_property(env, window, "WM_NAME") == "pelomar -- the glide · DAC on LPT1", \
            window_property(env, window, "WM_NAME")
        time.sleep(1.0)  # its load

        # Either pause key freezes the picture, and the title says so until the same key again.
        shots = [os.path.join(work, f"pelomar-{n}.png") for n in range(1, 7)]
        for n, pause in enumerate(("alt+Pause", "ctrl+p")):
            paused, taken = shots[3 * n:3 * n + 2], shots[3 * n + 2]
            xdotool(env, "key", pause)
            wait_for(f"the title paused by {pause}", lambda: title() == glide + " · paused", 5)
            for shot in paused:
                xdotool(env, "key", "ctrl+F5")
                wait_for(os.path.basename(shot), lambda: os.path.exists(shot), 5)
                time.sleep(0.5)
            xdotool(env, "key", pause)
            wait_for(f"the title going on after {pause}", lambda: title() == glide, 5)
            time.sleep(0.3)
            xdotool(env, "key", "ctrl+F5")
            wait_for(os.path.basename(taken), lambda: os.path.exists(taken), 5)
            pictures = []
            for shot in (*paused, taken):
                with open(shot, "rb") as f:
                    pictures.append(f.read())
            assert pictures[0][:8] == b"\x89PNG\r\n\x1a\n", "the screenshot is no PNG"
            assert pictures[0] == pictures[1], f"the picture moved while paused by {pause}"
            assert pictures[1] != pictures[2], f"the picture stood still after {pause}"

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

        # Scene 2's font missing: the line on standard error, and the box over the window.
        broken = os.path.join(work, "no-font")
        shutil.copytree(data, broken)
        os.remove(os.path.join(broken, "Pelomar.003"))
        reason = "pelomar: cannot open data file Pelomar.003: file not found"
        for close in ("the box's Return", "SIGTERM"):
            demo = subprocess.Popen([pelomar, "--data", broken], cwd=work, env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            window = demo_window(env, demo)
            xdotool(env, "windowfocus", "--sync", window)
            key("1")
            wait_for("scene 1", lambda: title() == glide, 10)
            time.sleep(1.0)  # its load
            key("Escape", 0.15)
            wait_for("the message box (xfonts-base installed?)",
                     lambda: window_named(env, "pelomar: the demo failed") is not None, 10)
            time.sleep(0.5)
            assert demo.poll() is None, "the program did not wait for the box to close"
            if close == "SIGTERM":
                # The box ends with its process, and the program as any stopped run does.
                demo.send_signal(signal.SIGTERM)
                _, messages = demo.communicate(timeout=2)
                assert demo.returncode == 143, f"exit status {demo.returncode}: {messages}"
                assert window_named(env, "pelomar: the demo failed") is None, "the box stayed"
                continue
            xdotool(env, "windowfocus", "--sync", window_named(env, "pelomar: the demo failed"))
            xdotool(env, "key", "Return")
            _, messages = demo.communicate(timeout=5)
            assert demo.returncode == 1, f"exit status {demo.returncode}: {messages}"
            assert messages.count(reason) == 1, messages
        print("the window: tap, title, both pauses, screenshots, three Escapes and the failure's "
              "box as expected")
        return 0
    finally:
        if demo is not None and demo.poll() is None:
            demo.kill()
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
