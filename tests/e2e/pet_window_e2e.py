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

from desktop_session import Desktop, active_window, artifacts_dir, geometry, screenshot, settle, window_ids
from e2e_checks import check, check_equal, end_process, wait_until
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


def sprite_shift(win):
    """How far the page draws the sprite from where its window stands (the dump's `win`)."""
    return win.get("sink") or {"x": 0, "y": 0}


def real_matches_page(pet, window, scale, what):
    """Waits until X's geometry of the window is the page's winPos (less the sprite's shift inside
    the window, where the window manager keeps the window on screen) and winW × winH; returns
    both."""
    last = {}

    def probe():
        s = pet.try_dump() or {}
        if "win" not in s:
            return None
        w = s["win"]
        sink = sprite_shift(w)
        want = (round((w["winPos"]["x"] - sink["x"]) * scale), round((w["winPos"]["y"] - sink["y"]) * scale),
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


def visual_rect(pet, window):
    """Where the pet shows: the window's real place from X and the page's drawing inside it (the
    sprite drawn lower or aside where the window manager keeps the window inside the screen),
    once the page believes that place: (x, y, width, height)."""
    last = {}

    def probe():
        s = pet.try_dump() or {}
        if "win" not in s:
            return None
        w = s["win"]
        sink = sprite_shift(w)
        x, y, width, height = geometry(window)
        last.update(real=(x, y), sink=sink, page=w["winPos"])
        shown = (x + sink["x"], y + sink["y"])
        return (shown[0], shown[1], width, height) if shown == (w["winPos"]["x"], w["winPos"]["y"]) else None

    try:
        return wait_until(probe, "the page's place matching the window's", timeout=20)
    except AssertionError:
        check(False, f"X has the window at {last.get('real')} drawn {last.get('sink')} aside, the page at "
                     f"{last.get('page')}")
        x, y, width, height = geometry(window)
        return x, y, width, height


def hold_drag(pet, start, to, steps=8):
    """A drag as a hand makes it: the button held a moment before and after the moves."""
    point_at(pet, start, True)
    xdotool("mousedown", 1)
    time.sleep(0.15)
    for i in range(1, steps + 1):
        xdotool("mousemove", start[0] + (to[0] - start[0]) * i // steps, start[1] + (to[1] - start[1]) * i // steps)
        time.sleep(0.02)
    time.sleep(0.15)
    xdotool("mouseup", 1)


def pet_rows(path, rect, top, bottom):
    """The screen rows from `top` to `bottom` (exclusive) where the sprite's columns of the window
    at `rect` show something else than what lies beside the sprite (the window below)."""
    x, _, w, _ = rect
    left = x + (w - FRAME_W * 3) // 2
    crop = path + ".crop.png"
    subprocess.run(["convert", path, "-crop", f"{w}x{bottom - top}+{x}+{top}", "+repage", f"PNG24:{crop}"],
                   check=True, timeout=30)
    _, _, rows = png_pixels(crop)
    below = rows[0][2]
    return [top + n for n, line in enumerate(rows)
            if sum(1 for c in range(left - x, left - x + FRAME_W * 3) if 0 <= c < w and line[c] != below) >= 3]


def check_peeking(pet, window, path, head, what):
    """From a screenshot: only the head shows, the sprite's rows 0-30 above the work area's bottom
    (the screen's here) and nothing of it higher up; `head`: how far below the sprite's top the
    drawing starts, as seen at rest."""
    pet.wait_state(lambda s: s.get("peeking") is True, f"{what}: peeking")
    rect = visual_rect(pet, window)
    pet.wait_state(lambda s: s.get("action") is None, f"{what}: the pet at rest")
    settle(0.5)
    screenshot(path)
    edge = SCREEN_H - 31 * 3
    rows = pet_rows(path, rect, edge - 40, SCREEN_H)
    check(rows and rows[-1] == SCREEN_H - 1, f"{what}: the head shows down to the screen's edge: rows {rows[:1]}…{rows[-1:]}")
    check(rows and abs(rows[0] - (edge + head)) <= 6, f"{what}: the head's top at {rows[:1]}, not "
          f"{edge + head}")


FULL_SCREEN_PROGRAM = """
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
w = Gtk.Window(title="tovri-full-screen")
w.connect("destroy", Gtk.main_quit)
w.fullscreen()
w.show_all()
Gtk.main()
"""


# Window managers that stack a focused full-screen window over every window kept above: the pet
# peeks there behind it.
BEHIND_FULL_SCREEN = {"openbox", "kwin"}


def desktop(pet, wm, compositor, case):
    """The pet as a user of that desktop meets it: at home on the first start, its empty part letting
    clicks through to the window below and its body catching them; ten drags in a row, each
    following the pointer; peeking when hidden and beside a full-screen program; and, dropped half
    off the screen's left edge, standing there again after a restart."""
    out = artifacts_dir(case)
    catcher = None
    full = None
    with Desktop(window_manager=wm, compositor=compositor):
        try:
            pet.write_prefs({"welcomed": True})
            pet.start()
            window = pet_window(pet)
            catcher = ClickCatcher()
            rect = visual_rect(pet, window)
            home = (SCREEN_W - 120 - 280 // 2, SCREEN_H - 6 - 184 + 5 * 3)
            check_equal(rect[:2], home, "the first start's place, home")
            shoot(pet, os.path.join(out, "home.png"))
            drawn = pet_rows(os.path.join(out, "home.png"), rect, rect[1], min(rect[1] + rect[3], SCREEN_H))
            check(drawn, "the pet shows at home")
            head = drawn[0] - (rect[1] + rect[3] - FRAME_H * 3) if drawn else 0
            # The empty room above the head before the pointer ever went over the pet: a window
            # manager's frame around the window that never took the window's first input shape
            # took these clicks (xfwm4 with its compositor on).
            for corner in ((rect[0] + 20, rect[1] + 30), (rect[0] + rect[2] // 2, rect[1] + 20)):
                before = catcher.count()
                point_at(pet, corner, False)
                xdotool("click", 1)
                wait_until(lambda before=before: catcher.count() > before,
                           f"a click on the empty part at {corner} reaches the window below", timeout=20)
            check_clicks(pet, catcher, rect, 3, 1, "at home")
            # The pointer went over the pet and its clicks were the pet's: the focus stayed away.
            check(active_window() != window, "the pet never becomes the active window")

            pet.wait_state(lambda s: s.get("action") is None, "the jump over")
            for n in range(10):
                dx, dy = (-60 if n % 2 == 0 else 40), (-30 if n % 2 == 0 else 20)
                body = screen_point(rect, 3, 1, FRAME_W // 2, BODY_ROW)
                before = rect[:2]
                hold_drag(pet, body, (body[0] + dx, body[1] + dy))
                pet.wait_state(lambda s: s.get("action") is None, f"drag {n + 1}: the drop over")
                rect = visual_rect(pet, window)
                check_equal(rect[:2], (before[0] + dx, before[1] + dy), f"drag {n + 1} followed the pointer")

            pet.send({"debug": "pref", "value": "hidden=true"})
            check_peeking(pet, window, os.path.join(out, "hidden.png"), head, "hidden")
            pet.send({"debug": "pref", "value": "hidden=false"})
            pet.wait_state(lambda s: s.get("peeking") is False, "up again")

            full = subprocess.Popen(["/usr/bin/python3", "-c", FULL_SCREEN_PROGRAM], start_new_session=True,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            full_window = wait_until(lambda: window_ids(name="tovri-full-screen"), "the full-screen program")[0]
            wait_until(lambda: geometry(full_window)[2:] == (SCREEN_W, SCREEN_H), "the program at full screen")
            # Brought to the front as a task list does: mutter gives a window mapped without a
            # user's time neither the focus nor the top.
            xdotool("windowactivate", full_window)
            wait_until(lambda: active_window() == full_window, "the full-screen program focused")
            if wm in BEHIND_FULL_SCREEN:
                pet.wait_state(lambda s: s.get("peeking") is True, "beside a full-screen program: peeking")
                shoot(pet, os.path.join(out, "full-screen.png"))
            else:
                check_peeking(pet, window, os.path.join(out, "full-screen.png"), head, "beside a full-screen program")
            end_process(full)
            full = None
            pet.wait_state(lambda s: s.get("peeking") is False, "up again after the full-screen program")

            # Dropped with the window's left half off the screen.
            rect = visual_rect(pet, window)
            body = screen_point(rect, 3, 1, FRAME_W // 2, BODY_ROW)
            hold_drag(pet, body, (body[0] - rect[0] - 140, body[1]), steps=12)
            rect = visual_rect(pet, window)
            check_equal(rect[0], -140, "dropped half off the left edge")
            try:
                dropped = wait_until(lambda: pet.prefs().get("position") == {"x": rect[0], "y": rect[1]} and
                                     pet.prefs()["position"], "the stored place, where the pet shows")
            except AssertionError:
                check(False, f"stored {pet.prefs().get('position')}, the pet shows at {rect[:2]}")
                dropped = {"x": rect[0], "y": rect[1]}
            shoot(pet, os.path.join(out, "dropped.png"))
            pet.stop()
            pet.start()
            window = pet_window(pet)
            rect = visual_rect(pet, window)
            check_equal(rect[:2], (dropped["x"], dropped["y"]), "after a restart, where it was left")
            shoot(pet, os.path.join(out, "restarted.png"))
            check_clicks(pet, catcher, rect, 3, 1, "after a restart", body_only=True)
        finally:
            if full:
                end_process(full)
            if catcher:
                catcher.close()


def allowed_actions(window):
    out = subprocess.run(["xprop", "-id", str(window), "_NET_WM_ALLOWED_ACTIONS"], capture_output=True,
                         text=True, timeout=10).stdout
    return set(re.findall(r"_NET_WM_ACTION_\w+", out))


def actions(pet, wm):
    """The settings and play windows are ordinary windows the user can close, move and resize, and
    neither minimise nor maximise where the window manager takes the window's word for that
    (openbox and kwin keep both for every ordinary window, whatever the window asks)."""
    out = artifacts_dir(f"actions_{wm}")
    with Desktop(window_manager=wm):
        pet.write_prefs({"welcomed": True})
        pet.start()
        for debug, name in (("open-settings", "토브리 설정"), ("open-play", "토브리 놀이")):
            pet.send({"debug": debug, "value": None})
            window = window_titled(pet, name)
            actions = wait_until(lambda window=window: allowed_actions(window), f"{name}: allowed actions")
            for action in ("CLOSE", "MOVE", "RESIZE"):
                check(f"_NET_WM_ACTION_{action}" in actions, f"{name} offers no {action}: {sorted(actions)}")
            if wm not in ("openbox", "kwin"):
                for action in ("MINIMIZE", "MAXIMIZE_HORZ", "MAXIMIZE_VERT"):
                    check(f"_NET_WM_ACTION_{action}" not in actions, f"{name} offers {action}: {sorted(actions)}")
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
    "actions_openbox": lambda pet: actions(pet, "openbox"),
    "actions_xfwm4": lambda pet: actions(pet, "xfwm4"),
    "actions_mutter": lambda pet: actions(pet, "mutter"),
    "above_bare": case_above_bare,
    "desktop_openbox": lambda pet: desktop(pet, "openbox", False, "desktop_openbox"),
    "desktop_xfwm4": lambda pet: desktop(pet, "xfwm4", False, "desktop_xfwm4"),
    "desktop_xfwm4_composited": lambda pet: desktop(pet, "xfwm4", True, "desktop_xfwm4_composited"),
    "desktop_kwin": lambda pet: desktop(pet, "kwin", True, "desktop_kwin"),
    "desktop_mutter": lambda pet: desktop(pet, "mutter", True, "desktop_mutter"),
    "desktop_i3": lambda pet: desktop(pet, "i3", False, "desktop_i3"),
}

if __name__ == "__main__":
    run_case(CASES)
