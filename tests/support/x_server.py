"""A virtual X server for the tests that open windows: Xvfb on the first free display."""

import os
import subprocess


def start_x_server(screen="1024x768x24"):
    """Starts Xvfb; returns the process and the display's name."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen,
                               "-nolisten", "tcp"],
                              pass_fds=[write_end], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        server.kill()
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number


def window_environment(work, display=None, locale=None):
    """The environment for the program's window under the virtual server: SDL's disk sound
    into `work`, and no Wayland or other video driver taken from the caller's session."""
    env = dict(os.environ, SDL_AUDIODRIVER="disk",
               SDL_DISKAUDIOFILE=os.path.join(work, "sound.raw"))
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("SDL_VIDEODRIVER", None)
    if display is not None:
        env["DISPLAY"] = display
    if locale is not None:
        env["LC_ALL"] = locale
    return env
