#!/usr/bin/env python3
"""The play window through the real executable under openbox: a roll shows the same number in the
result line and in the pet's bubble, tabs switch in the open window, the hero follows the pet's
shape, and the three tabs fit the window in both languages at its usual and its smallest size.

The play page's state comes from its own debug dump (play.json, play-hero.png in the debug
folder), asked for through the pet window with the hook message {"debug": "play", "value": "dump"}.

    play_e2e.py <case> <tovri executable>
"""
import json
import os
import re
import subprocess
import time

from desktop_session import Desktop, artifacts_dir, geometry, settle, window_ids
from e2e_checks import check, check_equal, wait_until
from pet_harness import png_pixels, run_case, xdotool

TITLES = {"ko": "토브리 놀이", "en": "Tovri Play"}
SIZES = ((560, 800), (480, 520))
TABS = ("ladder", "draw", "dice")
RAIL = (126, 142, 154)
MINT = (32, 191, 169)


def title(window):
    out = subprocess.run(["xprop", "-id", str(window), "_NET_WM_NAME"], capture_output=True, text=True,
                         timeout=10).stdout
    match = re.search(r'= "(.*)"', out)
    return match.group(1) if match else None


def play_window(pet, name):
    def find():
        ids = [w for w in window_ids(pid=pet.proc.pid) if title(w) == name]
        return ids[0] if ids else None
    return wait_until(find, f"the window {name}")


def try_play_dump(pet):
    path = os.path.join(pet.debug, "play.json")
    if os.path.exists(path):
        os.remove(path)
    try:
        pet.send({"debug": "play", "value": "dump"})
    except OSError:
        return None
    end = time.monotonic() + 2
    while time.monotonic() < end:
        try:
            with open(path) as f:
                return json.load(f)
        except (OSError, ValueError):
            time.sleep(0.05)
    return None


def wait_play(pet, predicate, what, timeout=10):
    """The first play dump that satisfies the predicate; a failed check with the last one else."""
    last = {}

    def probe():
        nonlocal last
        last = try_play_dump(pet) or {}
        return last if last and predicate(last) else None

    try:
        return wait_until(probe, what, timeout=timeout)
    except AssertionError:
        shown = {k: last.get(k) for k in ("tab", "result", "language", "heroShape", "viewport", "rolling")}
        check(False, f"{what}; last play state {shown}")
        return last


def hero_png(pet):
    with open(os.path.join(pet.debug, "play-hero.png"), "rb") as f:
        return f.read()


def click(window, box):
    """A real click at the middle of a box the page reported (CSS px, scale 1)."""
    x, y, _, _ = geometry(window)
    xdotool("mousemove", round(x + (box["left"] + box["right"]) / 2), round(y + (box["top"] + box["bottom"]) / 2))
    xdotool("click", 1)


def open_play(pet, tab):
    pet.send({"debug": "open-play", "value": tab})


def case_dice(pet):
    """Opened on the dice, a roll ends with the same text in the result line and the bubble; the open
    window switches to the draw; a new shape shows in the hero at once."""
    with Desktop(window_manager=True):
        pet.write_prefs({"welcomed": True})
        pet.start()
        open_play(pet, "dice")
        window = play_window(pet, TITLES["ko"])
        state = wait_play(pet, lambda s: s["tab"] == "dice", "the play page on the dice")
        click(window, state["boxes"]["dice-go"])
        rolling = wait_play(pet, lambda s: s["rolling"], "the roll running", timeout=5)
        check_equal(rolling.get("result"), "", "the result line while rolling")
        done = wait_play(pet, lambda s: not s["rolling"] and s["result"] != "", "the roll's result")
        faces = done.get("faces", [])
        check_equal(len(faces), 2, "dice shown")
        check_equal(done.get("result"), f"합 {sum(faces)}", "the result line")
        said = pet.wait_state(lambda s: (s.get("bubble") or {}).get("text") == done.get("result"),
                              "the pet says the result")
        check_equal((said.get("bubble") or {}).get("text"), done.get("result"), "the pet's bubble")

        open_play(pet, "draw")
        switched = wait_play(pet, lambda s: s["tab"] == "draw", "the open window on the draw")
        check_equal(switched.get("result"), "", "the result line after switching tabs")
        check_equal(len(window_ids(pid=pet.proc.pid)), 2, "windows: the pet and one play window")
        open_play(pet, "chess")
        settle(0.5)
        check_equal(wait_play(pet, lambda s: True, "a play dump").get("tab"), "draw", "an unknown tab id")

        before = hero_png(pet)
        pet.send({"debug": "shape", "value": "cat"})
        changed = wait_play(pet, lambda s: s["heroShape"] == "cat", "the hero as a cat", timeout=3)
        check_equal(changed.get("shape"), "cat", "the page's copy of the shape")
        check(hero_png(pet) != before, "the hero's picture did not change")


def rail_runs(rows, box):
    """Widths of the coloured runs across the ladder board halfway between the top of the rails
    and the first rung row; None when that row lies below the window."""
    left, top, right = (round(box[k]) for k in ("left", "top", "right"))
    y = top + 26 * 2
    if y >= len(rows):
        return None
    card = rows[y][left]
    runs, run = [], 0
    for px in rows[y][left:right] + [card]:
        if px == card:
            if run:
                runs.append(run)
            run = 0
        else:
            run += 1
    return runs


def shoot_window(window, path, state):
    """The window's picture once it shows what the dump describes: the hero drawn, the dump's tab
    marked and, on the ladder, its rails (a window just mapped, resized or switched can show an
    older frame for a while)."""
    tabs, hero, board = state["boxes"]["tabs"], state["boxes"]["hero"], state["boxes"]["ladder-canvas"]
    index = TABS.index(state["tab"])
    mark = (round(tabs["left"] + (index + 0.5) * (tabs["right"] - tabs["left"]) / 3), round(tabs["top"] + 6))

    def shown():
        subprocess.run(["import", "-window", str(window), f"PNG24:{path}"], check=True, timeout=20)
        _, _, rows = png_pixels(path)
        drawn = any(px == MINT for y in range(round(hero["top"]), round(hero["bottom"]))
                    for px in rows[y][round(hero["left"]):round(hero["right"])])
        rails = state["tab"] != "ladder" or rail_runs(rows, board) != []
        return rows if drawn and rails and rows[mark[1]][mark[0]] == (255, 255, 255) else None
    return wait_until(shown, f"{os.path.basename(path)} showing the page")


def check_crisp(rows, box, where):
    """Inside the ladder board only its own colours: the card, the rails and the path (scaling
    that blurs would mix them), and every rail exactly two pixels wide."""
    left, top, right, bottom = (round(box[k]) for k in ("left", "top", "right", "bottom"))
    card = rows[top][left]
    colours = {px for y in range(top, min(bottom, len(rows))) for px in rows[y][left:right]}
    check(colours <= {card, RAIL, MINT}, f"{where}: mixed colours in the ladder board: {sorted(colours - {card, RAIL, MINT})[:6]}")
    runs = rail_runs(rows, box)
    check(runs and all(r == 2 for r in runs), f"{where}: rails {runs} pixels wide, not 2")


def case_screens(pet):
    """The three tabs in both languages at 560 x 800 and 480 x 520: screenshots, and no element
    outside its parent or the window."""
    out = artifacts_dir("play_screens")
    with Desktop(window_manager=True):
        pet.write_prefs({"welcomed": True})
        pet.start()
        open_play(pet, "ladder")
        window = play_window(pet, TITLES["ko"])
        for language in ("ko", "en"):
            if language == "en":
                pet.send({"debug": "pref", "value": "language=en"})
                window = play_window(pet, TITLES["en"])
                state = wait_play(pet, lambda s: s["language"] == "en", "the page in English")
                check_equal(state.get("title"), TITLES["en"], "the page title")
                check_equal(state.get("placeholders", [None])[0], "Ann\nBen\nCal\nDee", "the names placeholder")
            for w, h in SIZES:
                xdotool("windowsize", window, w, h)
                wait_play(pet, lambda s: s["viewport"] == {"w": w, "h": h}, f"the page at {w} x {h}")
                for tab in TABS:
                    open_play(pet, tab)
                    state = wait_play(pet, lambda s: s["tab"] == tab, f"the {tab} tab")
                    where = f"{tab} {language} {w}x{h}"
                    check_equal(state.get("overflows"), [], f"{where}: elements outside their parents")
                    check(state["document"]["w"] <= w, f"{where}: the page is wider than the window")
                    check(state["column"]["scrollW"] <= state["column"]["clientW"],
                          f"{where}: the page column scrolls sideways")
                    rows = shoot_window(window, os.path.join(out, f"{tab}-{language}-{w}x{h}.png"), state)
                    if tab == "ladder":
                        check_crisp(rows, state["boxes"]["ladder-canvas"], where)


CASES = {
    "dice": case_dice,
    "screens": case_screens,
}

if __name__ == "__main__":
    run_case(CASES)
