"""PELOMAR.COM's ways out, in DOSBox: after the third Escape, on a data file that cannot be
opened and when loaded too high. Each ends with its errorlevel (0, 1, 1) and with
the machine as found: back in text mode with DOS working, as PELTEST.COM, run next, finds it
(it holds at the prompt and reports the text screen, with the line that PELOMAR left there).

Usage: dosbox_exit_test.py CASE DOS_BUILD_DIR DATA_DIR
Exits 77 (skipped) when DOSBox, Xvfb or xdotool is missing."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dosbox_run import DosBoxRun, missing_tool  # noqa: E402

# The errorlevel goes to RESULT.TXT; PELTEST then reads the screen as PELOMAR left it.
BATCH = """@ECHO OFF
PELOMAR
IF ERRORLEVEL 131 GOTO other
IF ERRORLEVEL 130 GOTO interrupted
IF ERRORLEVEL 2 GOTO other
IF ERRORLEVEL 1 GOTO failed
ECHO 0 >RESULT.TXT
GOTO next
:interrupted
ECHO 130 >RESULT.TXT
GOTO next
:failed
ECHO 1 >RESULT.TXT
GOTO next
:other
ECHO other >RESULT.TXT
:next
{after}
PELTEST 3 0 0
"""

# case: (commands before and after the batch's PELOMAR, data files left out, the key for the
# prompt, whether Escape is pressed until the program ends, errorlevel, a line that the
# screen must show). Escape comes every two seconds: one that falls into a load, while the
# port shows its break code by the time the frame loop looks, is missed, as on a PC.
CASES = {
    "escapes": (("", ""), (), "3", True, "0", None),
    "missing_font": (("", ""), ("Pelomar.003",), "3", True, "1",
                     "pelomar: cannot open data file Pelomar.003: file not found"),
    # DOSBox's LOADFIX takes 400 KB of memory, so that the program lies far above the
    # highest paragraph at which its buffers stay clear of it.
    "loaded_high": (("LOADFIX -400", "LOADFIX -f"), (), None, False, "1", "Not enough memory."),
}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in CASES:
        print(__doc__, file=sys.stderr)
        return 2
    if missing_tool() is not None:
        print(f"{missing_tool()} is not installed; skipped")
        return 77
    (before, after), left_out, prompt_key, escapes, errorlevel, line = CASES[sys.argv[1]]
    dos = sys.argv[2]
    programs = [os.path.join(dos, "PELOMAR.COM"), os.path.join(dos, "PELTEST.COM")]
    run = DosBoxRun(programs, sys.argv[3], f"{before}\ncall RUN.BAT",
                    batch=BATCH.format(after=after), leave_out=left_out)
    failure = None
    try:
        if prompt_key is not None:
            time.sleep(1)
            run.key(prompt_key)
        pressed = 0
        while escapes and not os.path.exists(run.file("RESULT.TXT")) and pressed < 30:
            time.sleep(2)
            run.key("Escape")
            pressed += 1
        result = run.wait_for_file("RESULT.TXT", seconds=60).strip()
        screen = run.wait_for_file("FROZEN.TXT").split("\r\n")
        run.finish()
        print(f"errorlevel {result}; the screen after it:")
        print("\n".join(f"  | {s}" for s in screen if s.strip() and " " in s))
        if result != errorlevel:
            failure = f"errorlevel {result}, not {errorlevel}"
        elif line is not None and not any(s.startswith(line) for s in screen):
            failure = f"the screen does not show {line!r}"
        elif not any(s.startswith("What sound") for s in screen):
            failure = "PELTEST did not show its prompt after PELOMAR ended"
    finally:
        run.close(keep=failure is not None)
    if failure:
        print(f"FAIL: {failure}; files in {run.dir}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
