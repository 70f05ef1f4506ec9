#!/usr/bin/env python3
"""End-to-end tests of dragging the pet as a hand does: many small pointer moves a few
milliseconds apart, the button held through a pause, then let go. Under openbox alone (a shaped
window), under openbox with xcompmgr and with no window manager, the window stays exactly as far
from where it began as the pointer moved: during the drag, at the drop and in the page's idea.
A pet whose window was moved by someone else before it moved it itself hands its drag to the
window manager's own move, and ends it although only openbox gets the release.

    pet_drag_e2e.py <case> <tovri executable>
"""
import os

from desktop_session import Desktop, artifacts_dir, geometry, screenshot, settle
from e2e_checks import check, check_equal, wait_until
from pet_harness import run_case, xdotool
from pet_window_e2e import BODY_ROW, FRAME_W, pet_window, point_at, screen_point

START = (1000, 450)
# Stretches of moves 8 ms apart, the button held and the pointer still between them: a brisk
# drag (events of 20 px), a shake back, and a slow one (5 px), as a mouse reports them.
STRETCHES = [((-240, -60), 12), ((160, 0), 8), ((-400, -40), 20), ((-100, 0), 20)]
STEP_SECONDS = 0.008


def hand_moves(from_point, stretch, steps):
    """One xdotool run of small moves a few milliseconds apart; answers where it ends."""
    argv = []
    for i in range(1, steps + 1):
        argv += ["mousemove", from_point[0] + stretch[0] * i // steps, from_point[1] + stretch[1] * i // steps,
                 "sleep", STEP_SECONDS]
    xdotool(*argv)
    return from_point[0] + stretch[0], from_point[1] + stretch[1]


def window_at(pet, window, want, what):
    """Waits until X has the window at `want` and the page agrees; reports both if not."""
    seen = {}

    def probe():
        seen["real"] = geometry(window)[:2]
        s = pet.try_dump() or {}
        seen["page"] = tuple(s["win"]["winPos"].values()) if "win" in s else None
        return seen["real"] == want and seen["page"] == want

    try:
        wait_until(probe, what, timeout=20)
    except AssertionError:
        check(False, f"{what}: X has {seen.get('real')}, the page {seen.get('page')}, the pointer moved it to {want}")


def check_dropped(pet, window, at, out):
    """The window where the drop left it, that place stored, and the pet at rest there."""
    window_at(pet, window, at, "the drop")
    stored = {}

    def kept():
        stored["position"] = pet.prefs().get("position")
        return stored["position"] == {"x": at[0], "y": at[1]}

    try:
        wait_until(kept, "the dropped position stored", timeout=20)
    except AssertionError:
        check(False, f"the drop at {at} stored as {stored.get('position')}")
    pet.wait_state(lambda s: s.get("action") is None, "the pet at rest after the drop")
    settle()
    screenshot(os.path.join(out, "dropped.png"))


def drag(pet, window_manager, compositor, case):
    out = artifacts_dir(case)
    with Desktop(window_manager=window_manager, compositor=compositor):
        pet.write_prefs({"welcomed": True, "position": {"x": START[0], "y": START[1]}})
        pet.start()
        window = pet_window(pet)
        window_at(pet, window, START, "the start")
        # Pressed where the body is drawn: a jump or the entrance drop moves it away.
        pet.wait_state(lambda s: s.get("action") is None, "the pet at rest")
        real = geometry(window)
        body = screen_point(real, 3, 1, FRAME_W // 2, BODY_ROW)
        point_at(pet, body, True)
        xdotool("mousedown", 1)
        point = body
        try:
            for n, (stretch, steps) in enumerate(STRETCHES, 1):
                point = hand_moves(point, stretch, steps)
                # The button held and the pointer still: the window stands where the pointer took it.
                window_at(pet, window, (START[0] + point[0] - body[0], START[1] + point[1] - body[1]),
                          f"held after stretch {n}")
            settle()
            screenshot(os.path.join(out, "held.png"))
        finally:
            xdotool("mouseup", 1)
        dropped = (START[0] + point[0] - body[0], START[1] + point[1] - body[1])
        check_dropped(pet, window, dropped, out)
        # The pet under the pointer again: a click on its body is its own.
        point_at(pet, screen_point(geometry(window), 3, 1, FRAME_W // 2, BODY_ROW), True)
        mark = pet.acted_count()
        xdotool("click", 1)
        pet.wait_acted("jump", "a click on the body after the drop", after=mark)
        xdotool("mousemove", 5, 5)


def carried(pet):
    """A window moved by someone else before any move of the pet's own is taken for one whose
    window manager ignores the pet's moves: the drag goes through openbox's own move, whose
    release only openbox gets, and the drop is kept where openbox put the window."""
    out = artifacts_dir("drag_carried")
    with Desktop(window_manager=True, compositor=False):
        pet.write_prefs({"welcomed": True, "position": {"x": START[0], "y": START[1]}})
        pet.start()
        window = pet_window(pet)
        window_at(pet, window, START, "the start")
        moved = (START[0] - 100, START[1] + 50)
        xdotool("windowmove", window, *moved)
        window_at(pet, window, moved, "moved by someone else")
        pet.wait_state(lambda s: s.get("action") is None, "the pet at rest")
        body = screen_point(geometry(window), 3, 1, FRAME_W // 2, BODY_ROW)
        point_at(pet, body, True)
        xdotool("mousedown", 1)
        try:
            # The page takes the first step for a drag and hands it over; openbox's move starts
            # from where the pointer is then.
            point = hand_moves(body, (-8, 0), 2)
            pet.wait_state(lambda s: tuple(s["win"]["winPos"].values()) != moved, "the drag begun")
            point = hand_moves(point, (-300, -100), 20)
            # openbox's move keeps the window under the pointer from the press on.
            want = (moved[0] - 308, moved[1] - 100)
            wait_until(lambda: geometry(window)[:2] == want, f"the window carried to {want}", timeout=20)
            page = tuple(pet.state()["win"]["winPos"].values())
            check(page != want, f"the page left the moves to openbox: it has the window at {page}")
            settle()
            screenshot(os.path.join(out, "held.png"))
        finally:
            xdotool("mouseup", 1)
        check_dropped(pet, window, want, out)


CASES = {
    "openbox": lambda pet: drag(pet, True, False, "drag_openbox"),
    "composited": lambda pet: drag(pet, True, True, "drag_composited"),
    "bare": lambda pet: drag(pet, False, False, "drag_bare"),
    "carried": carried,
}

if __name__ == "__main__":
    run_case(CASES)
