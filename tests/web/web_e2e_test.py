#!/usr/bin/env python3
"""End-to-end test of the browser build: serves build-web/site on 127.0.0.1, opens it in headless
Chromium with software WebGL and plays it through the page's touch events and console log.

  menu      the home screen's daily reward through the page's video overlay (countdown, reward
            message), the cash it grants kept over a reload; Exit (QuitGame) shows the start
            screen and Play starts the game again
  play      the play scene's first frame; a screenshot compared with the desktop build's at the
            same size; the fire button fires (the magazine goes down), the joystick walks (the
            player moves)
  bad input no WebGL 2, storage refused, storage full (and freed again), a lost WebGL context:
            a clear message on the page, the game's files kept

Usage: web_e2e_test.py SITE_DIR --korvath BUILD/korvath [--out DIR]
Prints one line per check and "N passed, N failed" at the end; exits 1 when a check failed.
"""
import argparse
import functools
import http.server
import os
import re
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser  # noqa: E402

WIDTH, HEIGHT = 1280, 720
# Places of the touch layout at 1280x720 (the "touch_controls" template, as the desktop build shows it).
FIRE_BUTTON = (1150, 550)
JOYSTICK = (180, 540)
DAILY_REWARD = (1130, 60)
WATCH_VIDEO = (640, 390)
EXIT = (640, 560)
HP_BUTTON = (80, 140)
# HUD points that are opaque in the play scene: +HP button, radar panel, health bar, fire button.
HUD_POINTS = [(40, 150), (1240, 190), (300, 690), (1090, 150), (1110, 600)]
FRAME_LINE = re.compile(r"Web: frame (\d+), scene (\S+), player at \(([-\d.]+), ([-\d.]+), ([-\d.]+)\), "
                        r"magazine (-?\d+), reserve (-?\d+), mean frame ([\d.]+) ms, mean interval ([\d.]+) ms")


class Results:
    def __init__(self):
        self.passed = self.failed = 0

    def check(self, ok, what, detail=""):
        print(("PASS " if ok else "FAIL ") + what + (f": {detail}" if detail else ""), flush=True)
        if ok:
            self.passed += 1
        else:
            self.failed += 1
        return ok


def serve(site):
    class Handler(http.server.SimpleHTTPRequestHandler):
        extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                          ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream"}

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}/index.html"


def read_png(path):
    """(width, height, rows of RGB tuples) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), (path, depth, colour)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def block_means(rows, width, height, cols=32, lines=18):
    means = []
    for by in range(lines):
        for bx in range(cols):
            total, n = [0, 0, 0], 0
            for y in range(by * height // lines, (by + 1) * height // lines, 4):
                for x in range(bx * width // cols, (bx + 1) * width // cols, 4):
                    for k in range(3):
                        total[k] += rows[y][x][k]
                    n += 1
            means.append(tuple(t / n for t in total))
    return means


def compare_layout(results, web_png, desktop_png):
    ww, wh, web = read_png(web_png)
    dw, dh, desk = read_png(desktop_png)
    if not results.check((ww, wh) == (dw, dh), "the web frame has the desktop frame's size", f"{ww}x{wh} vs {dw}x{dh}"):
        return
    worst = max(max(abs(a - b) for a, b in zip(web[y][x], desk[y][x])) for x, y in HUD_POINTS)
    results.check(worst <= 48, "the HUD (HP button, radar, health bar, fire button) sits where the desktop build draws it",
                  f"largest channel difference {worst} at the HUD points")
    a, b = block_means(web, ww, wh), block_means(desk, dw, dh)
    diff = sum(sum(abs(x - y) for x, y in zip(p, q)) / 3 for p, q in zip(a, b)) / len(a)
    results.check(diff <= 16, "the whole frame matches the desktop build's layout", f"mean block difference {diff:.1f} of 255")


def frame_lines(browser, since):
    out = []
    for stamp, text in list(browser.console):
        m = FRAME_LINE.search(text)
        if m and stamp >= since:
            out.append((stamp, m))
    return out


def latest_frame(browser, since, timeout=10):
    deadline = time.time() + timeout
    while time.time() < deadline:
        lines = frame_lines(browser, since)
        if lines:
            return lines[-1][1]
        time.sleep(0.2)
    return None


def tap(browser, point, hold=0.15):
    browser.touch("touchStart", [(0, *point)])
    time.sleep(hold)
    browser.touch("touchEnd", [])


def visible(browser, element_id):
    return browser.evaluate(f"!document.getElementById('{element_id}').classList.contains('hidden')")


def text_of(browser, element_id):
    return browser.evaluate(f"document.getElementById('{element_id}').textContent") or ""


def open_browser(extra_flags=()):
    browser = Browser(extra_flags, WIDTH, HEIGHT)
    browser.open_page(WIDTH, HEIGHT)
    return browser


def test_menu(results, url):
    b = open_browser()
    try:
        b.navigate(url)
        shown = b.wait_console(lambda t: "Web: scene Menu shown" in t, 120)
        if not results.check(shown is not None, "the menu's first frame is drawn", shown or "no 'scene Menu shown' line"):
            return
        cash = int(re.search(r"cash (\d+)", shown).group(1))
        time.sleep(8)  # the splash, then the home screen
        tap(b, DAILY_REWARD)
        time.sleep(1.5)
        since = time.time()
        tap(b, WATCH_VIDEO)
        asked = b.wait_console(lambda t: "WebHost: rewarded video" in t, 10, since)
        results.check(asked is not None and visible(b, "overlay") and visible(b, "skip"),
                      "the daily reward's video opens the page's video overlay with its Skip button", asked or "")
        counting = text_of(b, "overlay-text")
        results.check(counting.startswith("Reward in "), "the overlay counts down", counting)
        answered, answer = b.wait_console(lambda t: t.startswith("Page: video watched"), 12, since, with_time=True)
        results.check(answer is not None and ", reward Call" in answer and visible(b, "reward") and
                      text_of(b, "reward").startswith("Reward: Call"),
                      "watched to the end it sends the reward message and shows it", answer or "")
        # The reward is granted (and saved) in the frame after the answer; its store comes after that.
        saved = b.wait_console(lambda t: t == "Page: storage saved", 10, answered or time.time())
        results.check(saved is not None, "the reward's save is stored in the browser's storage")
        since = time.time()
        b.reload()
        again = b.wait_console(lambda t: "Web: scene Menu shown" in t, 120, since)
        kept = int(re.search(r"cash (\d+)", again).group(1)) if again else None
        results.check(kept == cash + 400, "after a reload the save file's cash is kept", f"cash {cash} -> {kept}")
        time.sleep(8)
        since = time.time()
        tap(b, EXIT)
        deadline = time.time() + 10
        while time.time() < deadline and not visible(b, "start"):
            time.sleep(0.2)
        results.check(visible(b, "start"), "Exit ends the game and the page shows its start screen")
        since = time.time()
        b.evaluate("document.getElementById('play').click()")
        back = b.wait_console(lambda t: "Web: scene Menu shown" in t, 30, since)
        results.check(back is not None and not visible(b, "start"), "Play on the start screen starts the game again")
    finally:
        b.close()


def test_play(results, url, korvath, out):
    desktop_png = os.path.join(out, "desktop-play.png")
    with tempfile.TemporaryDirectory() as data_dir:
        run = subprocess.run(["xvfb-run", "-a", korvath, "play", "--scene", "Play", "--touch", "--window", f"{WIDTH}x{HEIGHT}",
                              "--gles", "--seconds", "3", "--screenshot", desktop_png, "--data-dir", data_dir],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=180)
    if not results.check(run.returncode == 0 and os.path.exists(desktop_png), "the desktop build's screenshot of the play scene",
                         run.stdout[-400:] if run.returncode else ""):
        return
    b = open_browser()
    try:
        b.navigate(url + "?scene=Play")
        shown = b.wait_console(lambda t: "Web: scene Play shown" in t, 120)
        if not results.check(shown is not None, "the play scene's first frame is drawn", shown or "no 'scene Play shown' line"):
            return
        time.sleep(3)
        web_png = os.path.join(out, "web-play.png")
        b.screenshot(web_png)
        compare_layout(results, web_png, desktop_png)

        # A phone turned upright: the canvas takes the new size, then back.
        b.send("Emulation.setDeviceMetricsOverride", {"width": HEIGHT, "height": WIDTH, "deviceScaleFactor": 1, "mobile": False})
        time.sleep(1.5)
        upright = b.evaluate("[document.getElementById('canvas').width, document.getElementById('canvas').height]")
        b.send("Emulation.setDeviceMetricsOverride", {"width": WIDTH, "height": HEIGHT, "deviceScaleFactor": 1, "mobile": False})
        time.sleep(1.5)
        back = b.evaluate("[document.getElementById('canvas').width, document.getElementById('canvas').height]")
        results.check(upright == [HEIGHT, WIDTH] and back == [WIDTH, HEIGHT], "the canvas follows the window's size and orientation",
                      f"upright {upright}, back {back}")

        start = latest_frame(b, 0)
        if not results.check(start is not None, "the page prints the play scene's frame line"):
            return
        magazine, reserve = int(start.group(6)), int(start.group(7))
        b.touch("touchStart", [(0, *FIRE_BUTTON)])
        time.sleep(1.2)
        b.touch("touchEnd", [])
        time.sleep(1.5)
        after = latest_frame(b, time.time() - 1.2)
        shots = (magazine + reserve) - (int(after.group(6)) + int(after.group(7))) if after else 0
        results.check(shots > 0, "the fire button fires", f"{shots} rounds used (magazine {magazine} -> {after.group(6) if after else '?'})")

        before = latest_frame(b, time.time() - 1.2)
        x0, z0 = float(before.group(3)), float(before.group(5))
        b.touch("touchStart", [(1, *JOYSTICK)])
        for step in range(1, 6):
            b.touch("touchMove", [(1, JOYSTICK[0], JOYSTICK[1] - 18 * step)])
            time.sleep(0.05)
        for _ in range(10):
            time.sleep(0.25)
            b.touch("touchMove", [(1, JOYSTICK[0] + 1, JOYSTICK[1] - 90)])
        b.touch("touchEnd", [])
        time.sleep(1.5)
        moved = latest_frame(b, time.time() - 1.2)
        distance = ((float(moved.group(3)) - x0) ** 2 + (float(moved.group(5)) - z0) ** 2) ** 0.5 if moved else 0
        results.check(distance > 1.0, "the joystick walks the player", f"{distance:.2f} m")
        print(f"web frame: mean {moved.group(8) if moved else '?'} ms of work, mean interval {moved.group(9) if moved else '?'} ms",
              flush=True)

        # The +HP button's video, skipped: the overlay closes, no reward (that video has no early-close message).
        since = time.time()
        tap(b, HP_BUTTON)
        asked = b.wait_console(lambda t: "WebHost: rewarded video" in t, 10, since)
        results.check(asked is not None and visible(b, "overlay") and visible(b, "skip"),
                      "the +HP button's video opens the page's video overlay with its Skip button", asked or "")
        time.sleep(1)
        b.evaluate("document.getElementById('skip').click()")
        skipped = b.wait_console(lambda t: t.startswith("Page: video skipped"), 5, since)
        results.check(skipped is not None and "no reward" in skipped and not visible(b, "overlay"),
                      "Skip closes the video without a reward", skipped or "")

        since = time.time()
        b.evaluate("document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context').loseContext()")
        time.sleep(1)
        message = text_of(b, "message")
        stopped = b.wait_console(lambda t: "the WebGL context was lost" in t, 5, since)
        results.check(visible(b, "message") and "WebGL" in message and stopped is not None,
                      "a lost WebGL context stops the game with a clear message", message)
        stored = b.wait_console(lambda t: t == "Page: storage saved", 5, since)
        results.check(stored is not None, "the game's files are stored when the context is lost")
    finally:
        b.close()


def test_no_webgl2(results, url):
    b = open_browser(["--disable-webgl2"])
    try:
        b.navigate(url)
        time.sleep(3)
        message = text_of(b, "message")
        results.check(visible(b, "message") and "WebGL 2" in message, "without WebGL 2 the page says so", message)
        results.check(b.evaluate("typeof Module === 'undefined' || !Module.calledRun") is True, "and loads no game")
    finally:
        b.close()


REFUSED = """Object.defineProperty(window, 'indexedDB', {get() { throw new DOMException('denied', 'SecurityError'); }});"""
FULL = """(() => {
  window.__storageFull = true;
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (...args) {
    if (window.__storageFull) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    return put.apply(this, args);
  };
})();"""


def test_storage(results, url):
    b = open_browser()
    try:
        b.add_script_before_load(REFUSED)
        b.navigate(url)
        shown = b.wait_console(lambda t: "Web: scene Menu shown" in t, 120)
        notice = text_of(b, "notice")
        results.check(shown is not None and visible(b, "notice") and "storage" in notice,
                      "refused storage: the page says so and the game runs", notice)
    finally:
        b.close()
    b = open_browser()
    try:
        b.add_script_before_load(FULL)
        b.navigate(url)
        shown = b.wait_console(lambda t: "Web: scene Menu shown" in t, 120)
        time.sleep(2)
        notice = text_of(b, "notice")
        results.check(shown is not None and visible(b, "notice") and "could not save" in notice,
                      "full storage: the page says the save failed and the game runs", notice)
        since = time.time()
        b.evaluate("window.__storageFull = false")
        saved = b.wait_console(lambda t: t == "Page: storage saved", 12, since)
        results.check(saved is not None and not visible(b, "notice"), "once there is room the files are stored")
        since = time.time()
        b.reload()
        b.wait_console(lambda t: "Web: scene Menu shown" in t, 120, since)
        files = b.evaluate("Module.FS.readdir('/save').join(' ')") or ""
        results.check("playerPreferences.pf" in files, "after a reload the save file is there", files)
    finally:
        b.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("--korvath", required=True, help="the desktop build's korvath binary")
    parser.add_argument("--out", default=None, help="folder for the screenshots")
    args = parser.parse_args()
    out = args.out or tempfile.mkdtemp(prefix="korvath-web-e2e-")
    os.makedirs(out, exist_ok=True)
    server, url = serve(args.site)
    results = Results()
    try:
        for test in (lambda: test_play(results, url, args.korvath, out), lambda: test_menu(results, url),
                     lambda: test_storage(results, url), lambda: test_no_webgl2(results, url)):
            try:
                test()
            except Exception as e:  # a broken step fails its check and the others still run
                results.check(False, "the test ran to its end", repr(e))
    finally:
        server.shutdown()
    print(f"screenshots in {out}")
    print(f"{results.passed} passed, {results.failed} failed")
    return 1 if results.failed else 0


if __name__ == "__main__":
    sys.exit(main())
