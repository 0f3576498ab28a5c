#!/usr/bin/python3
"""Figures of the web page in headless Chromium: the site's weight; the time from opening the
page to the first frame on a first visit (cold: a new profile, nothing cached; also on a link
throttled to 1.6 Mbit/s) and on later visits (warm: from the service worker); the computing
time per second of demo unpaced (the frame-exact mode) and live in each scene, both the page's
own and the CPU time of all the browser's processes; and in scene 1, at the display's 60 Hz,
the new frames a second and the offset of the picture from its sound. Build the page first
(web/build.sh), then:

    bench/web/page_bench.py [SITE_DIR]      (default: build-web/site)
"""

import os
import statistics
import sys
import tempfile
import time

top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(top, "tests", "web"))
import browser_test  # noqa: E402  (the test's browser driver and page server)

FIRST_FRAME = "window.pelomarStats && pelomarStats.firstFrameMs !== null"


def site_bytes(site):
    return sum(os.path.getsize(os.path.join(folder, name))
               for folder, _, names in os.walk(site) for name in names)


def browser_cpu_seconds(pid):
    """User and system time of the process and all its descendants, in seconds."""
    ticks = os.sysconf("SC_CLK_TCK")
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                fields = open(f"/proc/{entry}/stat").read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            children.setdefault(int(fields[1]), []).append((int(entry), fields))
    total, todo = 0, [pid]
    while todo:
        parent = todo.pop()
        for child, fields in children.get(parent, []):
            total += int(fields[11]) + int(fields[12])
            todo.append(child)
    return total / ticks


def first_frame(browser, url):
    browser.navigate(url)
    browser.wait_for(FIRST_FRAME, 60, "the first frame")
    return browser.evaluate("pelomarStats.firstFrameMs")


def main():
    site = sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "build-web", "site")
    if not os.path.isfile(os.path.join(site, "index.html")):
        sys.exit(f"no web page in {site}: web/build.sh builds it")
    print(f"the site: {site_bytes(site)} bytes")
    with tempfile.TemporaryDirectory() as scratch:
        environment = browser_test.without_fonts(scratch)
        server = browser_test.serve(site)
        base = f"http://127.0.0.1:{server.server_address[1]}"
        url = f"{base}/index.html"
        cold = []
        for run in range(3):
            browser = browser_test.Browser("/usr/bin/chromium",
                                           os.path.join(scratch, f"cold-{run}"), environment)
            try:
                cold.append(first_frame(browser, url))
            finally:
                browser.close()
        browser = browser_test.Browser("/usr/bin/chromium", os.path.join(scratch, "slow"),
                                       environment)
        try:
            browser.call("Network.enable", session=True)
            browser.call("Network.emulateNetworkConditions", session=True, offline=False,
                         latency=40, downloadThroughput=1.6e6 / 8, uploadThroughput=1.6e6 / 8)
            slow = first_frame(browser, url)
        finally:
            browser.close()
        browser = browser_test.Browser("/usr/bin/chromium", os.path.join(scratch, "profile"),
                                       environment)
        try:
            first_frame(browser, url)
            browser.wait_for("pelomarStats.offline === true", 30, "the service worker")
            warm = [first_frame(browser, url) for _ in range(5)]
            print(f"opening the page to the first frame: cold median "
                  f"{statistics.median(cold):.0f} ms (of {', '.join(f'{c:.0f}' for c in cold)}), "
                  f"at 1.6 Mbit/s {slow:.0f} ms; warm median {statistics.median(warm):.0f} ms "
                  f"(of {', '.join(f'{w:.0f}' for w in warm)})")

            browser.navigate(f"{url}?keys=1%20esc@700%20esc@1400&stop-after=2100")
            browser.wait_for("document.title === 'pelomar: frame 2100'", 120, "frame 2100")
            stats = browser.evaluate("pelomarStats")
            print(f"unpaced, three scenes: {stats['exactMs'] / stats['seconds']:.1f} ms per "
                  f"second of demo ({stats['seconds']:.1f} s of demo)")

            browser.navigate(url)
            browser.wait_for(FIRST_FRAME, 30, "the prompt")
            browser.press("1", "Digit1")
            for scene in (1, 2, 3):
                time.sleep(3)  # past the scene's loading
                before = browser.evaluate("pelomarStats")
                cpu = browser_cpu_seconds(browser.process.pid)
                if scene == 1:
                    refresh = browser_test.check_in_step(browser, 8)
                else:
                    time.sleep(8)
                cpu = browser_cpu_seconds(browser.process.pid) - cpu
                after = browser.evaluate("pelomarStats")
                seconds = after["seconds"] - before["seconds"]
                busy = after["busyMs"] - before["busyMs"]
                print(f"live, scene {scene}: the page {busy / seconds:.1f} ms per second of "
                      f"demo, the browser's processes {cpu / seconds:.2f} CPU-seconds per "
                      f"second (over {seconds:.1f} s)")
                browser.press("Escape", "Escape", hold=0.05)
        finally:
            browser.close()
            server.shutdown()


if __name__ == "__main__":
    from PIL import Image, ImageChops, ImageStat
    browser_test.Image, browser_test.ImageChops, browser_test.ImageStat = (Image, ImageChops,
                                                                           ImageStat)
    main()
