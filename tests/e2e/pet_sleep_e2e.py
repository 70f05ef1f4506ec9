#!/usr/bin/env python3
"""A sleeping pet on the screen, with and without a window manager and a compositor: its "z"s drift up from the head
drawn whole, and nothing else of them stays behind (no black box cut around them without a
compositor, no trail of old ones with one).

    pet_sleep_e2e.py <case> <tovri executable>
"""
import os

from desktop_session import Desktop, artifacts_dir
from e2e_checks import check, check_equal
from pet_harness import run_case
from pet_shape_e2e import (UNIT, check_shaped, check_sprite, check_transparent, paint_root, root_colour,
                           start_landed, steady_shot)

SLEEP = (159, 216, 255)
INK = (19, 33, 44)
# Filled pixels of the two "z" sprites, each a square of UNIT x UNIT on the screen.
Z_SMALL, Z_BIG = 12, 16


def z_pixels(shot):
    return sum(1 for _, _, px in shot.window_pixels() if px == SLEEP)


def one_z_or_two(shot):
    # At least one whole z in the air (one is made every 1.8 s and lives 2.6 s).
    return z_pixels(shot) >= Z_SMALL * UNIT * UNIT


def fall_asleep(pet):
    paint_root()
    pet.write_prefs({"welcomed": True})
    window = start_landed(pet)
    # The idle reading moved past 180 s: drowsy at once, asleep 4 s later.
    pet.send({"debug": "idle", "value": "200"})
    pet.wait_state(lambda s: s.get("rest") == "asleep", "the pet asleep")
    return window


def check_zs(shot, what):
    count = z_pixels(shot)
    check(Z_SMALL * UNIT * UNIT <= count <= (Z_SMALL + Z_BIG) * UNIT * UNIT and count % (UNIT * UNIT) == 0,
          f"{what}: {count} screen pixels in the z's colour, one or two whole z's ({shot.path})")
    # Above the head (the frame's 12th row) only the z's and their ink outline cover the desktop.
    x0, y0, w, h = shot.geom
    top = h - 44 * UNIT + 12 * UNIT
    stray = sum(1 for wx, wy, px in shot.window_pixels()
                if wy < top and px not in (SLEEP, INK, root_colour(x0 + wx, y0 + wy)))
    check_equal(stray, 0, f"{what}: pixels above the head that are neither desktop nor a z ({shot.path})")


def check_asleep(window, case, what, check_window):
    """Two steady screenshots of the sleeping pet: the window as `check_window` wants it, the
    whole sprite and whole z's."""
    out = artifacts_dir(case)
    for n in range(2):
        shot = steady_shot(window, os.path.join(out, f"asleep-{n}.png"), one_z_or_two)
        check_window(shot, what)
        check_sprite(shot, what)
        check_zs(shot, what)


def case_bare(pet):
    check_asleep(fall_asleep(pet), "pet_sleep_bare", "asleep, no compositor", check_shaped)


def case_openbox(pet):
    with Desktop(window_manager=True):
        check_asleep(fall_asleep(pet), "pet_sleep_openbox", "asleep, openbox", check_shaped)


def case_composited(pet):
    with Desktop(window_manager=True, compositor=True):
        check_asleep(fall_asleep(pet), "pet_sleep_composited", "asleep, xcompmgr", check_transparent)


CASES = {"bare": case_bare, "openbox": case_openbox, "composited": case_composited}

if __name__ == "__main__":
    run_case(CASES)
