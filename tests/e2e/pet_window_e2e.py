#!/usr/bin/env python3
"""End-to-end tests of the pet window's real size and place as X sees them, with no window
manager and under openbox: xwininfo against the page's own idea of the window, and clicks that
the sprite must catch or let through to a plain window below it.

    pet_window_e2e.py <case> <tovri executable>
"""
import os
import re
import subprocess
import threading
import time

from desktop_session import Desktop, artifacts_dir, geometry, screenshot, settle, window_ids
from e2e_checks import check, check_equal, wait_until
from pet_harness import GROUND, SCREEN_H, SCREEN_W, png_pixels, run_case, xdotool

FRAME_W, FRAME_H = 48, 44
BODY_ROW = 30  # the middle of the body
DUMP_TOP, DUMP_SCALE = 44, 3  # where the dump picture holds the frame


class ClickCatcher:
    """A plain window over the whole screen (xev) that counts the button presses reaching it."""

    NAME = "tovri-click-catcher"

    def __init__(self):
        self.presses = 0
        self.lock = threading.Lock()
        # A catcher whose window does not show (seen now and then on a loaded machine) is started
        # again, up to three times.
        for attempt in range(3):
            self.proc = subprocess.Popen(
                ["stdbuf", "-oL", "xev", "-geometry", f"{SCREEN_W}x{SCREEN_H}+0+0", "-event", "button",
                 "-name", self.NAME],
                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                start_new_session=True)
            try:
                self.window = wait_until(lambda: window_ids(name=self.NAME), "the click catcher", timeout=20)[0]
                break
            except AssertionError:
                self.close()
                if attempt == 2:
                    raise
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            if line.startswith("ButtonPress event"):
                with self.lock:
                    self.presses += 1

    def count(self):
        with self.lock:
            return self.presses

    def close(self):
        try:
            os.killpg(self.proc.pid, 15)
            self.proc.wait(timeout=10)
        except ProcessLookupError:
            pass


def title(window):
    out = subprocess.run(["xprop", "-id", str(window), "_NET_WM_NAME"], capture_output=True, text=True,
                         timeout=10).stdout
    match = re.search(r'= "(.*)"', out)
    return match.group(1) if match else None


def window_titled(pet, name):
    """The pet process's mapped window with that title, as X knows it."""
    def find():
        ids = [w for w in window_ids(pid=pet.proc.pid) if title(w) == name]
        return ids[0] if ids else None
    return wait_until(find, f"the window {name}")


def pet_window(pet):
    return window_titled(pet, "토브리")


def real_matches_page(pet, window, scale, what):
    """Waits until X's geometry of the window is the page's winPos and winW × winH; returns both."""
    last = {}

    def probe():
        s = pet.try_dump() or {}
        if "win" not in s:
            return None
        w = s["win"]
        want = (round(w["winPos"]["x"] * scale), round(w["winPos"]["y"] * scale),
                round(w["winW"] * scale), round(w["winH"] * scale))
        last.update(real=geometry(window), page=want)
        return (s, last["real"]) if last["real"] == want else None

    try:
        return wait_until(probe, what, timeout=10)
    except AssertionError:
        check(False, f"{what}: X has {last.get('real')}, the page {last.get('page')}")
        return pet.state(), geometry(window)


def shoot(pet, path):
    """A screenshot once the pet stands still (the entrance drops it in from above the window)."""
    pet.wait_state(lambda s: s.get("action") is None, "the pet at rest")
    settle()
    screenshot(path)


def body_columns(pet):
    """The leftmost and rightmost columns drawn near the body's middle row in the last frame."""
    _, _, rows = png_pixels(os.path.join(pet.debug, "pet.png"))
    cols = set()
    for row in range(BODY_ROW - 2, BODY_ROW + 3):
        line = rows[DUMP_TOP + row * DUMP_SCALE + 1]
        cols.update(c for c in range(FRAME_W) if line[c * DUMP_SCALE + 1] != GROUND)
    return min(cols), max(cols)


def screen_point(real, unit, scale, col, row):
    """Where the middle of sprite pixel (col, row) is on the screen, from the window's real place."""
    x, y, w, h = real
    left = w / scale / 2 - FRAME_W * unit / 2
    top = h / scale - FRAME_H * unit
    return round(x + scale * (left + (col + 0.5) * unit)), round(y + scale * (top + (row + 0.5) * unit))


def point_at(pet, point, catching):
    """Moves the pointer there and waits until the page lets clicks through there or not."""
    xdotool("mousemove", *point)
    xdotool("mousemove", point[0] + 1, point[1])
    xdotool("mousemove", *point)
    return pet.wait_state(lambda s: s["passThrough"] is (not catching),
                          f"clicks {'caught' if catching else 'passing'} at {point}")


def check_clicks(pet, catcher, real, unit, scale, what, body_only=False):
    """A click on the body's middle is the pet's own; one two sprite pixels beyond the outline on
    either side reaches the window below."""
    before = catcher.count()
    point_at(pet, screen_point(real, unit, scale, FRAME_W // 2, BODY_ROW), True)
    mark = pet.acted_count()
    xdotool("click", 1)
    if not pet.wait_acted("jump", f"{what}: the pet jumps at a click on its body", after=mark):
        # Which way the press went: through to the window below, or to the page.
        print(f"{what}: the window below saw {catcher.count() - before} presses of that click", flush=True)
    if body_only:
        xdotool("mousemove", 5, 5)
        return
    # The outline at rest: a jump squashes the body wider.
    pet.wait_state(lambda s: s.get("action") is None, f"{what}: the jump over")
    left, right = body_columns(pet)
    beyond = [(left - 2, "left"), (right + 2, "right")]
    for n, (col, side) in enumerate(beyond, 1):
        point_at(pet, screen_point(real, unit, scale, col, BODY_ROW), False)
        xdotool("click", 1)
        wait_until(lambda n=n: catcher.count() >= before + n, f"{what}: the click {side} of the body passes through",
                   timeout=20)
    # Had the body's click gone through, the window below would have seen one press more.
    check_equal(catcher.count(), before + len(beyond), f"{what}: presses that reached the window below")
    xdotool("mousemove", 5, 5)


def sizes(pet, scale, desktop, case):
    """Sizes 3 (the start), 2, 3, 4, 3, 2: the window grows and shrinks to what the page asks."""
    out = artifacts_dir(case)
    managed = desktop == "openbox"
    catcher = None
    with Desktop(window_manager=managed):
        try:
            # Under openbox the pet stays above a window mapped later; with no window manager
            # the window below comes first (that the pet stays above it is a case of its own).
            if not managed:
                catcher = ClickCatcher()
            if scale != 1:
                pet.env["GDK_SCALE"] = str(scale)
            # On screen at every size, at GDK_SCALE 2 too (a logical screen of 640 × 400).
            pet.write_prefs({"welcomed": True, "position": {"x": 100, "y": 100}})
            pet.start()
            window = pet_window(pet)
            if managed:
                catcher = ClickCatcher()
            for step, size in enumerate((3, 2, 3, 4, 3, 2)):
                pet.send({"debug": "size", "value": str(size)})
                pet.wait_state(lambda s, size=size: s["win"]["unit"] == size, f"size {size}")
                s, real = real_matches_page(pet, window, scale, f"size {size}")
                shoot(pet, os.path.join(out, f"{step}-size-{size}.png"))
                if size in (2, 4):
                    check_clicks(pet, catcher, real, s["win"]["unit"], scale, f"size {size}")
        finally:
            if catcher:
                catcher.close()


def sizes_quick(pet, compositor, case):
    """Sizes changed back and forth faster than openbox answers (five within a second), twice:
    each time the page ends up believing the window where X has it, and its body catches a click."""
    out = artifacts_dir(case)
    catcher = None
    with Desktop(compositor=compositor):
        try:
            pet.write_prefs({"welcomed": True, "position": {"x": 100, "y": 300}})
            pet.start()
            window = pet_window(pet)
            catcher = ClickCatcher()
            for burst, sizes_sent in enumerate(((4, 2, 4, 3, 2), (3, 4, 2, 3, 4))):
                for size in sizes_sent:
                    pet.send({"debug": "size", "value": str(size)})
                    time.sleep(0.15)
                last = sizes_sent[-1]
                pet.wait_state(lambda s, last=last: s["win"]["unit"] == last, f"burst {burst}: size {last}")
                s, real = real_matches_page(pet, window, 1, f"burst {burst}")
                shoot(pet, os.path.join(out, f"burst-{burst}.png"))
                check_clicks(pet, catcher, real, last, 1, f"burst {burst}", body_only=True)
        finally:
            if catcher:
                catcher.close()


def case_sizes_bare(pet):
    sizes(pet, 1, "none", "sizes_bare")


def case_sizes_openbox(pet):
    sizes(pet, 1, "openbox", "sizes_openbox")


def case_sizes_scaled(pet):
    sizes(pet, 2, "none", "sizes_scaled")


def case_place_openbox(pet):
    """openbox pushes a window that overlaps the screen's edge on screen as it maps it: the pet is
    at home all the same on a first start (where "reset position" puts it), and after a restart
    where it was dropped half off the screen; the page knows each place, and a click on what
    shows of the body is caught."""
    out = artifacts_dir("place_openbox")
    catcher = None
    with Desktop(window_manager=True):
        try:
            # Home sticks out 20 px right and 9 px below the 1280 × 800 screen.
            pet.write_prefs({"welcomed": True})
            pet.start()
            window = pet_window(pet)
            # Mapped once openbox has surely finished starting: one mapped while it starts up may
            # never be managed. The pet stays above it.
            catcher = ClickCatcher()
            s, real = real_matches_page(pet, window, 1, "start")
            # Home: 120 px left of the work area's right edge, the feet 6 px above its bottom.
            home = (SCREEN_W - 120 - 280 // 2, SCREEN_H - 6 - 184 + 5 * 3)
            check_equal(real[:2], home, "the first start's place, home")
            shoot(pet, os.path.join(out, "start.png"))
            check_clicks(pet, catcher, real, 3, 1, "start", body_only=True)

            # Drag the body until the window's left half is off the screen. Pressed once the
            # click's jump is over: without a compositor only the drawn body catches the press.
            pet.wait_state(lambda s: s.get("action") is None, "the jump over")
            body = screen_point(real, 3, 1, FRAME_W // 2, BODY_ROW)
            point_at(pet, body, True)
            target_x = -140
            xdotool("mousedown", 1)
            steps = 12
            for i in range(1, steps + 1):
                xdotool("mousemove", body[0] + (target_x - real[0]) * i // steps, body[1] - 100 * i // steps)
            xdotool("mouseup", 1)
            s, real = real_matches_page(pet, window, 1, "after the drop")
            check(real[0] < 0, f"the window stands partly off the screen: {real}")
            dropped = wait_until(lambda: pet.prefs().get("position"), "the dropped position stored")
            check_equal((dropped["x"], dropped["y"]), real[:2], "the stored place, the window's own")
            shoot(pet, os.path.join(out, "dropped.png"))
            check_clicks(pet, catcher, real, 3, 1, "after the drop", body_only=True)

            pet.stop()
            pet.start()
            window = pet_window(pet)
            s, real = real_matches_page(pet, window, 1, "after a restart")
            check_equal(real[:2], (dropped["x"], dropped["y"]), "after a restart, where it was left")
            shoot(pet, os.path.join(out, "restarted.png"))
            check_clicks(pet, catcher, real, 3, 1, "after a restart", body_only=True)
        finally:
            if catcher:
                catcher.close()


def allowed_actions(window):
    out = subprocess.run(["xprop", "-id", str(window), "_NET_WM_ALLOWED_ACTIONS"], capture_output=True,
                         text=True, timeout=10).stdout
    return set(re.findall(r"_NET_WM_ACTION_\w+", out))


def case_actions_openbox(pet):
    """The settings and play windows are ordinary windows the user can close, move and resize (openbox
    keeps minimising and maximising for every ordinary window, whatever the window asks)."""
    out = artifacts_dir("actions_openbox")
    with Desktop(window_manager=True):
        pet.write_prefs({"welcomed": True})
        pet.start()
        for debug, name in (("open-settings", "토브리 설정"), ("open-play", "토브리 놀이")):
            pet.send({"debug": debug, "value": None})
            window = window_titled(pet, name)
            actions = wait_until(lambda window=window: allowed_actions(window), f"{name}: allowed actions")
            for action in ("CLOSE", "MOVE", "RESIZE"):
                check(f"_NET_WM_ACTION_{action}" in actions, f"{name} offers no {action}: {sorted(actions)}")
            settle(1)
            screenshot(os.path.join(out, f"{debug}.png"))


def stacking():
    """The root's children, bottom to top (xwininfo lists the top first)."""
    out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True, check=True,
                         timeout=10).stdout
    return [int(m, 16) for m in reversed(re.findall(r"^\s+(0x[0-9a-f]+) ", out, re.MULTILINE))]


def case_above_bare(pet):
    """With no window manager a window mapped after the pet does not cover it."""
    pet.write_prefs({"welcomed": True})
    pet.start()
    window = pet_window(pet)
    catcher = ClickCatcher()
    try:
        wait_until(lambda: stacking().index(window) > stacking().index(catcher.window), "the pet above the later window",
                   timeout=20)
        shoot(pet, os.path.join(artifacts_dir("above_bare"), "above.png"))
        real = geometry(window)
        check_clicks(pet, catcher, real, 3, 1, "above a later window", body_only=True)
    finally:
        catcher.close()


CASES = {
    "sizes_bare": case_sizes_bare,
    "sizes_openbox": case_sizes_openbox,
    "sizes_scaled": case_sizes_scaled,
    "sizes_quick_openbox": lambda pet: sizes_quick(pet, False, "sizes_quick_openbox"),
    "sizes_quick_composited": lambda pet: sizes_quick(pet, True, "sizes_quick_composited"),
    "place_openbox": case_place_openbox,
    "actions_openbox": case_actions_openbox,
    "above_bare": case_above_bare,
}

if __name__ == "__main__":
    run_case(CASES)
