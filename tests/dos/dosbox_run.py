"""DOSBox as a test machine: runs a program of the DOS build in DOSBox 0.74 under a virtual
X server of its own, waits for a file that the program writes, takes DOSBox's screenshot
(Ctrl+F5) or sound recording (Ctrl+F6) through XTEST keys, and ends the run with a key."""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from x_server import start_x_server  # noqa: E402

def _data_file_names():
    """The seven names as the demo has them, in machine/data_files.h."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "machine",
                          "data_files.h")
    with open(header) as f:
        names = re.findall(r'^inline constexpr std::string_view \w+ = "([^"]+)";$', f.read(),
                           re.MULTILINE)
    if len(names) != 7:
        raise RuntimeError(f"found {len(names)} data file names in {header}, not seven")
    return names


DATA_FILES = _data_file_names()


class DosBoxError(Exception):
    pass


def missing_tool():
    """The first program that a DOSBox run needs and this machine lacks, or None."""
    for tool in ("dosbox", "Xvfb", "xdotool", "xdpyinfo"):
        if shutil.which(tool) is None:
            return tool
    return None


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.1)
    raise DosBoxError(f"timed out after {seconds} s waiting for {what}")


class VirtualDisplay:
    """An Xvfb server on the first free display number."""

    def __init__(self):
        self.process, self.name = start_x_server("800x600x24")
        # The number comes when the server listens; under load its first clients have still
        # been turned away now and then, so it must answer one first.
        wait_for(lambda: subprocess.run(["xdpyinfo", "-display", self.name],
                                        stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL).returncode == 0,
                 20, f"the X server {self.name} to answer")

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class DosBoxRun:
    """One run of `command` in a fresh C: drive holding `program` and the data files."""

    def __init__(self, program, data_dir, command, cycles=20000, machine="vgaonly",
                 batch=None, leave_out=()):
        self.dir = tempfile.mkdtemp(prefix="pelomar-dosbox-")
        self.drive = os.path.join(self.dir, "c")
        self.captures = os.path.join(self.dir, "captures")
        os.makedirs(self.drive)
        os.makedirs(self.captures)
        for path in program if isinstance(program, (list, tuple)) else [program]:
            shutil.copy(path, os.path.join(self.drive, os.path.basename(path).upper()))
        for name in DATA_FILES:
            if name not in leave_out:
                shutil.copy(os.path.join(data_dir, name), os.path.join(self.drive, name.upper()))
        if batch is not None:
            with open(os.path.join(self.drive, "RUN.BAT"), "w", newline="\r\n") as f:
                f.write(batch)
        conf = os.path.join(self.dir, "dosbox.conf")
        with open(conf, "w") as f:
            f.write(f"""[sdl]
fullscreen=false
output=surface
[dosbox]
machine={machine}
captures={self.captures}
memsize=16
[render]
frameskip=0
aspect=false
scaler=none
[cpu]
core=normal
cputype=386
cycles=fixed {cycles}
[mixer]
rate=44100
[autoexec]
mount c {self.drive}
c:
{command}
exit
""")
        self.conf = conf
        self.log = open(os.path.join(self.dir, "dosbox.log"), "w")
        self.window = None
        # Under a full parallel run a new X server now and then turns DOSBox away at once
        # ("Can't init SDL": it could not open the display, or found no video device) although
        # it has answered xdpyinfo: start again on a new one.
        for attempt in range(5):
            self._start()
            if self._window_appears() or "Can't init SDL" not in self.log_tail():
                return  # running, or already through its commands
            print(f"DOSBox could not start on {self.display.name} (attempt {attempt + 1}): "
                  f"{self.log_tail(1).strip()}")
            self.process.wait()
            self.display.close()
        raise DosBoxError(f"DOSBox did not start; it said:\n{self.log_tail()}")

    def _start(self):
        self.display = VirtualDisplay()
        self.env = dict(os.environ, DISPLAY=self.display.name, SDL_VIDEODRIVER="x11",
                        SDL_AUDIODRIVER="dummy", HOME=self.dir)
        self.log.seek(0)
        self.log.truncate(0)
        self.process = subprocess.Popen(["dosbox", "-conf", self.conf], env=self.env,
                                        stdout=self.log, stderr=subprocess.STDOUT, cwd=self.dir)

    def _window_appears(self, seconds=30):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                return False
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "dosbox"],
                                   env=self.env, capture_output=True, text=True).stdout.split()
            if found:
                self.window = found[0]
                return True
            time.sleep(0.1)
        raise DosBoxError(f"no DOSBox window after {seconds} s; it said:\n{self.log_tail()}")

    def file(self, name):
        return os.path.join(self.drive, name)

    def wait_for_file(self, name, seconds=180):
        path = self.file(name)

        def written():
            if os.path.exists(path) and os.path.getsize(path) > 0:
                return True
            if self.process.poll() is not None:
                raise DosBoxError(f"DOSBox ended (status {self.process.returncode}) before "
                                  f"{name} was written; it said:\n{self.log_tail()}")
            return False
        wait_for(written, seconds, name)
        time.sleep(0.3)  # DOS closes the file after its last write
        with open(path, "rb") as f:
            return f.read().decode("ascii", "replace")

    def log_tail(self, lines=15):
        self.log.flush()
        with open(self.log.name, errors="replace") as f:
            return "".join(f.readlines()[-lines:])

    def _xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, check=True,
                              capture_output=True, text=True).stdout

    def _focus(self):
        self._xdotool("windowfocus", "--sync", self.window)

    def key(self, *keys):
        self._focus()
        self._xdotool("key", "--delay", "80", *keys)

    def screenshot(self):
        """DOSBox's own capture of the screen (Ctrl+F5), as a path."""
        before = set(glob.glob(os.path.join(self.captures, "*.png")))
        self.key("ctrl+F5")
        new = wait_for(lambda: set(glob.glob(os.path.join(self.captures, "*.png"))) - before,
                       20, "DOSBox's screenshot")
        path = new.pop()
        wait_for(lambda: os.path.getsize(path) > 0, 5, "the screenshot's data")
        time.sleep(0.3)
        return path

    def record_sound(self, seconds):
        """DOSBox's recording of its sound output (Ctrl+F6) for about `seconds`, as a path."""
        self.key("ctrl+F6")
        time.sleep(seconds)
        self.key("ctrl+F6")
        path = wait_for(lambda: glob.glob(os.path.join(self.captures, "*.wav")), 10,
                        "DOSBox's recording")[0]
        time.sleep(0.5)
        return path

    def wait_for_end(self, seconds=30):
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise DosBoxError(f"DOSBox did not end; see {self.log.name}")

    def finish(self, seconds=30):
        """Presses a key for the program's wait and lets DOSBox end; its exit status."""
        try:
            self.key("space")
        except (subprocess.CalledProcessError, DosBoxError):
            if self.process.poll() is None:
                raise  # not because DOSBox has just ended
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise DosBoxError(f"DOSBox did not end after the key; see {self.log.name}")

    def close(self, keep=False):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log.close()
        self.display.close()
        if not keep:
            shutil.rmtree(self.dir, ignore_errors=True)
