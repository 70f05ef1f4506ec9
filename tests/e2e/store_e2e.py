#!/usr/bin/env python3
"""End-to-end: whatever state prefs.json is in, the real pet shows and stores from then on.

    store_e2e.py <tovri executable>

A damaged file is kept beside it with its bytes and the pet starts from the defaults; a file that
cannot be read is left alone and the pet runs on the defaults.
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


def case_unreadable(pet, shot):
    name = "a folder in place of prefs.json"
    folder = os.path.join(pet.app_data, "prefs.json")
    os.makedirs(os.path.join(folder, "inside"))
    start_and_check_shown(pet, name)
    change_color(pet)
    s = pet.wait_state(lambda s: s.get("prefs", {}).get("color") == "pink", f"{name}: the change in memory")
    check_equal(s.get("prefs", {}).get("size"), 3, f"{name}: the default size")
    check(os.path.isdir(os.path.join(folder, "inside")), f"{name}: the folder left alone")
    check_equal(kept_files(pet), [], f"{name}: nothing kept aside")
    if shot:
        settle()
        screenshot(os.path.join(artifacts_dir("store"), "unreadable.png"))
    check(pet.proc.poll() is None, f"{name}: the pet still runs")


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
        run_one(exe, lambda pet: case_unreadable(pet, True))
    cases = len(DAMAGED) + 1
    if failures:
        print(f"store: {len(failures)} failures in {cases} cases", flush=True)
        sys.exit(1)
    print(f"store: {cases} cases passed", flush=True)


if __name__ == "__main__":
    main()
