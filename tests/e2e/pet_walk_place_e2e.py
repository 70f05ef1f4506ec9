#!/usr/bin/env python3
"""End to end under openbox (with and without xcompmgr): a walking pet's window is where its page
thinks it is, during and after a walk, once the window manager has moved it, and after a new
size; while the page's own moves are no longer told back to it. A screenshot mid-walk.

    pet_walk_place_e2e.py <case> <tovri executable>
"""
import os
import time

from desktop_session import Desktop, artifacts_dir, geometry, screenshot
from e2e_checks import check, wait_until
from pet_harness import SCREEN_H, SCREEN_W, run_case, xdotool
from pet_move_e2e import FEET, WIN_H, debug, start_pet, start_trip
from pet_window_e2e import real_matches_page


def page_place(pet):
    w = (pet.try_dump() or {}).get("win") or {}
    p = w.get("winPos") or {}
    return p.get("x"), p.get("y")


def walk_place(pet, compositor, case):
    out = artifacts_dir(case)
    with Desktop(compositor=compositor):
        window = start_pet(pet, {"wander": True, "position": {"x": 300, "y": SCREEN_H - WIN_H + FEET}})
        debug(pet, "speed", "3")
        plan = wait_until(lambda: (lambda p: abs(p["targetX"] - geometry(window)[0]) >= 200 and p)(
            start_trip(pet, "walk")), "a walk of 200 px or more", timeout=15)
        # Mid-walk the page's idea and X's stay within a step or two of each other. X is read just
        # before and just after each dump: on a loaded machine a dump takes a while, and the page's
        # place is then anywhere the window went in between.
        seen = []
        end = time.monotonic() + 10
        while len(seen) < 6 and time.monotonic() < end:
            before = geometry(window)[:2]
            page = page_place(pet)
            after = geometry(window)[:2]
            seen.append((page, before, after))
            time.sleep(0.1)
        screenshot(os.path.join(out, "mid-walk.png"))
        gaps = [max(min(b[0], a[0]) - p[0], p[0] - max(b[0], a[0]), 0) for p, b, a in seen if p[0] is not None]
        check(len({b for _, b, _ in seen}) >= 3, f"the window walks: {seen}")
        check(gaps and max(gaps) <= 20, f"page and window together while walking: {seen}")
        pet.wait_state(lambda s: s["wander"]["trip"] is None, "the walk's end")
        s, real = real_matches_page(pet, window, 1, "after the walk")
        check(real[0] == plan["targetX"], f"the walk ended at its target {plan['targetX']}: {real}")

        # The window manager moves it (the page asked nothing): the page follows.
        debug(pet, "pref", "wander=false")
        xdotool("windowmove", window, 500, 300)
        wait_until(lambda: geometry(window)[:2] == (500, 300), "the window manager's move")
        real_matches_page(pet, window, 1, "after the window manager's move")

        # A new size: the page places the window anew and knows where it stands.
        debug(pet, "size", "2")
        wait_until(lambda: geometry(window)[3] != WIN_H, "the new size", timeout=10)
        real_matches_page(pet, window, 1, "after the new size")
        check(0 <= geometry(window)[0] <= SCREEN_W, f"on screen after the new size: {geometry(window)}")


CASES = {
    "walk_place": lambda pet: walk_place(pet, False, "walk_place"),
    "walk_place_composited": lambda pet: walk_place(pet, True, "walk_place_composited"),
}

if __name__ == "__main__":
    run_case(CASES)
