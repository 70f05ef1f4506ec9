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

from desktop_session import Desktop, artifacts_dir, geometry, settle, window_ids
from e2e_checks import check, check_equal, wait_until
from pet_harness import STATE_DEADLINE, png_pixels, run_case, xdotool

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
    return pet.ask({"debug": "play", "value": "dump"}, "play.json")


def wait_play(pet, predicate, what, timeout=STATE_DEADLINE):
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
        mark = pet.said_count()
        click(window, state["boxes"]["dice-go"])
        # The roll lasts under 1.5 s: read from the count of rolls, not caught while it runs (the
        # empty result line during a roll is the dice game's own test).
        done = wait_play(pet, lambda s: s.get("rolls") == 1 and not s["rolling"] and s["result"] != "",
                         "the roll's result")
        faces = done.get("faces", [])
        check_equal(len(faces), 2, "dice shown")
        check_equal(done.get("result"), f"합 {sum(faces)}", "the result line")
        pet.wait_said(lambda b: b["text"] == done.get("result"), "the pet says the result", after=mark)

        open_play(pet, "draw")
        switched = wait_play(pet, lambda s: s["tab"] == "draw", "the open window on the draw")
        check_equal(switched.get("result"), "", "the result line after switching tabs")
        check_equal(len(window_ids(pid=pet.proc.pid)), 2, "windows: the pet and one play window")
        open_play(pet, "chess")
        settle(0.5)
        check_equal(wait_play(pet, lambda s: True, "a play dump").get("tab"), "draw", "an unknown tab id")

        before = hero_png(pet)
        pet.send({"debug": "shape", "value": "cat"})
        changed = wait_play(pet, lambda s: s["heroShape"] == "cat", "the hero as a cat")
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


def shoot_window(window, path, state, rails=None):
    """The window's picture once it shows what the dump describes: the hero drawn, the dump's tab
    marked and, on the ladder, its rails, as many as given (a window just mapped, resized or
    switched can show an older frame for a while)."""
    tabs, hero, board = state["boxes"]["tabs"], state["boxes"]["hero"], state["boxes"]["ladder-canvas"]
    index = TABS.index(state["tab"])
    mark = (round(tabs["left"] + (index + 0.5) * (tabs["right"] - tabs["left"]) / 3), round(tabs["top"] + 6))

    def shown():
        subprocess.run(["import", "-window", str(window), f"PNG24:{path}"], check=True, timeout=20)
        _, _, rows = png_pixels(path)
        drawn = any(px == MINT for y in range(round(hero["top"]), round(hero["bottom"]))
                    for px in rows[y][round(hero["left"]):round(hero["right"])])
        runs = rail_runs(rows, board)
        shown_rails = state["tab"] != "ladder" or (runs != [] and (rails is None or len(runs or []) == rails))
        return rows if drawn and shown_rails and rows[mark[1]][mark[0]] == (255, 255, 255) else None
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


FULL = {
    "names": "김철수 선배님\n이영희 팀장님\n박민준\n최서연\n정예준\n강하은",
    "prizes": "아메리카노 두 잔\n오늘 점심 당번\n청소 당번\n간식 사 오기\n커피 한 잔\n꽝",
    "items": "\n".join(f"메뉴 {i} 김밥천국 떡볶이" for i in range(1, 13)),
}


def overlap(a, b):
    return a["left"] < b["right"] and b["left"] < a["right"] and a["top"] < b["bottom"] and b["top"] < a["bottom"]


def case_full(pet):
    """Six long names and results, twelve items: at 560 x 800 and 480 x 520 the document itself does
    not scroll and the column reaches every result cell; the ladder's sideways scroll bar keeps off
    the hint; the draw's token stays off the text of the cell above; a result keeps the page still."""
    out = artifacts_dir("play_full")
    with Desktop(window_manager=True):
        pet.write_prefs({"welcomed": True})
        pet.start()
        open_play(pet, "ladder")
        window = play_window(pet, TITLES["ko"])
        wait_play(pet, lambda s: s["tab"] == "ladder", "the play page")
        pet.send({"debug": "play", "value": "fill " + json.dumps(FULL)})
        for w, h in SIZES:
            xdotool("windowsize", window, w, h)
            state = wait_play(pet, lambda s: s["viewport"] == {"w": w, "h": h} and len(s["ladderBottom"]) == 6,
                              f"six results at {w} x {h}")
            where = f"{w}x{h}"
            shoot_window(window, os.path.join(out, f"ladder-{where}.png"), state, rails=6)
            # Scrolled down with the wheel, as a person would to see the results.
            x, y, _, _ = geometry(window)
            xdotool("mousemove", x + w // 2, y + h // 2)
            for _ in range(15):
                xdotool("click", 5)
            state = wait_play(pet, lambda s: s["scroll"]["column"]["top"] > 0 or s["scroll"]["document"] > 0,
                              f"the page scrolled at {where}")
            # Only for looking at: what shows once scrolled.
            settle(0.5)
            subprocess.run(["import", "-window", str(window), f"PNG24:{os.path.join(out, f'ladder-{where}-end.png')}"],
                           check=True, timeout=20)
            check_equal(state["scroll"]["document"], 0, f"{where}: the document scrolled")
            check(state["document"]["h"] <= h, f"{where}: the document is {state['document']['h']} px high")
            for cell in state["ladderBottom"]:
                check(cell["bottom"] <= h, f"{where}: a result cell ends at {cell['bottom']}, below the window")
            scroller, hint = state["ladderScroller"], state["ladderHint"]
            if scroller and scroller["right"] - scroller["left"] < state["boxes"]["ladder-canvas"]["right"] - state["boxes"]["ladder-canvas"]["left"] + 24:
                # A sideways scroll bar runs along the bottom 12 px of the box that scrolls.
                bar = dict(scroller, top=scroller["bottom"] - 12)
                check(not overlap(bar, hint), f"{where}: the scroll bar {bar} over the hint {hint}")
                for cell in state["ladderBottom"]:
                    check(not overlap(bar, cell), f"{where}: the scroll bar {bar} over a result cell {cell}")

            for _ in range(15):
                xdotool("click", 4)
            open_play(pet, "draw")
            wait_play(pet, lambda s: s["tab"] == "draw" and s["scroll"]["column"]["top"] == 0, f"the draw at {where}")
            before = try_play_dump(pet)
            pet.send({"debug": "play", "value": "pick"})
            seen = {}

            def rested(s):
                # The token glides to its last cell: the same place in two dumps in a row.
                still, seen["token"] = s["token"] is not None and s["token"] == seen.get("token"), s["token"]
                return not s["picking"] and s["result"] != "" and still
            done = wait_play(pet, rested, "the pick's end", timeout=20)
            check_equal(done["boxes"]["tabs"], before["boxes"]["tabs"], f"{where}: the tabs moved with the result")
            token = done["token"]
            # The feet stand 4 px inside the cell picked, whose text may start just below its top:
            # only the rows above are checked.
            for text in (t for t in done["drawTexts"] if t["top"] < token["bottom"] - 8):
                check(not overlap(token, text), f"{where}: the token {token} over the text {text}")
            shoot_window(window, os.path.join(out, f"draw-{where}.png"), done)
            open_play(pet, "ladder")
            wait_play(pet, lambda s: s["tab"] == "ladder", "back on the ladder")


CASES = {
    "dice": case_dice,
    "screens": case_screens,
    "full": case_full,
}

if __name__ == "__main__":
    run_case(CASES)
