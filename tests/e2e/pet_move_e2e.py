#!/usr/bin/env python3
"""End-to-end tests of the pet moving by itself under openbox: wandering along the bottom of the
work area and up a rope, perching on the top edge of another program's front window (xmessage),
following it, moving on when it closes, a drop while perching, and a work area that shrinks under
a panel. Window places are read with `xdotool getwindowgeometry`; the pet's clock is sped up
through the debug aid where a trip would otherwise take long.

    pet_move_e2e.py <case> <tovri executable>
"""
import os
import re
import subprocess
import time

from desktop_session import Desktop, artifacts_dir, frame, frame_extents, geometry, screenshot, settle, window_ids
from e2e_checks import check, check_equal, end_process, wait_until
from pet_harness import SCREEN_H, SCREEN_W, run_case, xdotool
from pet_window_e2e import BODY_ROW, FRAME_W, pet_window, point_at, screen_point

# Size 3 at scale 1: the window is 280 × 184 and the frame's row 39 sits 15 px above its bottom.
WIN_W, WIN_H, FEET = 280, 184, 15
HOME = (SCREEN_W - 120 - WIN_W // 2, SCREEN_H - 6 - WIN_H + FEET)
# "At once" for a pet brought back inside the work area: a few of its ticks, with room for a
# loaded machine (a walk of 400 px takes over 15 s, so one stopped by then stopped on its way).
BACK_INSIDE = 6


def place(window):
    """(x, y, w, h) of a window as xdotool reports it."""
    out = subprocess.run(["xdotool", "getwindowgeometry", str(window)], capture_output=True, text=True,
                         check=True, timeout=10).stdout
    x, y = map(int, re.search(r"Position:\s+(-?\d+),(-?\d+)", out).groups())
    w, h = map(int, re.search(r"Geometry:\s+(\d+)x(\d+)", out).groups())
    return x, y, w, h


class Note:
    """An xmessage window of a given size and place, ended by its id."""

    def __init__(self, name, x, y, w, h):
        self.name = name
        self.proc = subprocess.Popen(["xmessage", "-name", name, "-geometry", f"{w}x{h}+{x}+{y}", name],
                                     start_new_session=True, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = wait_until(lambda: (window_ids(name=name) or [None])[0], f"the {name} window")
        wait_until(lambda: frame_extents(self.window) != (0, 0, 0, 0), f"the {name} window framed")

    def close(self):
        end_process(self.proc)


def on_top_edge(window, note):
    """The pet's feet are on the note's top edge and its centre over the note."""
    x, y, w, h = place(window)
    fx, fy, fw, _ = frame(note.window)
    return y + h - FEET == fy and fx <= x + w / 2 <= fx + fw


def wait_perched(pet, window, note, what, timeout):
    try:
        wait_until(lambda: on_top_edge(window, note), what, timeout=timeout)
    except AssertionError:
        check(False, f"{what}: the pet at {place(window)}, the window's frame {frame(note.window)}, "
                     f"the page's perch {pet.try_dump().get('perch')}")


def wait_at(window, want, what, timeout):
    try:
        wait_until(lambda: place(window)[:2] == want, what, timeout=timeout)
    except AssertionError:
        check(False, f"{what}: the pet at {place(window)[:2]}, not {want}")


def debug(pet, name, value):
    pet.send({"debug": name, "value": value})


def start_pet(pet, prefs):
    pet.write_prefs(dict({"welcomed": True}, **prefs))
    pet.start()
    window = pet_window(pet)
    pet.wait_state(lambda s: s.get("action") is None and s.get("bubble") is None, "the pet at rest")
    return window


def start_trip(pet, kind):
    """Asks for a trip until one of that kind runs (a walk to a spot too near starts none)."""
    def probe():
        debug(pet, "trip", kind)
        s = pet.try_dump() or {}
        trip = (s.get("wander") or {}).get("trip")
        return trip if trip and trip.get("kind") == kind else None
    return wait_until(probe, f"a {kind} trip", timeout=10)


def wander(pet):
    out = artifacts_dir("move_wander")
    with Desktop():
        window = start_pet(pet, {"wander": True, "position": {"x": 500, "y": HOME[1]}})
        # The first trip starts by itself as soon as the pet may wander.
        s = pet.wait_state(lambda s: s["wander"]["trip"] is not None, "a trip of its own")
        check(s["wander"]["can"], "wandering allowed")
        debug(pet, "speed", "2")
        plan = start_trip(pet, "walk")
        left, right, ground = 4, SCREEN_W - WIN_W - 4, SCREEN_H - WIN_H + FEET
        check(left <= plan["targetX"] <= right, f"the walk's target {plan} inside the strip")
        seen = []
        end = time.monotonic() + 20
        while time.monotonic() < end and (not seen or seen[-1][0] != plan["targetX"]):
            seen.append(place(window)[:2])
            if len(seen) == 5:
                screenshot(os.path.join(out, "walking.png"))
            time.sleep(0.1)
        xs = [x for x, _ in seen]
        check(len(set(xs)) >= 4, f"the window walks: {seen}")
        step = 1 if plan["targetX"] > xs[0] else -1
        check(all((b - a) * step >= 0 for a, b in zip(xs, xs[1:])), f"always toward the target: {seen}")
        check(all(left <= x <= right and y <= ground for x, y in seen), f"inside the work area: {seen}")
        check(seen[-1][1] == ground, f"on the ground line {ground}: {seen[-1]}")
        s = pet.wait_state(lambda s: s["wander"]["trip"] is None, "the walk's end")
        at = place(window)[:2]
        check_equal(at, (plan["targetX"], ground), "where the walk ended")
        try:
            wait_until(lambda: pet.prefs().get("position") == {"x": at[0], "y": at[1]}, "the place stored", timeout=20)
        except AssertionError:
            check(False, f"the place {at} stored: {pet.prefs().get('position')}, the page {pet.state()['win']}")


def climb(pet):
    out = artifacts_dir("move_climb")
    with Desktop():
        window = start_pet(pet, {"wander": True, "position": {"x": 500, "y": HOME[1]}})
        debug(pet, "speed", "3")
        plan = start_trip(pet, "climb")
        # A walk of its own may have run first: the climb starts where that one stopped.
        start_x = place(window)[0]
        # Measured from where the pet stood when the climb was planned (under load it was once
        # 9 px above its stored place); it comes back down to its stored place.
        check(plan["fromY"] - 220 <= plan["targetY"] <= plan["fromY"] - 60, f"a rope of 60 to 220 px: {plan}")
        wait_until(lambda: place(window)[1] <= HOME[1] - 40, "the pet up the rope", timeout=10)
        screenshot(os.path.join(out, "climbing.png"))
        check_equal(place(window)[0], start_x, "a climb keeps its x")
        pet.wait_state(lambda s: s["wander"]["trip"] is None, "the climb's end")
        check_equal(place(window)[:2], (start_x, HOME[1]), "back down where it started")


def perch(pet):
    out = artifacts_dir("move_perch")
    with Desktop():
        back = Note("tovri-perch-back", 150, 300, 420, 300)
        front = Note("tovri-perch-front", 650, 350, 460, 320)
        try:
            window = start_pet(pet, {"perch": True, "position": {"x": 900, "y": HOME[1]}})
            wait_perched(pet, window, front, "perched on the front window", 10)
            s = pet.state()
            check_equal(s["perch"]["rect"], dict(zip("xywh", frame(front.window))), "the window perched on")
            settle()
            screenshot(os.path.join(out, "perched.png"))
            # Still while the window is: no jitter.
            at = place(window)
            time.sleep(1)
            check_equal(place(window), at, "the perched pet stays still")
            # Its own settings window and a tool window in front are passed over.
            tool = Note("tovri-perch-tool", 100, 100, 500, 400)
            try:
                subprocess.run(["xprop", "-id", str(tool.window), "-f", "_NET_WM_WINDOW_TYPE", "32a", "-set",
                                "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_UTILITY"], check=True, timeout=10)
                debug(pet, "open-settings", None)
                wait_until(lambda: len(window_ids(pid=pet.proc.pid)) >= 2, "the settings window", timeout=10)
                time.sleep(1.5)
                check(on_top_edge(window, front), f"still on the front window: the pet at {place(window)}")
                settle()
                screenshot(os.path.join(out, "passed-over.png"))
            finally:
                tool.close()
            xdotool("windowmove", front.window, 500, 420)
            wait_perched(pet, window, front, "following the moved window", 10)
            settle()
            screenshot(os.path.join(out, "followed.png"))
            front.close()
            wait_perched(pet, window, back, "on the next window once the front one closed", 15)
            back.close()
            wait_at(window, (900, HOME[1]), "home once no window is left", 15)
            check_equal(pet.prefs().get("position"), {"x": 900, "y": HOME[1]}, "perching stores no place")
        finally:
            front.close()
            back.close()


def perch_drop(pet):
    out = artifacts_dir("move_perch_drop")
    with Desktop():
        note = Note("tovri-perch-drop", 300, 300, 600, 300)
        try:
            window = start_pet(pet, {"perch": True, "position": {"x": 600, "y": HOME[1]}})
            wait_perched(pet, window, note, "perched", 10)
            pet.wait_state(lambda s: s["perch"]["to"] is not None and s["win"]["winPos"] == s["perch"]["to"],
                           "settled on the window")
            body = screen_point(geometry(window), 3, 1, FRAME_W // 2, BODY_ROW)
            point_at(pet, body, True)
            xdotool("mousedown", 1)
            try:
                for i in range(1, 21):
                    xdotool("mousemove", body[0] - 8 * i, body[1], "sleep", 0.01)
            finally:
                xdotool("mouseup", 1)
            xdotool("mousemove", 5, 5)
            wait_until(lambda: pet.prefs().get("position", {}).get("x", 0) <= 600 - 150, "the drop stored", timeout=20)
            dropped = place(window)
            time.sleep(1)
            check_equal(place(window), dropped, "the dropped pet stays where dropped")
            fx, _, fw, _ = frame(note.window)
            ratio = (dropped[0] + WIN_W / 2 - fx) / fw
            xdotool("windowmove", note.window, 200, 400)
            wait_perched(pet, window, note, "on the moved window", 15)
            wait_until(lambda: pet.state()["perch"]["to"] == dict(zip("xy", place(window)[:2])), "settled", timeout=15)
            fx2, _, fw2, _ = frame(note.window)
            x = place(window)[0]
            check(abs((x + WIN_W / 2 - fx2) / fw2 - ratio) <= 1 / fw2,
                  f"the dropped ratio {ratio:.3f} kept: at {x} on {frame(note.window)}")
            settle()
            screenshot(os.path.join(out, "dropped-and-followed.png"))
        finally:
            note.close()


def set_strut(window, bottom):
    """Makes the window a dock that keeps `bottom` px at the screen's bottom for itself."""
    subprocess.run(["xprop", "-id", str(window), "-f", "_NET_WM_WINDOW_TYPE", "32a", "-set",
                    "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK"], check=True, timeout=10)
    subprocess.run(["xprop", "-id", str(window), "-f", "_NET_WM_STRUT", "32c", "-set", "_NET_WM_STRUT",
                    f"0, 0, 0, {bottom}"], check=True, timeout=10)


def work_area_height():
    out = subprocess.run(["xprop", "-root", "_NET_WORKAREA"], capture_output=True, text=True, timeout=10).stdout
    m = re.search(r"=\s*(-?\d+),\s*(-?\d+),\s*(\d+),\s*(\d+)", out)
    return int(m.group(4)) if m else None


def clear_strut(window):
    subprocess.run(["xprop", "-id", str(window), "-remove", "_NET_WM_STRUT"], check=True, timeout=10)


def wait_back_inside(pet, window, ground, what, timeout):
    """Waits for the pet inside the walking strip, no lower than the ground line (a trip of its own
    may take it up a rope at once); returns where, and how long it took."""
    start = time.monotonic()
    left, right = 4, SCREEN_W - WIN_W - 4
    try:
        at = wait_until(lambda: (lambda x, y: y <= ground and left <= x <= right and (x, y))(*place(window)[:2]),
                        what, timeout=timeout)
    except AssertionError:
        check(False, f"{what}: the pet at {place(window)}, the page's trip {pet.state()['wander']}")
        return place(window)[:2], timeout
    return at, time.monotonic() - start


def wait_stored(pet, at, what):
    try:
        wait_until(lambda: pet.prefs().get("position") == dict(zip("xy", at)), what, timeout=20)
    except AssertionError:
        check(False, f"{what}: {at} not stored but {pet.prefs().get('position')}")


def shrink(pet):
    out = artifacts_dir("move_shrink")
    with Desktop():
        panel = Note("tovri-panel", 0, 0, 200, 60)
        try:
            window = start_pet(pet, {"perch": True, "position": {"x": HOME[0], "y": HOME[1]}})
            wait_at(window, HOME, "home with no window to sit on", 20)
            # A panel takes the lower 300 px: the pet's stored place is now below the work area.
            set_strut(panel.window, 300)
            wait_until(lambda: work_area_height() == SCREEN_H - 300, "the smaller work area", timeout=20)
            inside = (HOME[0], SCREEN_H - 300 - WIN_H + FEET)
            wait_at(window, inside, "the perching pet back inside", 15)
            settle()
            screenshot(os.path.join(out, "perch-inside.png"))
            # Perching off goes back to the stored place, below the work area now (as far down as
            # openbox lets it); a wandering pet there comes back up onto the smaller ground line at once.
            ground = SCREEN_H - 300 - WIN_H + FEET
            debug(pet, "pref", "perch=false")
            wait_until(lambda: place(window)[1] > ground, "the pet below the work area again", timeout=15)
            debug(pet, "pref", "wander=true")
            # At once: within a few of its ticks, even on a loaded machine.
            at, took = wait_back_inside(pet, window, ground, "the still pet back inside", BACK_INSIDE)
            check(took <= BACK_INSIDE, f"back inside in {took:.1f} s")
            wait_until(lambda: (pet.prefs().get("position") or {}).get("y") == ground, "its place stored", timeout=20)
            settle()
            screenshot(os.path.join(out, "still-inside.png"))

            # The panel goes: the full ground line again. A walk down to it, and the panel comes back
            # while the pet walks below its top: the pet is back inside within a second or two.
            clear_strut(panel.window)
            wait_until(lambda: work_area_height() == SCREEN_H, "the whole work area back", timeout=20)
            # A long walk (a new one is asked for until it is), so that it is still on its way down
            # even from high up a rope of its own.
            # The pet may read the work area a moment after the panel went: a walk planned on the
            # old one is asked for again.
            whole_ground = SCREEN_H - WIN_H + FEET
            plan = wait_until(lambda: (lambda p: abs(p["targetX"] - place(window)[0]) >= 400
                                       and p["targetY"] == whole_ground and p)(
                start_trip(pet, "walk")), "a walk of 400 px or more down to the whole ground line",
                timeout=15)
            wait_until(lambda: place(window)[1] >= ground + 15, "the pet walking below the panel's top", timeout=12)
            set_strut(panel.window, 300)
            walking_at = place(window)[:2]
            at, took = wait_back_inside(pet, window, ground, "the walking pet back inside", BACK_INSIDE)
            print(f"mid-walk at {walking_at}: back inside at {at} in {took:.1f} s")
            check(took <= BACK_INSIDE, f"back inside in {took:.1f} s")
            s = pet.state()
            check(s["wander"]["trip"] is None, f"the walk ended: {s['wander']}")
            check(at[0] != plan["targetX"], f"stopped on its way, not at the walk's end {plan['targetX']}")
            wait_stored(pet, at, "where it came back stored")
            time.sleep(1)
            check_equal(place(window)[:2], at, "inside now, it stays put")
            settle()
            screenshot(os.path.join(out, "walk-inside.png"))
        finally:
            panel.close()


def focus_now():
    """The window holding the keyboard focus and the window manager's active window, as X has them."""
    def ask(what):
        done = subprocess.run(["xdotool", what], capture_output=True, text=True, timeout=10)
        return done.stdout.strip() if done.returncode == 0 else None
    return ask("getwindowfocus"), ask("getactivewindow")


def samples(window, seconds):
    """The window's place ten times a second, with the focus at each."""
    seen = []
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        seen.append((place(window)[:2], focus_now()))
        time.sleep(0.1)
    return seen


def focus_kept(pet, compositor, case):
    """The user's window keeps the focus while the pet perches on it and walks; perched on a still
    window the pet does not move by a pixel."""
    out = artifacts_dir(case)
    with Desktop(compositor=compositor):
        note = Note("tovri-user-window", 300, 300, 600, 300)
        try:
            xdotool("windowactivate", "--sync", note.window)
            wait_until(lambda: focus_now()[1] == str(note.window), "the user's window active", timeout=20)
            users = focus_now()
            window = start_pet(pet, {"perch": True, "position": {"x": 900, "y": HOME[1]}})
            wait_perched(pet, window, note, "perched on the user's window", 10)
            pet.wait_state(lambda s: s["perch"]["to"] is not None and s["win"]["winPos"] == s["perch"]["to"],
                           "settled on the window")
            seen = samples(window, 2)
            check(len({p for p, _ in seen}) == 1, f"perched on a still window, no jitter: {sorted({p for p, _ in seen})}")
            check(all(f == users for _, f in seen), f"the focus kept while perching: {users} then {seen}")
            settle()
            screenshot(os.path.join(out, "perched.png"))
            debug(pet, "pref", "perch=false")
            debug(pet, "pref", "wander=true")
            debug(pet, "speed", "3")
            # A walk long enough to be seen under way (a short one may end between two samples).
            wait_until(lambda: (lambda p: abs(p["targetX"] - place(window)[0]) >= 200 and p)(
                start_trip(pet, "walk")), "a walk of 200 px or more", timeout=30)
            seen = samples(window, 2)
            check(len({p for p, _ in seen}) >= 3, f"the pet walks: {seen}")
            check(all(f == users for _, f in seen), f"the focus kept while walking: {users} then {seen}")
            screenshot(os.path.join(out, "walking.png"))
        finally:
            note.close()


CASES = {
    "wander": wander,
    "climb": climb,
    "perch": perch,
    "perch_drop": perch_drop,
    "shrink": shrink,
    "focus": lambda pet: focus_kept(pet, False, "move_focus"),
    "focus_composited": lambda pet: focus_kept(pet, True, "move_focus_composited"),
}

if __name__ == "__main__":
    run_case(CASES)
