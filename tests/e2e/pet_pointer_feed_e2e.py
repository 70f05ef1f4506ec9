#!/usr/bin/env python3
"""The pointer feed through the real executable under Xvfb: the pet's eyes follow the pointer
(the debug dump's `cursor`), the last place of a quick burst of moves arrives, and the host's
own threads sleep while the pointer stands still.

    pet_pointer_feed_e2e.py <case> <tovri executable>
"""
import os
import time

from e2e_checks import check
from pet_harness import run_case, xdotool


def own_thread_runs(pid):
    """How often the host's unnamed threads (ours; the toolkit's and WebKit's carry names) were
    put on a processor, main thread left out, from the scheduler's count."""
    with open(f"/proc/{pid}/comm") as f:
        own = f.read().strip()
    runs = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        if int(task) == pid:
            continue
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as f:
                if f.read().strip() != own:
                    continue
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                runs += int(f.read().split()[2])
        except OSError:
            pass  # the thread ended
    return runs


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

    # Still: the pointer thread sleeps on the X connection instead of asking every 33 ms
    # (about 45 wake-ups in this span): two checks at most, and room for one other wake-up of
    # a thread of ours.
    time.sleep(0.3)
    before = own_thread_runs(pet.proc.pid)
    time.sleep(1.5)
    runs = own_thread_runs(pet.proc.pid) - before
    check(runs <= 3, f"the host's own threads woke {runs} times while the pointer stood still")

    xdotool("mousemove_relative", 40, 50)
    pet.wait_state(lambda s: s["cursor"] == {"x": 640, "y": 400}, "the eyes follow again")


CASES = {"eyes": case_eyes}

if __name__ == "__main__":
    run_case(CASES)
