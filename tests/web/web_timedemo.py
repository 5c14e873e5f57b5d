#!/usr/bin/env python3
"""The play scene's frame time in the browser: serves the web build on 127.0.0.1 and plays the
timedemo (?scene=Play&timedemo=input/timedemo.txt) in headless Chromium, then prints the page's
"timedemo:" line, to set beside `korvath play --scene Play --timedemo input/timedemo.txt --gles`
on the same renderer. The page runs a timedemo's frames back to back, not on the browser's
animation frames, so the browser keeps its own 60 Hz for showing the canvas: unthrottled
(--disable-frame-rate-limit) its compositor thread spins, taking a core from the game and the
renderer on a machine of two.

Usage: web_timedemo.py SITE_DIR [--renderer llvmpipe|swiftshader] [--timedemo FILE]
llvmpipe (the default) draws WebGL through Mesa's llvmpipe, the renderer of the desktop build
under Xvfb; swiftshader through Chromium's own software renderer."""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser  # noqa: E402
from web_e2e_test import HEIGHT, WIDTH, serve  # noqa: E402

RENDERERS = {
    "llvmpipe": ["--use-gl=angle", "--use-angle=gl-egl"],
    "swiftshader": [],
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("--renderer", choices=sorted(RENDERERS), default="llvmpipe")
    parser.add_argument("--timedemo", default="input/timedemo.txt")
    parser.add_argument("--timeout", type=float, default=1200)
    args = parser.parse_args()
    server, url = serve(args.site)
    browser = Browser(RENDERERS[args.renderer], WIDTH, HEIGHT)
    try:
        browser.open_page(WIDTH, HEIGHT)
        browser.navigate(f"{url}?scene=Play&timedemo={args.timedemo}")
        renderer = browser.wait_console(lambda t: t.startswith("I Window:"), 120)
        print(renderer or "no renderer line", flush=True)
        line = browser.wait_console(lambda t: t.startswith("timedemo:"), args.timeout)
        print(line or "no timedemo line within the time allowed", flush=True)
        return 0 if line else 1
    finally:
        browser.close()
        server.shutdown()


if __name__ == "__main__":
    sys.exit(main())
