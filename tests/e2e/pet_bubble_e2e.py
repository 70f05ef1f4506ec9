#!/usr/bin/env python3
"""End-to-end tests of the pet's speech bubble on the screen: under openbox, with a dock that
takes the screen's right edge off the work area, the longest texts stay readable at home and at
both edges, in Korean and in English.

    pet_bubble_e2e.py <case> <tovri executable>
"""
import ctypes
import ctypes.util
import os
import re
import subprocess

from desktop_session import Desktop, artifacts_dir, geometry, screenshot, settle, window_ids
from e2e_checks import check, check_equal, wait_until
from pet_harness import SCREEN_H, SCREEN_W, run_case

DOCK_W = 60
MARGIN = 2
# The longest bubble texts, by their keys: the settings hint, update notices and agent errors.
TEXT_KEYS = ["whereSettingsWindows", "updateByHand", "aiError.overloaded"]


USER_POSITION, USER_SIZE = 1, 2


class SizeHints(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_long)] + [(n, ctypes.c_int) for n in (
        "x", "y", "width", "height", "min_width", "min_height", "max_width", "max_height", "width_inc",
        "height_inc", "min_aspect_x", "min_aspect_y", "max_aspect_x", "max_aspect_y", "base_width",
        "base_height", "win_gravity")]


class Dock:
    """A panel along the screen's right edge that reserves its width (_NET_WM_STRUT_PARTIAL)."""

    def __init__(self, width):
        # Mapped before the window manager has set up the desktop, its strut would go unseen.
        wait_until(work_area, "the window manager's work area")
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                            ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                            ctypes.c_ulong]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                        ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
        for name in ("XMapWindow", "XDestroyWindow"):
            getattr(x11, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XSetWMNormalHints.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11 = x11
        self.display = x11.XOpenDisplay(None)
        assert self.display, "cannot open the display for the dock"
        d = self.display
        atom = lambda name: x11.XInternAtom(d, name.encode(), 0)
        self.window = x11.XCreateSimpleWindow(d, x11.XDefaultRootWindow(d), SCREEN_W - width, 0, width, SCREEN_H,
                                              0, 0, 0x303840)

        def put(prop, kind, values):
            data = (ctypes.c_long * len(values))(*values)
            x11.XChangeProperty(d, self.window, atom(prop), atom(kind), 32, 0, data, len(values))

        # Its own place: the window manager keeps a dock where it asks to be.
        hints = SizeHints(flags=USER_POSITION | USER_SIZE, x=SCREEN_W - width, y=0, width=width, height=SCREEN_H)
        x11.XSetWMNormalHints(d, self.window, ctypes.byref(hints))
        put("_NET_WM_WINDOW_TYPE", "ATOM", [atom("_NET_WM_WINDOW_TYPE_DOCK")])
        # left, right, top, bottom, then the start and end of each along its edge.
        put("_NET_WM_STRUT_PARTIAL", "CARDINAL", [0, width, 0, 0, 0, 0, 0, SCREEN_H - 1, 0, 0, 0, 0])
        put("_NET_WM_STRUT", "CARDINAL", [0, width, 0, 0])
        x11.XMapWindow(d, self.window)
        x11.XFlush(d)

    def close(self):
        self.x11.XDestroyWindow(self.display, self.window)
        self.x11.XCloseDisplay(self.display)


def work_area():
    """The first desktop's work area from the root's _NET_WORKAREA, as openbox sets it."""
    out = subprocess.run(["xprop", "-root", "_NET_WORKAREA"], capture_output=True, text=True, timeout=10).stdout
    numbers = [int(n) for n in re.findall(r"-?\d+", out.split("=", 1)[-1])] if "=" in out else []
    if len(numbers) < 4:
        return None
    return dict(zip(("x", "y", "w", "h"), numbers[:4]))


def pet_window(pet):
    ids = wait_until(lambda: window_ids(pid=pet.proc.pid), "the pet window mapped")
    # The pet's one mapped window (its owner window is never shown).
    check_equal(len(ids), 1, "mapped windows of the pet")
    return ids[0]


def stand(pet, window, x, y):
    """Moves the window as a drag would leave it; the page follows the move."""
    subprocess.run(["xdotool", "windowmove", str(window), str(x), str(y)], check=True, timeout=10)
    real = wait_until(lambda: geometry(window)[:2] == (x, y) and geometry(window), f"the window at {x},{y}")
    pet.wait_state(lambda s: s["win"]["winPos"] == {"x": real[0], "y": real[1]}, f"the page sees the window at {x},{y}")


def check_bubble(pet, area, key, place, shots, lang):
    pet.send({"debug": "say", "value": key})
    last = {}

    def settled(s):
        # The new text, laid out the same in two dumps in a row (the font may still be loading).
        nonlocal last
        box = s.get("bubbleBox") or {}
        size = (box.get("x"), box.get("w"), box.get("h"))
        stable, last = size == last.get("size"), {"size": size}
        return (stable and box and s.get("workArea") == area
                and (s.get("bubble") or {}).get("text") not in (None, pet.last_text))

    s = pet.wait_state(settled, f"{key} shown at {place}")
    pet.last_text = (s.get("bubble") or {}).get("text")
    box, win = s["bubbleBox"], s["win"]
    what = f"{lang} {key} at {place} ({box})"
    check(box["x"] >= area["x"] + MARGIN, f"{what}: left edge inside the work area")
    check(box["x"] + box["w"] <= area["x"] + area["w"] - MARGIN, f"{what}: right edge inside the work area")
    check(box["y"] >= area["y"] + MARGIN, f"{what}: top inside the work area")
    check(box["y"] + box["h"] <= win["winPos"]["y"] + win["winH"], f"{what}: inside the window")
    # The tail points at the sprite's centre (it stands inside the work area in every place here).
    centre = win["winPos"]["x"] + win["winW"] / 2
    check(abs(box["tip"] - centre) <= 1, f"{what}: tail at {box['tip']}, sprite centre at {centre}")
    # And the screen shows it there: the box's left and right padding is white from top to bottom
    # (leaving out 5 px at each end, as the head's breathing moves the box by a sprite row).
    shot = os.path.join(shots, f"{lang}-{place}-{key}.png")

    def shown():
        settle(0.1)
        screenshot(shot)
        return sides_are_white(shot, box["x"], box["y"] + 5, box["w"], box["h"] - 10)

    try:
        wait_until(shown, "the bubble on the screen", timeout=20)
    except AssertionError:
        check(False, f"{what}: the screenshot shows both sides of the box")


def sides_are_white(path, x, y, w, h):
    """Whether the columns 3 px inside the left and right of the w × h band at (x, y) are white."""
    out = subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "-depth", "8", "txt:-"],
                         capture_output=True, text=True, timeout=20).stdout
    colours = {}
    for line in out.splitlines()[1:]:
        match = re.match(r"(\d+),(\d+):.*?(#[0-9A-Fa-f]{6})", line)
        if match:
            colours[(int(match.group(1)), int(match.group(2)))] = match.group(3).upper()
    return all(colours.get((cx, cy)) == "#FFFFFF" for cx in (3, w - 4) for cy in range(h))


def bubbles_everywhere(pet, lang, dock_first):
    pet.env["LANG"] = "ko_KR.UTF-8" if lang == "ko" else "en_US.UTF-8"
    pet.write_prefs({"welcomed": True})
    pet.last_text = None
    shots = artifacts_dir(f"pet_bubble_{lang}")
    docked = {"x": 0, "y": 0, "w": SCREEN_W - DOCK_W, "h": SCREEN_H}
    with Desktop(window_manager=True):
        dock = Dock(DOCK_W) if dock_first else None
        try:
            if dock:
                wait_until(lambda: work_area() == docked, "the dock's strut")
            # Home as the pet works it out on the work area it starts on.
            start_area = wait_until(work_area, "the work area")
            pet.start()
            if not dock:
                # The panel comes while the pet runs: the next bubble must know it.
                dock = Dock(DOCK_W)
                wait_until(lambda: work_area() == docked, "the dock's strut")
            area = work_area()
            window = pet_window(pet)
            win = pet.state()["win"]
            half = win["winW"] // 2
            home = (start_area["x"] + start_area["w"] - 120 - half, win["winPos"]["y"])
            # Each edge with the sprite's centre 40 px inside it: most of the window hangs over it.
            places = [
                ("home", home),
                ("left", (area["x"] + 40 - half, home[1])),
                ("right", (area["x"] + area["w"] - 40 - half, home[1])),
            ]
            for place, (x, y) in places:
                stand(pet, window, x, y)
                for key in TEXT_KEYS:
                    check_bubble(pet, area, key, place, shots, lang)
        finally:
            if dock:
                dock.close()


def case_ko(pet):
    bubbles_everywhere(pet, "ko", dock_first=True)


def case_en(pet):
    bubbles_everywhere(pet, "en", dock_first=False)


CASES = {"ko": case_ko, "en": case_en}

if __name__ == "__main__":
    run_case(CASES)
