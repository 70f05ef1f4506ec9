#!/usr/bin/env python3
"""The pointer feed through the real executable under Xvfb: the pet's eyes follow the pointer
(the debug dump's `cursor`), the last place of a quick burst of moves arrives, and it follows again
after a rest.

    pet_pointer_feed_e2e.py <case> <tovri executable>
"""
import time

from desktop_session import geometry, window_ids
from e2e_checks import check, check_equal, wait_until
from pet_harness import run_case, xdotool
from pet_shape_e2e import _X
from pet_window_e2e import BODY_ROW, FRAME_W, ClickCatcher, screen_point


def case_eyes(pet):
    pet.write_prefs({"welcomed": True})
    pet.start()
    # Put there by a program (a warp, no device motion): seen by the feed's check once a second.
    xdotool("mousemove", 200, 150)
    pet.wait_state(lambda s: s["cursor"] == {"x": 200, "y": 150}, "the eyes on the pointer")

    # One xdotool run: forty device moves (XTEST, like a mouse's) far faster than one every
    # 33 ms, then nothing.
    xdotool(*["mousemove_relative", 10, 5] * 40)
    pet.wait_state(lambda s: s["cursor"] == {"x": 600, "y": 350}, "the burst's last place")

    # A rest, in which the feed sleeps on its X connection (how rarely it wakes is measured by
    # bench/pointer-still), then a move it must wake for.
    time.sleep(1.5)
    xdotool("mousemove_relative", 40, 50)
    pet.wait_state(lambda s: s["cursor"] == {"x": 640, "y": 400}, "the eyes follow again")


def case_resting(pet):
    """Started under a pointer that never moves: the pet reads it, so its eyes are on it, and once
    the entrance drop has brought the body under it, a click there is the pet's own."""
    position = {"x": 600, "y": 450}
    pet.write_prefs({"welcomed": True, "position": position})
    pet.start()
    window = wait_until(lambda: window_ids(pid=pet.proc.pid), "the pet window")[0]
    pet.wait_state(lambda s: s["wander"]["now"] >= 3, "the entrance drop over")
    body = screen_point(geometry(window), 3, 1, FRAME_W // 2, BODY_ROW)
    # A client of the server's own, so it does not reset (and centre the pointer) between the pets.
    held = _X()
    catcher = None
    try:
        xdotool("mousemove", *body)
        pet.stop()
        # Below the pet: counts the clicks that fall through it.
        catcher = ClickCatcher()
        pet.write_prefs({"welcomed": True, "position": position})
        pet.start()
        pet.wait_state(lambda s: s["cursor"] == {"x": body[0], "y": body[1]} and s["wander"]["now"] >= 3,
                       "the resting pointer read")
        pet.wait_state(lambda s: s["passThrough"] is False, "clicks caught on the body under the still pointer")
        mark = pet.acted_count()
        xdotool("click", 1)

        def jumped():
            return "jump" in pet.acted_since(pet.state(), mark)
        wait_until(lambda: jumped() or catcher.count() > 0 or None, "the click taken or passed")
        check_equal((jumped(), catcher.count()), (True, 0), "a click on the body: the pet's jump, no press below")
    finally:
        if catcher:
            catcher.close()
        held.close()


def case_xtest_click(pet):
    """A pointer moved by XTEST, as remote desktops and software KVMs move it (an absolute move, no
    raw motion), onto the body of a pet at rest, 20 times: each time the page learns the place with
    no other motion to wake the feed, and the click that follows is the pet's own, handled after
    the page learned the place (the dump's `cursorAt` and `acted` times). How soon (within 0.1 s
    on a quiet machine) is bench/pointer-xtest's; that the move wakes the feed at once is
    desktop_e2e's (PointerFeedReadsOnlyAfterMotion, with no check to fall back on)."""
    pet.write_prefs({"welcomed": True, "position": {"x": 600, "y": 450}})
    catcher = ClickCatcher()
    try:
        pet.start()
        window = wait_until(lambda: window_ids(pid=pet.proc.pid), "the pet window")[0]
        pet.wait_state(lambda s: s["wander"]["now"] >= 3 and s.get("action") is None, "the entrance over")
        body = screen_point(geometry(window), 3, 1, FRAME_W // 2, BODY_ROW)
        on_body = {"x": body[0], "y": body[1]}
        outcomes = []
        for n in range(20):
            away = (body[0] - 400, body[1] - 40 * (n % 2))
            xdotool("mousemove", *away)
            s = pet.wait_state(lambda s: s["cursor"] == {"x": away[0], "y": away[1]} and s["passThrough"] is True
                               and s.get("action") is None, "the pointer away, the pet at rest")
            mark, below = (s.get("acted") or [{"n": 0}])[-1]["n"], catcher.count()
            xdotool("mousemove", *body)
            known = pet.wait_state(lambda s: s["cursor"] == on_body and s["passThrough"] is False,
                                   "the XTEST move onto the body known to the page")
            xdotool("click", 1)
            wait_until(lambda: "jump" in pet.acted_since(pet.state(), mark) or catcher.count() > below or None,
                       "the click taken or passed")
            jumps = [a for a in pet.state()["acted"] if a["n"] > mark and a["kind"] == "jump"]
            if catcher.count() > below or not jumps:
                outcomes.append("below")
            elif jumps[0]["ms"] < known["cursorAt"]:
                outcomes.append("handled before the place was known")
            else:
                outcomes.append("pet")
        check_equal(outcomes.count("pet"), 20, f"clicks after an XTEST move onto the body: {outcomes}")
    finally:
        catcher.close()


CASES = {"eyes": case_eyes, "resting": case_resting, "xtest_click": case_xtest_click}

if __name__ == "__main__":
    run_case(CASES)
