#!/usr/bin/python3
"""The default MP4 (H.264 4:4:4 without loss) and the 4:2:0 one in the players people use:
Debian's Chromium and Firefox, headless and driven as tests/web/browser_test.py drives them,
each seek a <video> to a frame and draw it onto a canvas, where every pixel is compared with
the native program's screenshot of that frame scaled by whole pixels; mpv writes the same
frame as a PNG, compared likewise; ffplay plays the file to its end without a complaint.
The 4:4:4 frames match to the rounding of the colour conversion; the 4:2:0 ones only where no
colour blends across a block edge, so for them only the decode is checked.

    video_players_test.py PELOMAR DATA_DIR

Exits 77 (skipped) only where a browser cannot be had on this system."""

import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
import browser_test  # noqa: E402  (the browsers' drivers)
from PIL import Image  # noqa: E402

FRAME = 40  # in scene 1's first picture, full of dithered colour
LAST = 60
RATE = 125875 / 1796
# The most a channel may differ from the screenshot: the colour conversion's rounding there
# and back, in the browsers' own arithmetic.
TOLERANCE = 4

PAGE = """<!doctype html><body style="margin:0">
<video muted preload="auto"></video><canvas width="1600" height="1200"></canvas>
<script>
const query = new URLSearchParams(location.search);
const video = document.querySelector('video');
window.result = null;
function compare(shot) {
  const canvas = document.querySelector('canvas');
  const context = canvas.getContext('2d', {willReadFrequently: true});
  context.drawImage(video, 0, 0);
  const got = context.getImageData(0, 0, 1600, 1200).data;
  const small = document.createElement('canvas');
  small.width = 640; small.height = 400;
  const smallContext = small.getContext('2d', {willReadFrequently: true});
  smallContext.drawImage(shot, 0, 0);
  const want = smallContext.getImageData(0, 0, 640, 400).data;
  let worst = 0, off = 0, first = null;
  for (let y = 0; y < 1200; ++y) {
    for (let x = 0; x < 1600; ++x) {
      const g = (y * 1600 + x) * 4, w = (Math.floor(y / 3) * 640 + 2 * Math.floor(x / 5)) * 4;
      const d = Math.max(Math.abs(got[g] - want[w]), Math.abs(got[g + 1] - want[w + 1]),
                         Math.abs(got[g + 2] - want[w + 2]));
      worst = Math.max(worst, d);
      if (d > %(tolerance)d) { ++off; if (first === null) first = [x, y]; }
    }
  }
  return {worst, off, first};
}
video.addEventListener('error', () => {
  window.result = {error: 'code ' + (video.error ? video.error.code + ' ' + video.error.message : '?')};
});
video.addEventListener('loadeddata', () => { video.currentTime = Number(query.get('t')); });
video.addEventListener('seeked', async () => {
  // The frame sought is drawn onto the page a moment after the event.
  await new Promise((resolve) => setTimeout(resolve, 500));
  const shots = [];
  for (const name of query.get('shots').split(',')) {
    const image = new Image();
    image.src = name;
    await image.decode();
    shots.push(compare(image));
  }
  window.result = {width: video.videoWidth, height: video.videoHeight, shots};
});
// From memory, as the test's server answers no range requests and Chromium seeks only where
// it can ask for a range.
fetch(query.get('video')).then((r) => r.blob()).then((b) => { video.src = URL.createObjectURL(b); });
</script>"""


def check_page(browser, name, base, video, exact):
    seconds = (FRAME + 0.5) / RATE
    shots = ",".join(f"{f}.png" for f in (FRAME - 1, FRAME, FRAME + 1))
    browser.navigate(f"{base}/player.html?video={video}&t={seconds}&shots={shots}")
    browser.wait_for("window.result != null", 60, f"{name} decoding {video}")
    result = browser.evaluate("JSON.stringify(window.result)")
    result = json.loads(result)
    if "error" in result:
        raise AssertionError(f"{name} refuses {video}: {result['error']}")
    if (result["width"], result["height"]) != (1600, 1200):
        raise AssertionError(f"{name}, {video}: {result['width']} x {result['height']}")
    # The frame shown is the one asked for, or a neighbour where the player rounds the time.
    best = min(result["shots"], key=lambda s: s["off"])
    if exact and best["off"] != 0:
        raise AssertionError(f"{name}, {video}: {best['off']} pixels off the screenshot by more "
                             f"than {TOLERANCE}, the first at {best['first']}, the most "
                             f"{best['worst']}")
    print(f"{name} plays {video}: 1600 x 1200, {best['off']} pixels off by more than "
          f"{TOLERANCE}, the most by {best['worst']}")


def check_mpv(scratch, video, exact):
    if shutil.which("mpv") is None:
        sys.exit("no mpv: install Debian's mpv package (test.sh does)")
    out = os.path.join(scratch, "mpv-" + video)
    subprocess.run(["mpv", "--no-config", "--really-quiet", "--ao=null", "--vo=image",
                    "--vo-image-format=png", f"--vo-image-outdir={out}",
                    f"--start={(FRAME + 0.5) / RATE}", "--frames=1",
                    os.path.join(scratch, video)], check=True, timeout=60)
    [picture] = os.listdir(out)
    with Image.open(os.path.join(out, picture)) as image:
        got = image.convert("RGB")
    if got.size != (1600, 1200):
        raise AssertionError(f"mpv, {video}: {got.size}")
    offs = []
    for frame in (FRAME - 1, FRAME, FRAME + 1):
        with Image.open(os.path.join(scratch, f"{frame}.png")) as shot:
            want = shot.convert("RGB").resize((1600, 1200), Image.NEAREST, box=(0, 0, 640, 400))
        # NEAREST from 640 to 1600 samples column 2.5 x + 1.25 (and row 3 y + 1.5): the block's
        # own pixel, as every pixel pair of a 320-wide line is one VGA pixel.
        g, w = got.tobytes(), want.tobytes()
        offs.append(sum(1 for i in range(0, len(g), 3)
                        if max(abs(g[i] - w[i]), abs(g[i + 1] - w[i + 1]),
                               abs(g[i + 2] - w[i + 2])) > TOLERANCE))
    if exact and min(offs) != 0:
        raise AssertionError(f"mpv, {video}: {min(offs)} pixels off the screenshot")
    print(f"mpv plays {video}: 1600 x 1200, {min(offs)} pixels off by more than {TOLERANCE}")


def check_ffplay(scratch, video):
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    run = subprocess.run(["ffplay", "-hide_banner", "-loglevel", "error", "-autoexit",
                          "-nostats", os.path.join(scratch, video)], env=env,
                         stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    if run.returncode != 0 or run.stderr.strip():
        raise AssertionError(f"ffplay, {video}: status {run.returncode}, {run.stderr.strip()}")
    print(f"ffplay plays {video} to its end")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    pelomar, data = sys.argv[1:]
    chromium = browser_test.find_browser(["chromium"], "chromium")
    firefox = browser_test.find_browser(["firefox-esr", "firefox"], "firefox-esr")
    browser_test.Image = Image
    with tempfile.TemporaryDirectory() as scratch:
        shots = [arg for f in (FRAME - 1, FRAME, FRAME + 1)
                 for arg in ("--screenshot", f"{f}:{os.path.join(scratch, f'{f}.png')}")]
        for video, chroma in (("444.mp4", []), ("420.mp4", ["--video-chroma", "420"])):
            subprocess.run([pelomar, "--headless", "-q", "--data", data, "--keys", "1",
                            "--stop-after", str(LAST), "--video", os.path.join(scratch, video),
                            *chroma, *shots], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(scratch, "player.html"), "w") as page:
            page.write(PAGE % {"tolerance": TOLERANCE})
        environment = browser_test.without_fonts(scratch)
        server = browser_test.serve(scratch)
        base = f"http://127.0.0.1:{server.server_address[1]}"
        try:
            browser = browser_test.Browser(chromium, os.path.join(scratch, "chromium"),
                                           environment)
            try:
                for video, exact in (("444.mp4", True), ("420.mp4", False)):
                    check_page(browser, "Chromium", base, video, exact)
            finally:
                browser.close()
            browser = browser_test.Firefox(firefox, os.path.join(scratch, "firefox"),
                                           environment, 1)
            try:
                for video, exact in (("444.mp4", True), ("420.mp4", False)):
                    check_page(browser, "Firefox", base, video, exact)
            finally:
                browser.close()
        finally:
            server.shutdown()
        for video, exact in (("444.mp4", True), ("420.mp4", False)):
            check_mpv(scratch, video, exact)
            check_ffplay(scratch, video)
    print("video players test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
