#!/usr/bin/python3
"""The web page in real browsers. Debian's Chromium, headless, driven through its DevTools
protocol on a pipe: frames of the three scenes in the frame-exact mode equal the native
program's screenshots pixel for pixel (also on screens of 1.5 to 3 device pixels to the CSS
pixel), and wrong parameters are refused with a message; the loading counts its bytes, and a
page opened as a file or without WebAssembly says why it cannot run, one without AudioWorklet
why it is silent; before the first gesture the page asks for one and a click on the picture
starts the sound; the live picture fills the window but for the controls and shows every
column at four window sizes; start-at, save picture and copy link land on the frames that the
frame-exact mode shows; in full screen the controls show on a pointer move and hide again;
the page takes only the demo's keys and its own shortcuts; keys typed into the live page reach
the prompt and step the scenes to the end and its "play again", after which a choice button
answers the new prompt; at each refresh the frame of the sound being heard shows; the demo
pauses while the page is hidden; the sound that the page makes reaches the AudioWorklet, as
many samples as the virtual time asks for; after a first visit the page plays with its server
gone. Debian's Firefox, headless, driven through Marionette: the same frames, pixel for
pixel, at 1, 1.5 and 2 device pixels to the CSS pixel, and the sound started by a click, or
words that say it could not be. Both browsers run with a font configuration of no fonts, so
that every machine shows the page as a bare system would. Prints the figures it sees: the
time to the prompt, the computing time per second of demo, the new frames a second and the
picture's offset from its sound.

    browser_test.py SITE_DIR PELOMAR_BINARY chromium|firefox

Exits 77 (skipped) only where the browser cannot be had on this system."""

import base64
import functools
import http.server
import io
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

SKIP = 77


class Browser:
    """Headless Chromium with one page, spoken to over --remote-debugging-pipe."""

    def __init__(self, executable, profile, environment):
        args = [executable, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + profile, "--remote-debugging-pipe",
                "--autoplay-policy=document-user-activation-required", "--window-size=640,400",
                # A busy machine must not slow the page's timers and frames down.
                "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                "--disable-backgrounding-occluded-windows",
                "about:blank"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        os.set_inheritable(to_browser_r, True)
        os.set_inheritable(from_browser_w, True)

        def child_fds():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.process = subprocess.Popen(args, pass_fds=(3, 4), preexec_fn=child_fds,
                                        env=environment, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target,
                                 flatten=True)["sessionId"]
        self.call("Page.enable", session=True)
        self.set_density(1)

    def set_density(self, device_pixels_per_css_pixel, width=800, height=600):
        self.call("Emulation.setDeviceMetricsOverride", session=True, width=width,
                  height=height, deviceScaleFactor=device_pixels_per_css_pixel, mobile=False)

    def close(self):
        self.process.kill()
        self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)

    def call(self, method, session=False, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            while b"\0" not in self.buffer:
                chunk = os.read(self.from_browser, 1 << 20)
                if not chunk:
                    raise RuntimeError("Chromium closed the pipe during " + method)
                self.buffer += chunk
            text, self.buffer = self.buffer.split(b"\0", 1)
            reply = json.loads(text)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply["result"]

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", session=True, expression=expression,
                           returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, seconds, what):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            value = self.evaluate(expression)
            if value:
                return value
            time.sleep(0.05)
        raise AssertionError(f"{what}: not within {seconds} s (title "
                             f"{self.evaluate('document.title')!r}, page's figures "
                             f"{self.evaluate('JSON.stringify(window.pelomarStats)')})")

    def navigate(self, url):
        self.call("Page.navigate", session=True, url=url)

    def key(self, key, code, down):
        params = {"type": "keyDown" if down else "keyUp", "key": key, "code": code}
        text = "\r" if key == "Enter" else key if len(key) == 1 else None
        if down and text:
            params["text"] = text
        self.call("Input.dispatchKeyEvent", session=True, **params)

    def press(self, key, code, hold=0.15):
        self.key(key, code, True)
        time.sleep(hold)
        self.key(key, code, False)

    def click(self, selector):
        """A click with the mouse in the middle of the element."""
        x, y = self.evaluate(f"(() => {{ const box = document.querySelector('{selector}')"
                             ".getBoundingClientRect(); return [box.x + box.width / 2, "
                             "box.y + box.height / 2]; })()")
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", session=True, type=kind, x=x, y=y,
                      button="left", clickCount=1)

    def screenshot(self, box=(0, 0, 640, 400)):
        # The whole viewport, cut to the box in device pixels here (by default the top-left
        # 640 × 400): a clip of 640 / 1.5 CSS pixels comes back from some Chromium versions
        # as 639 × 399.
        shot = self.call("Page.captureScreenshot", session=True, format="png")
        with Image.open(io.BytesIO(base64.b64decode(shot["data"]))) as image:
            return image.convert("RGB").crop(box)


class Firefox:
    """Headless Firefox with one page, spoken to over Marionette on a port that it picks, on a
    screen of the given device pixels to the CSS pixel."""

    def __init__(self, executable, profile, environment, density):
        os.makedirs(profile)
        with open(os.path.join(profile, "user.js"), "w") as prefs:
            for name, value in (("marionette.port", "0"), ("app.update.auto", "false"),
                                ("browser.shell.checkDefaultBrowser", "false"),
                                ("datareporting.policy.dataSubmissionEnabled", "false"),
                                ("network.captive-portal-service.enabled", "false"),
                                ("layout.css.devPixelsPerPx", f'"{density}"')):
                prefs.write(f'user_pref("{name}", {value});\n')
        self.process = subprocess.Popen(
            [executable, "--headless", "--marionette", "--no-remote", "--profile", profile,
             "--width", "800", "--height", "600"],
            env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(profile, "MarionetteActivePort")
        deadline = time.monotonic() + 60
        while not (os.path.exists(port_file) and open(port_file).read().strip()):
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.process.kill()
                raise RuntimeError("Firefox did not start its Marionette server")
            time.sleep(0.1)
        self.socket = socket.create_connection(("127.0.0.1", int(open(port_file).read())))
        self.reader = self.socket.makefile("rb")
        self.receive()  # the server's greeting
        self.next_id = 0
        self.call("WebDriver:NewSession", capabilities={})

    def close(self):
        self.socket.close()
        self.process.kill()
        self.process.wait()

    def receive(self):
        length = b""
        while not length.endswith(b":"):
            byte = self.reader.read(1)
            if not byte:
                raise RuntimeError("Firefox closed the connection")
            length += byte
        return json.loads(self.reader.read(int(length[:-1])))

    def call(self, command, **params):
        self.next_id += 1
        data = json.dumps([0, self.next_id, command, params]).encode()
        self.socket.sendall(str(len(data)).encode() + b":" + data)
        while True:
            _, reply_id, error, result = self.receive()
            if reply_id == self.next_id:
                if error:
                    raise RuntimeError(f"{command}: {error}")
                return result

    def evaluate(self, expression):
        return self.call("WebDriver:ExecuteScript", script=f"return {expression};",
                         args=[])["value"]

    def wait_for(self, expression, seconds, what):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.evaluate(expression):
                return
            time.sleep(0.05)
        raise AssertionError(f"Firefox, {what}: not within {seconds} s (title "
                             f"{self.evaluate('document.title')!r})")

    def navigate(self, url):
        self.call("WebDriver:Navigate", url=url)

    def click(self, selector):
        """A click with the pointer in the middle of the element."""
        found = self.call("WebDriver:FindElement", using="css selector", value=selector)
        element = found.get("value", found)
        self.call("WebDriver:ElementClick", id=next(iter(element.values())))

    def screenshot(self, box=(0, 0, 640, 400)):
        # The viewport in device pixels, cut to the box.
        shot = self.call("WebDriver:TakeScreenshot", full=False, hash=False)["value"]
        with Image.open(io.BytesIO(base64.b64decode(shot))) as image:
            return image.convert("RGB").crop(box)


def without_fonts(scratch):
    """The environment for a browser whose fontconfig finds no fonts at all, wherever it runs:
    a configuration that names no font folder and includes nothing."""
    path = os.path.join(scratch, "fonts.conf")
    with open(path, "w") as conf:
        conf.write('<?xml version="1.0"?>\n'
                   '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                   f'<fontconfig><cachedir>{scratch}/fontconfig</cachedir></fontconfig>\n')
    return dict(os.environ, FONTCONFIG_FILE=path)


def check_no_fonts(browser, name):
    """The browser found no font: a serif and a monospace text measure the same (Chromium
    draws nothing, Firefox its boxes for missing glyphs)."""
    widths = browser.evaluate(
        "['serif', 'monospace'].map((family) => { const text = document.createElement('span');"
        " text.style.font = '20px ' + family; text.textContent = 'Wii MMM';"
        " document.body.append(text); const width = text.getBoundingClientRect().width;"
        " text.remove(); return width; })")
    if widths[0] != widths[1]:
        raise AssertionError(f"{name} found fonts: a serif text {widths[0]} pixels wide, a "
                             f"monospace one {widths[1]}")


def serve(site):
    handler = functools.partial(QuietHandler, directory=site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def native_screenshot(pelomar, keys, frame, path):
    subprocess.run([pelomar, "--headless", "--keys", keys, "--stop-after", str(frame),
                    "--screenshot", f"{frame}:{path}"], check=True, stdout=subprocess.DEVNULL)
    with Image.open(path) as image:
        return image.convert("RGB").tobytes()


# A frame of each scene: (scene, frame) under this key script.
FRAME_KEYS = "1 esc@400 esc@800"
FRAMES = ((1, 300), (2, 700), (3, 1100))
# Denser screens, on which scene 2's frame is shown again: device pixels to the CSS pixel. In
# Chromium's emulated densities a canvas sized 640 / 1.75 or 640 / 3 CSS pixels misses a row
# or a column of device pixels.
DENSITIES = {"chromium": (1.5, 1.75, 2, 3), "firefox": (1.5, 2)}


def check_frames(browser, name, base, expected, scratch, frames=FRAMES, density=1):
    """Frames in the three scenes, run unpaced in the page on a screen of the given density,
    equal the native screenshots."""
    if density != 1:
        name += f" at {density} dppx"
    for scene, frame in frames:
        browser.navigate(f"{base}/index.html?keys={FRAME_KEYS.replace(' ', '%20')}"
                         f"&stop-after={frame}")
        browser.wait_for(f"document.title === 'pelomar: frame {frame}'", 60,
                         f"scene {scene}, frame {frame}")
        ratio = browser.evaluate("devicePixelRatio")
        if ratio != density:
            raise AssertionError(f"{name}: the page sees {ratio} device pixels to the CSS pixel")
        got = browser.screenshot()
        if got.tobytes() != expected[frame]:
            kept = os.path.join(scratch, f"{name}-{frame}.png")
            got.save(kept)
            raise AssertionError(f"{name}, scene {scene}: frame {frame} in the page differs "
                                 f"from the native screenshot (the page's kept as {kept})")
        stats = browser.evaluate("window.pelomarStats")
        print(f"{name}, scene {scene}, frame {frame}: equal; "
              f"{stats['exactMs'] / stats['seconds']:.0f} ms of computing per second of demo, "
              f"unpaced")


def check_refusals(browser, base):
    """Wrong parameters in the address get a message that names them."""
    for query, says in (("keys=1&stop-after=x", "stop-after"), ("keys=esc@x&stop-after=5", "esc@x")):
        browser.navigate(f"{base}/index.html?{query}")
        browser.wait_for("document.title === 'pelomar: error'", 20, f"{query} refused")
        told = browser.evaluate("document.getElementById('message').textContent")
        if says not in told:
            raise AssertionError(f"{query}: the page says {told!r}, which does not name {says!r}")


def check_loading(browser, base, site):
    """The page counts the bytes of its core and data as they load; where it cannot run the
    demo (a file, no WebAssembly) it says why and offers no controls, and where it cannot play
    the sound (no AudioWorklet) it says so and plays silent."""
    browser.navigate(f"{base}/index.html")
    browser.wait_for("window.pelomarStats && window.pelomarStats.firstFrameMs !== null", 30,
                     "the prompt shown")
    loaded = browser.evaluate("pelomarStats.loadedBytes")
    assets = os.path.join(site, next(name for name in os.listdir(site)
                                     if name.startswith("v-")))
    files = [os.path.join(assets, "pelomar_core.wasm")] + [
        os.path.join(assets, "data", name) for name in os.listdir(os.path.join(assets, "data"))]
    size = sum(os.path.getsize(path) for path in files)
    if loaded != size:
        raise AssertionError(f"the page counted {loaded} bytes loaded of {size}")
    print(f"loading: {loaded} bytes counted on the progress bar")
    for url, hide, says in ((f"file://{os.path.abspath(site)}/index.html", None, "web server"),
                            (f"{base}/index.html", "delete window.WebAssembly", "no WebAssembly"),
                            (f"{base}/index.html", "Object.defineProperty(BaseAudioContext"
                             ".prototype, 'audioWorklet', {get: () => undefined})",
                             "no AudioWorklet")):
        hiding = hide and browser.call("Page.addScriptToEvaluateOnNewDocument", session=True,
                                       source=hide)["identifier"]
        try:
            browser.navigate(url)
            if says == "no AudioWorklet":
                browser.wait_for("document.getElementById('note').textContent.includes("
                                 f"'{says}') && window.pelomarStats.firstFrameMs !== null", 30,
                                 f"words for {says}")
                continue
            browser.wait_for("document.title === 'pelomar: error'", 10, f"{says}: refused")
            told, controls = browser.evaluate(
                "[document.getElementById('message').textContent, "
                "document.getElementById('controls').getBoundingClientRect().height]")
            if says not in told or controls != 0:
                raise AssertionError(f"{url}: the page says {told!r}, which does not name "
                                     f"{says!r}, and has controls {controls} pixels high")
        finally:
            if hiding:
                browser.call("Page.removeScriptToEvaluateOnNewDocument", session=True,
                             identifier=hiding)


def saved_picture(browser, folder, frame):
    """Clicks "save picture" and returns the pixels of the PNG that it downloads."""
    path = os.path.join(folder, f"pelomar-frame-{frame}.png")
    browser.evaluate("document.getElementById('save').click()")
    deadline = time.monotonic() + 10
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            raise AssertionError(f"save picture gave no {path}")
        time.sleep(0.05)
    time.sleep(0.2)
    with Image.open(path) as image:
        if image.size != (640, 400):
            raise AssertionError(f"save picture gave a picture of {image.size}")
        return image.convert("RGB").tobytes()


def check_moment(browser, base, expected, scratch):
    """start-at runs the key script to that frame, which shows as in the frame-exact mode and
    waits for the gesture that starts the sound; "save picture" gives the frame as the native
    --screenshot; "copy link" gives an address whose frame-exact twin is the frame saved then,
    keys pressed live included."""
    folder = os.path.join(scratch, "downloads")
    browser.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=folder)
    scene, frame = FRAMES[1]
    browser.navigate(f"{base}/index.html?keys={FRAME_KEYS.replace(' ', '%20')}"
                     f"&start-at={frame}")
    browser.wait_for(f"window.pelomarStats && pelomarStats.startedAt === {frame}", 60, f"start-at={frame} reached")
    time.sleep(0.5)
    if browser.evaluate("pelomarStats.frameNumber") != frame or browser.evaluate(
            "document.getElementById('cue').hidden"):
        raise AssertionError(f"start-at={frame}: the demo went on without a gesture")
    if saved_picture(browser, folder, frame) != expected[frame]:
        raise AssertionError(f"start-at={frame}: the saved frame differs from the native one")
    browser.wait_for(f"pelomarStats.frameNumber > {frame} + 70", 10,
                     "the demo on from start-at after the click")
    browser.press("Escape", "Escape", hold=0.1)  # to scene 3, by a key pressed live
    browser.wait_for(f"pelomarStats.frameNumber > {FRAMES[2][1]}", 20, "scene 3")
    browser.wait_for("document.getElementById('scene').textContent === 'scene 3/3'", 5,
                     "scene 3/3 shown")
    browser.evaluate("document.getElementById('pause').click()")
    time.sleep(0.2)
    shown = browser.evaluate("pelomarStats.shownFrame")
    saved = saved_picture(browser, folder, shown)
    browser.evaluate("document.getElementById('link').click()")
    link = browser.evaluate("pelomarStats.link")
    query = urllib.parse.parse_qs(urllib.parse.urlsplit(link).query)
    if query.get("start-at") != [str(shown)] or not any(
            re.fullmatch(r"esc@[0-9]+\+[0-9]+", key) for key in query["keys"][0].split()):
        raise AssertionError(f"the link {link} does not start at the frame shown, {shown}, "
                             "or lacks the Escape pressed live")
    browser.navigate(link.replace("start-at=", "stop-after="))
    browser.wait_for(f"document.title === 'pelomar: frame {shown}'", 60, f"the link, exact")
    if browser.screenshot().tobytes() != saved:
        raise AssertionError(f"{link}: the frame-exact page differs from the frame saved")
    print(f"moment: start-at={frame} shows frame {frame}; the link {link} shows the frame "
          "saved")


def check_offline(browser, site):
    """After a first visit the service worker has the page: it plays with its server gone."""
    server = serve(site)
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    try:
        browser.navigate(url)
        browser.wait_for("window.pelomarStats && pelomarStats.offline", 30,
                         "the page kept for use offline")
        if browser.evaluate("pelomarStats.offline") is not True:
            raise AssertionError(f"the service worker failed: "
                                 f"{browser.evaluate('pelomarStats.offline')}")
    finally:
        server.shutdown()
        server.server_close()
    browser.navigate(url)
    browser.wait_for("window.pelomarStats && pelomarStats.firstFrameMs !== null", 30,
                     "the prompt with the server gone")
    if not browser.evaluate("navigator.serviceWorker.controller !== null"):
        raise AssertionError("the page came without its service worker")
    print("offline: the second visit, with the server gone, shows the prompt")


def check_pause_when_hidden(browser):
    """The demo stands still while another tab hides its page, and goes on when it shows."""
    def advance(seconds):
        before = browser.evaluate("window.pelomarStats.seconds")
        time.sleep(seconds)
        return browser.evaluate("window.pelomarStats.seconds") - before

    other = browser.call("Target.createTarget", url="about:blank")["targetId"]
    browser.call("Target.activateTarget", targetId=other)
    browser.wait_for("document.hidden", 5, "the page hidden behind another tab")
    time.sleep(0.2)
    hidden = advance(1.0)
    browser.call("Target.closeTarget", targetId=other)
    browser.wait_for("!document.hidden", 5, "the page shown again")
    shown = advance(1.0)
    if hidden != 0 or shown < 0.5:
        raise AssertionError(f"the demo ran {hidden:.2f} s while hidden and {shown:.2f} s in "
                             f"the second after it showed again")


def check_sound_cue(browser, base, name):
    """Before the first gesture the page asks for one over the picture; a click on the
    picture starts the sound, or where the browser will not start it the page says so."""
    browser.navigate(f"{base}/index.html")
    browser.wait_for("window.pelomarStats && window.pelomarStats.firstFrameMs !== null", 30,
                     f"{name}: the prompt shown")
    state = "window.pelomarRun.sound.context.state"
    if browser.evaluate(state) != "suspended":
        raise AssertionError(f"{name}: the sound runs before any gesture")
    browser.wait_for("!document.getElementById('cue').hidden", 5, f"{name}: the cue for sound")
    browser.click("#picture")
    browser.wait_for(f"document.getElementById('cue').hidden && ({state} === 'running' || "
                     "document.getElementById('note').textContent.startsWith('No sound: '))",
                     10, f"{name}: the sound or its words after a click on the picture")
    told = browser.evaluate("document.getElementById('note').textContent")
    print(f"{name}: after a click on the picture: {told or 'the sound runs'}")
    # The words take their place under the picture, which stays whole, and nothing scrolls.
    top, bottom, below, scrolled = browser.evaluate(
        "[document.getElementById('picture').getBoundingClientRect().top, "
        "document.getElementById('picture').getBoundingClientRect().bottom, "
        "document.getElementById('controls').getBoundingClientRect().top, "
        "document.scrollingElement.scrollTop]")
    if top < 0 or bottom > below + 0.5 or scrolled != 0:
        raise AssertionError(f"{name}: the picture spans {top}..{bottom}, the controls begin at "
                             f"{below}, the page scrolled by {scrolled}")
    return told


# Keys and whether the page takes them from the browser: (key, Ctrl, Alt, taken at the
# prompt, taken in a scene); None for a key that would answer the prompt, not tried there
# (the live test answers it with 1).
KEYS = (
    ("F5", False, False, False, False),       # reload
    ("F1", False, False, False, False),       # help
    ("F3", False, False, False, False),       # find
    ("F6", False, False, False, False),       # the address bar
    ("F10", False, False, False, False),      # the menu
    ("Backspace", False, False, False, False),
    (" ", False, False, False, False),        # scrolls
    ("ArrowDown", False, False, False, False),
    ("ArrowLeft", True, False, False, False),  # back
    ("r", True, False, False, False),         # reload
    ("Tab", False, False, False, False),      # through the controls
    ("Escape", False, False, None, True),     # the demo's next scene
    ("a", False, False, None, False),         # the prompt takes any letter, a scene none
    ("s", False, False, True, True),          # the page's shortcut for smooth pixels
)


def check_keys(browser, at_prompt):
    """The page prevents the browser's default only for the keys that the demo reads now and
    for its own shortcuts, judged on synthetic events that nothing else handles."""
    for key, ctrl, alt, prompt_taken, scene_taken in KEYS:
        if at_prompt and prompt_taken is None:
            continue
        taken = browser.evaluate(
            f"(() => {{ const event = new KeyboardEvent('keydown', {{key: {json.dumps(key)}, "
            f"code: 'Synthetic', ctrlKey: {json.dumps(ctrl)}, altKey: {json.dumps(alt)}, "
            "bubbles: true, cancelable: true}); document.body.dispatchEvent(event); "
            "document.body.dispatchEvent(new KeyboardEvent('keyup', {key: event.key, "
            "code: 'Synthetic', bubbles: true})); return event.defaultPrevented; })()")
        if taken != (prompt_taken if at_prompt else scene_taken):
            where = "at the prompt" if at_prompt else "in a scene"
            raise AssertionError(f"{where}, the page {'takes' if taken else 'leaves'} the key "
                                 f"{key!r}{' with Ctrl' if ctrl else ''}")


# Viewports in CSS pixels and their densities: below 1:1, where the sharp scaling by
# repetition would drop columns; just above; well above; a phone's, upright.
VIEWPORTS = ((560, 420, 1), (800, 600, 1), (1280, 720, 1), (800, 600, 1.5), (390, 700, 2))


def difference(a, b):
    """The mean difference of two pictures of one size, per colour component (0 to 255)."""
    return sum(ImageStat.Stat(ImageChops.difference(a, b)).mean) / 3


def check_scaling(browser, base, pelomar, scratch, viewports=VIEWPORTS):
    """The live picture fills the window but for the controls' own height and shows every
    column and row of the frame: the prompt on the page, paused, is nearer the native
    screenshot of that frame scaled smoothly than that screenshot scaled by repetition, which
    below 1:1 drops columns (\"Nhat\" for \"What\")."""
    for width, height, density in viewports:
        if hasattr(browser, "set_density"):
            browser.set_density(density, width, height)
        browser.navigate(f"{base}/index.html")
        browser.wait_for("window.pelomarStats && window.pelomarStats.firstFrameMs !== null", 30,
                         "the prompt shown")
        time.sleep(0.3)
        browser.evaluate("document.getElementById('pause').click()")
        time.sleep(0.1)
        frame, picture, controls, scrolled = browser.evaluate(
            "[pelomarStats.shownFrame, document.getElementById('picture').getBoundingClientRect()"
            ".toJSON(), document.getElementById('controls').getBoundingClientRect().toJSON(), "
            "document.scrollingElement.scrollTop]")
        name = f"{width} × {height} at {density} dppx"
        fills = (abs(picture["width"] - width) <= 1 or
                 abs(picture["height"] + controls["height"] - height) <= 1)
        outside = browser.evaluate(
            "[...document.querySelectorAll('#controls button:not([hidden]), #controls input')]"
            ".filter((c) => c.offsetParent !== null).filter((c) => { const box = "
            "c.getBoundingClientRect(); return box.left < 0 || box.right > innerWidth || "
            "box.bottom > innerHeight; }).map((c) => c.textContent || c.id)")
        if outside:
            raise AssertionError(f"{width} × {height}: controls outside the window: {outside}")
        if not fills or scrolled != 0 or picture["y"] < 0:
            raise AssertionError(f"{name}: the picture is {picture['width']:.1f} × "
                                 f"{picture['height']:.1f} at y {picture['y']:.1f}, the controls "
                                 f"{controls['height']:.1f} high, the page scrolled {scrolled}")
        box = tuple(round(picture[k] * density) for k in ("x", "y"))
        box += (box[0] + round(picture["width"] * density),
                box[1] + round(picture["height"] * density))
        got = browser.screenshot(box)
        path = os.path.join(scratch, f"prompt-{frame}.png")
        subprocess.run([pelomar, "--headless", "--stop-after", str(frame), "--screenshot",
                        f"{frame}:{path}"], check=True, stdout=subprocess.DEVNULL)
        with Image.open(path) as native:
            native = native.convert("RGB")
            smooth = native.resize(got.size, Image.BILINEAR)
            repeated = native.resize(got.size, Image.NEAREST)
        off, repetition_off = difference(got, smooth), difference(repeated, smooth)
        print(f"{name}: the picture {got.size[0]} × {got.size[1]} device pixels, "
              f"{off:.2f} from the native frame scaled smoothly (scaled by repetition: "
              f"{repetition_off:.2f})")
        if off >= repetition_off:
            got.save(os.path.join(scratch, "scaled.png"))
            raise AssertionError(f"{name}: the picture is no nearer the smoothly scaled frame "
                                 "than one scaled by repetition")
    if hasattr(browser, "set_density"):
        browser.set_density(1)


def check_full_screen_controls(browser):
    """In full screen the controls show over the picture on a pointer move and hide when it
    rests."""
    shown = ("(() => { const box = document.getElementById('controls').getBoundingClientRect();"
             " return box.height > 0 && box.bottom <= innerHeight && getComputedStyle("
             "document.getElementById('controls')).opacity === '1'; })()")
    browser.press("f", "KeyF")
    browser.wait_for("document.fullscreenElement !== null", 5, "the full screen after f")
    browser.call("Input.dispatchMouseEvent", session=True, type="mouseMoved", x=100, y=100)
    browser.wait_for(shown, 1, "the controls after a pointer move in full screen")
    browser.wait_for(f"!{shown}", 4, "the controls hidden when the pointer rests")
    browser.call("Input.dispatchMouseEvent", session=True, type="mouseMoved", x=120, y=110)
    browser.wait_for(shown, 1, "the controls after another pointer move")
    browser.press("f", "KeyF")
    browser.wait_for("document.fullscreenElement === null", 5, "the window after f again")


def check_in_step(browser, seconds=10):
    """Scene 1 changes at every VGA frame, 70.086 a second, faster than the display refreshes:
    at each refresh the page shows the frame whose sound is being heard, so a refresh shows
    the frame of the refresh before only where the browser's refreshes bunch up (one in 20 is
    allowed for that; a page paced by its queue of sound alone repeats one in nine). Prints
    the new frames per second and the offset of the shown frame from the sound heard."""
    browser.evaluate("pelomarMeasureRefreshes()")
    began = browser.evaluate("performance.now()")
    time.sleep(seconds)
    refresh, ended = browser.evaluate("[pelomarStats.refresh, performance.now()]")
    spent = (ended - began) / 1000
    count = refresh["count"]
    if count == 0:
        raise AssertionError("no display refresh showed a frame paced by the sound")
    new = count - refresh["repeats"]
    print(f"in step: {count / spent:.1f} refreshes a second, {new / spent:.1f} new frames a "
          f"second; {refresh['repeats']} refreshes showed no new frame, {refresh['skips']} "
          f"frames passed over; the picture {1000 * refresh['offsetSum'] / count:+.1f} ms from "
          f"the sound heard on average, {1000 * refresh['offsetLargest']:.1f} ms at most")
    if refresh["repeats"] * 20 > count:
        raise AssertionError(f"{refresh['repeats']} of {count} refreshes showed no new frame")


def check_live(browser, base):
    """Keys reach the prompt and step the scenes; the sound reaches the AudioWorklet."""
    browser.navigate(f"{base}/index.html")
    browser.wait_for("window.pelomarStats && window.pelomarStats.firstFrameMs !== null", 30,
                     "the prompt shown")
    opened = browser.evaluate("window.pelomarStats.firstFrameMs")
    print(f"the prompt shows {opened:.0f} ms after the page was opened")
    time.sleep(1.0)
    stats = browser.evaluate("window.pelomarStats")
    if stats["soundPeak"] != 0 or stats.get("ended"):
        raise AssertionError("the demo went on from the prompt without a key")
    check_keys(browser, True)
    if not browser.evaluate("document.getElementById('screen').classList.contains('smooth')"):
        raise AssertionError("s did not make the pixels smooth")
    if browser.evaluate("window.pelomarRun.atPrompt") is not True:
        raise AssertionError("the page's keys answered the prompt")
    # f fills the screen with the picture and leaves the full screen again; the prompt waits.
    check_full_screen_controls(browser)
    scene = "document.getElementById('scene').textContent"
    if browser.evaluate(scene) != "the prompt":
        raise AssertionError(f"at the prompt the page shows {browser.evaluate(scene)!r}")
    browser.press("1", "Digit1")
    browser.wait_for("window.pelomarStats.soundPeak > 0", 30, "the music after the key")
    browser.wait_for(f"{scene} === 'scene 1/3'", 5, "scene 1/3 shown")
    check_keys(browser, False)
    check_in_step(browser)
    check_pause_when_hidden(browser)
    deadline = time.monotonic() + 90
    while not browser.evaluate("window.pelomarStats.ended === true"):
        if time.monotonic() > deadline:
            raise AssertionError("Escape did not step the demo to its end within 90 s")
        browser.press("Escape", "Escape")
        time.sleep(0.35)
    browser.wait_for("!document.getElementById('again').hidden", 5, "'play again' shown")
    time.sleep(0.3)  # the worklet's last report
    stats = browser.evaluate("window.pelomarStats")
    report = browser.evaluate("({...window.pelomarRun.sound.report, pushed: "
                              "window.pelomarRun.sound.pushed, rate: window.pelomarRun.sound.rate})")
    due = (stats["seconds"] - stats["soundStartSeconds"]) * report["rate"]
    print(f"sound: {report['given']} samples given to the worklet at {report['rate']} Hz for "
          f"{due:.0f} due by the virtual time; {report['played']} played")
    print(f"live: {stats['busyMs'] / stats['seconds']:.0f} ms of computing per second of demo")
    if report["given"] != report["pushed"]:
        raise AssertionError(f"{report['pushed']} samples sent, {report['given']} arrived")
    if abs(report["given"] - due) > report["rate"] / 100:
        raise AssertionError(f"{report['given']} samples for {due:.0f} due")
    browser.press("Enter", "Enter")
    browser.wait_for("document.getElementById('overlay').hidden", 5, "play again starts anew")
    time.sleep(0.5)
    if browser.evaluate("window.pelomarStats.soundPeak") != 0:
        raise AssertionError("the new run went on from the prompt without a key")
    browser.evaluate("document.querySelector('button[data-key=\"2\"]').click()")
    browser.wait_for("window.pelomarStats.soundPeak > 0", 30, "the music after the button 2")


def find_browser(names, package):
    """The browser's program; exits with the skip status only where Debian's package cannot be
    had (no dpkg), and fails where it merely is not installed."""
    for name in names:
        if shutil.which(name):
            return shutil.which(name)
    if shutil.which("dpkg") is None:
        print(f"SKIPPED: no {names[0]} here, and no Debian package manager to install "
              f"{package} with")
        sys.exit(SKIP)
    sys.exit(f"no {names[0]}: install Debian's {package} package (test.sh does)")


def main():
    if len(sys.argv) != 4 or sys.argv[3] not in ("chromium", "firefox"):
        sys.exit(__doc__)
    site, pelomar, which = sys.argv[1:]
    if which == "chromium":
        program = find_browser(["chromium"], "chromium")
    else:
        program = find_browser(["firefox-esr", "firefox"], "firefox-esr")
    if not os.path.isfile(os.path.join(site, "index.html")):
        sys.exit(f"no web page in {site}: web/build.sh builds it")
    with tempfile.TemporaryDirectory() as scratch:
        environment = without_fonts(scratch)
        server = serve(site)
        base = f"http://127.0.0.1:{server.server_address[1]}"
        expected = {frame: native_screenshot(pelomar, FRAME_KEYS, frame,
                                             os.path.join(scratch, f"{frame}.png"))
                    for _, frame in FRAMES}
        try:
            if which == "chromium":
                browser = Browser(program, os.path.join(scratch, "profile"), environment)
                try:
                    check_no_fonts(browser, "Chromium")
                    check_frames(browser, "Chromium", base, expected, scratch)
                    # On denser screens, still 640 × 400 device pixels.
                    for density in DENSITIES[which]:
                        browser.set_density(density)
                        check_frames(browser, "Chromium", base, expected, scratch, FRAMES[1:2],
                                     density)
                    browser.set_density(1)
                    check_refusals(browser, base)
                    check_loading(browser, base, site)
                    if check_sound_cue(browser, base, "Chromium"):
                        raise AssertionError("Chromium did not start the sound on a click")
                    check_scaling(browser, base, pelomar, scratch)
                    check_moment(browser, base, expected, scratch)
                    check_live(browser, base)
                    check_offline(browser, site)
                finally:
                    browser.close()
            else:
                # Firefox's sound needs an audio device, which a test machine may not have, so
                # its live page is not tested here. Its density is set as it starts.
                for density in (1,) + DENSITIES[which]:
                    browser = Firefox(program, os.path.join(scratch, f"profile-{density}"),
                                      environment, density)
                    try:
                        check_no_fonts(browser, "Firefox")
                        check_frames(browser, "Firefox", base, expected, scratch,
                                     FRAMES if density == 1 else FRAMES[1:2], density)
                        if density == 1:
                            check_sound_cue(browser, base, "Firefox")
                            check_keys(browser, True)
                            # Its window as it starts, 800 × 600.
                            size = browser.evaluate("[innerWidth, innerHeight]")
                            check_scaling(browser, base, pelomar, scratch,
                                          ((size[0], size[1], 1),))
                    finally:
                        browser.close()
        finally:
            server.shutdown()
    print(f"{which} test passed")
    return 0


if __name__ == "__main__":
    from PIL import Image, ImageChops, ImageStat
    sys.exit(main())
