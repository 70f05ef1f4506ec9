#!/usr/bin/env python3
"""End-to-end: whatever state prefs.json is in, the real pet shows and stores from then on.

    store_e2e.py <tovri executable>

A damaged file, and a folder or a pipe in its place, is kept beside it and the pet starts from
the defaults, storing from then on in a new regular file.
"""
import os
import sys

from desktop_session import Desktop, artifacts_dir, screenshot, settle, window_ids
from e2e_checks import check, check_equal, failures, wait_until
from pet_harness import Pet

DAMAGED = [
    ("not JSON", b"{size: 4, color: mint}"),
    ("half a file", b'{"welcomed": true, "color": "pea'),
    ("an array", b"[1,2,3]"),
    ("empty", b""),
    ("null", b"null"),
    ("not UTF-8", b'{"welcomed": true, "shape": "\xff\xfe"}'),
    ("nested 100,000 deep under an unknown key",
     b'{"welcomed": true, "unknown": ' + b"[" * 100000 + b"]" * 100000 + b"}"),
]


def kept_files(pet):
    return sorted(n for n in os.listdir(pet.app_data) if n.startswith("prefs.json.damaged-"))


def start_and_check_shown(pet, name):
    pet.start()
    windows = wait_until(lambda: window_ids(pid=pet.proc.pid), f"{name}: the pet window mapped", timeout=10)
    check(len(windows) >= 1, f"{name}: a mapped window")
    check(pet.sprite_pixels() > 500, f"{name}: the sprite is drawn")


def change_color(pet):
    pet.send({"debug": "pref", "value": "color=pink"})


def case_damaged(pet, name, data, shot):
    prefs = os.path.join(pet.app_data, "prefs.json")
    with open(prefs, "wb") as f:
        f.write(data)
    start_and_check_shown(pet, name)
    kept = kept_files(pet)
    check_equal(len(kept), 1, f"{name}: one kept file")
    if kept:
        with open(os.path.join(pet.app_data, kept[0]), "rb") as f:
            check(f.read() == data, f"{name}: the kept file holds the damaged bytes")
    # From the defaults: the first start's welcome is stored, and so is a later change.
    wait_until(lambda: pet.prefs().get("welcomed") is True, f"{name}: welcomed stored in prefs.json")
    change_color(pet)
    wait_until(lambda: pet.prefs().get("color") == "pink", f"{name}: a change stored in prefs.json")
    check_equal(pet.prefs().get("shape"), None, f"{name}: nothing of the damaged file read")
    check_equal(kept_files(pet), kept, f"{name}: the kept file stays")
    if shot:
        settle()
        screenshot(os.path.join(artifacts_dir("store"), "damaged.png"))
    check(pet.proc.poll() is None, f"{name}: the pet still runs")


def case_not_a_file(pet, name, make, shot):
    """A folder or a pipe in place of prefs.json is set aside as a damaged file is, and what the
    pet stores from then on goes to a new regular file."""
    prefs = os.path.join(pet.app_data, "prefs.json")
    make(prefs)
    start_and_check_shown(pet, name)
    kept = wait_until(lambda: kept_files(pet), f"{name}: set aside")
    check_equal(len(kept), 1, f"{name}: one kept")
    change_color(pet)
    wait_until(lambda: os.path.isfile(prefs) and pet.prefs().get("color") == "pink",
               f"{name}: a change stored in a new regular prefs.json")
    check_equal(pet.prefs().get("size"), None, f"{name}: nothing but what changed since stored")
    check_equal(kept_files(pet), kept, f"{name}: the kept one stays")
    if shot:
        settle()
        screenshot(os.path.join(artifacts_dir("store"), "not-a-file.png"))
    check(pet.proc.poll() is None, f"{name}: the pet still runs")


NOT_A_FILE = [
    ("a folder in place of prefs.json", lambda path: os.makedirs(os.path.join(path, "inside"))),
    ("a pipe in place of prefs.json", os.mkfifo),
]


def run_one(exe, case):
    pet = Pet(exe)
    os.makedirs(pet.app_data, mode=0o700)
    try:
        case(pet)
    except AssertionError as e:
        failures.append(str(e))
        print(f"FAILED: {e}", flush=True)
    finally:
        pet.close()


def main():
    exe = sys.argv[1]
    with Desktop(window_manager=True):
        for i, (name, data) in enumerate(DAMAGED):
            run_one(exe, lambda pet, name=name, data=data, i=i: case_damaged(pet, name, data, i == 0))
        for i, (name, make) in enumerate(NOT_A_FILE):
            run_one(exe, lambda pet, name=name, make=make, i=i: case_not_a_file(pet, name, make, i == 0))
    cases = len(DAMAGED) + len(NOT_A_FILE)
    if failures:
        print(f"store: {len(failures)} failures in {cases} cases", flush=True)
        sys.exit(1)
    print(f"store: {cases} cases passed", flush=True)


if __name__ == "__main__":
    main()
