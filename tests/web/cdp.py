"""A small client of the browser's DevTools protocol over Chromium's --remote-debugging-pipe
(file descriptors 3 and 4, messages ended by a NUL byte): enough to open a page, read its
console, evaluate script, send touch events and take screenshots. Standard library only."""
import base64
import json
import os
import subprocess
import tempfile
import threading
import time


class Browser:
    def __init__(self, extra_flags=(), width=1280, height=720):
        self.profile = tempfile.TemporaryDirectory(prefix="korvath-chromium-")
        to_chrome_r, self._to_chrome = os.pipe()
        self._from_chrome, from_chrome_w = os.pipe()
        flags = [
            "--headless=new", "--remote-debugging-pipe", "--no-sandbox", "--no-first-run",
            "--no-default-browser-check", "--disable-extensions", "--disable-background-networking",
            "--mute-audio", "--autoplay-policy=no-user-gesture-required",
            # Software WebGL: SwiftShader through ANGLE.
            "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
            "--user-data-dir=" + self.profile.name, f"--window-size={width},{height}",
        ] + list(extra_flags)
        # Chromium reads commands on fd 3 and writes answers on fd 4.
        def wire():
            # Copies first, so that neither end is overwritten when a pipe already is fd 3 or 4;
            # dup2 onto the same number keeps close-on-exec, hence set_inheritable.
            a, b = os.dup(to_chrome_r), os.dup(from_chrome_w)
            os.dup2(a, 3)
            os.dup2(b, 4)
            os.set_inheritable(3, True)
            os.set_inheritable(4, True)
        self._log = tempfile.TemporaryFile(prefix="korvath-chromium-log-")
        self.proc = subprocess.Popen(["chromium"] + flags + ["about:blank"], preexec_fn=wire,
                                     stdout=self._log, stderr=self._log, close_fds=False)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self._next_id = 0
        self._answers = {}
        self._events = []
        self._cv = threading.Condition()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.console = []  # (time, text) of every console message and exception of the page
        self.session = None

    def _read(self):
        buffer = b""
        while True:
            chunk = os.read(self._from_chrome, 1 << 20)
            if not chunk:
                break
            buffer += chunk
            while b"\0" in buffer:
                raw, buffer = buffer.split(b"\0", 1)
                message = json.loads(raw)
                with self._cv:
                    if "id" in message:
                        self._answers[message["id"]] = message
                    else:
                        self._on_event(message)
                    self._cv.notify_all()

    def _on_event(self, message):
        method, params = message.get("method"), message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
            self.console.append((time.time(), text))
        elif method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            self.console.append((time.time(), "exception: " + details.get("exception", {}).get("description", details.get("text", ""))))
        self._events.append(message)

    def send(self, method, params=None, session=True, timeout=60):
        with self._cv:
            self._next_id += 1
            ident = self._next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        try:
            os.write(self._to_chrome, json.dumps(message).encode() + b"\0")
        except BrokenPipeError:
            raise RuntimeError(f"chromium has ended ({self.proc.poll()}): {self.log_tail()}") from None
        deadline = time.time() + timeout
        with self._cv:
            while ident not in self._answers:
                left = deadline - time.time()
                if left <= 0 or self.proc.poll() is not None:
                    raise RuntimeError(f"no answer to {method}")
                self._cv.wait(left)
            answer = self._answers.pop(ident)
        if "error" in answer:
            raise RuntimeError(f"{method}: {answer['error']}")
        return answer.get("result", {})

    def open_page(self, width=1280, height=720):
        target = self.send("Target.createTarget", {"url": "about:blank"}, session=False)["targetId"]
        self.session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True}, session=False)["sessionId"]
        self.send("Runtime.enable")
        self.send("Page.enable")
        self.send("Emulation.setDeviceMetricsOverride", {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
        self.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})

    def add_script_before_load(self, source):
        self.send("Page.addScriptToEvaluateOnNewDocument", {"source": source})

    def navigate(self, url):
        self.send("Page.navigate", {"url": url})

    def reload(self):
        self.send("Page.reload", {"ignoreCache": False})

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True, "awaitPromise": True})
        return result.get("result", {}).get("value")

    def wait_console(self, predicate, timeout, since=0.0, with_time=False):
        """The first console text after `since` for which predicate(text) holds (with its time
        when with_time); None on timeout."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            for stamp, text in list(self.console):
                if stamp >= since and predicate(text):
                    return (stamp, text) if with_time else text
            time.sleep(0.1)
        return (None, None) if with_time else None

    def touch(self, kind, points):
        """kind: touchStart, touchMove, touchEnd; points: [(id, x, y)]."""
        self.send("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [{"x": x, "y": y, "id": i, "radiusX": 4, "radiusY": 4, "force": 1} for i, x, y in points]})

    def screenshot(self, path):
        data = self.send("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def log_tail(self, size=2000):
        self._log.seek(0)
        return self._log.read().decode(errors="replace")[-size:]

    def close(self):
        try:
            self.send("Browser.close", session=False, timeout=10)
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.profile.cleanup()
