#!/usr/bin/env python3
"""End-to-end tests of the pet window with the real executable, run under Xvfb.

    pet_e2e.py <case> <tovri executable>
"""
import json
import os
import subprocess
import time

from desktop_session import artifacts_dir, screenshot
from e2e_checks import check, check_equal, wait_until
from pet_harness import GROUND, SCREEN_H, SCREEN_W, png_pixels, run_case, xdotool


def case_startup(pet):
    pet.start()
    s = pet.state()
    win = s["win"]
    check_equal((win["winW"], win["winH"], win["unit"]), (280, 184, 3), "window size")
    # Home on the 1280 × 800 screen: centred 120 px left of the right edge, 5 rows below the line.
    check_equal(win["winPos"], {"x": SCREEN_W - 120 - 140, "y": SCREEN_H - 6 - 184 + 15}, "home position")
    check_equal(s["passThrough"], True, "clicks pass through at start")
    check_equal(s["peeking"], False, "not peeking")
    # The store saves shortly after a change, not at once.
    wait_until(lambda: pet.prefs().get("welcomed") is True, "welcomed stored at the first start")
    width, height, rows = png_pixels(os.path.join(pet.debug, "pet.png"))
    check_equal((width, height), (144, 176), "dump picture size")
    sprite = pet.sprite_pixels(rows)
    check(sprite > 500, f"the sprite is drawn ({sprite} pixels)")
    check_equal(rows[0][143], GROUND, "dump ground colour")


def returning_pet_with_conversation(pet, title):
    """A returning user's pet (no greeting or hint bubbles), a project folder and a Claude Code
    transcript that names the conversation `title`."""
    pet.write_prefs({"welcomed": True})
    pet.start()
    project = os.path.join(pet.root, "proj")
    os.mkdir(project)
    transcript = os.path.join(pet.root, "a.jsonl")
    with open(transcript, "w") as f:
        f.write(json.dumps({"type": "ai-title", "aiTitle": title}) + "\n")
    return project, transcript


def case_agents(pet):
    # No greeting or hint bubbles come between the agents' ones.
    project, transcript = returning_pet_with_conversation(pet, "Fix the build")

    def bubble(s):
        return s.get("bubble") or {}

    pet.relay("claude", "start", {"session_id": "a", "cwd": project, "transcript_path": transcript})
    pet.relay("claude", "start", {"session_id": "b", "cwd": project})
    pet.wait_state(lambda s: set(bubble(s).get("text", "x")) == {"."}, "thinking dots")
    mark = pet.said_count()
    pet.relay("claude", "stop", {"session_id": "a", "cwd": project, "transcript_path": transcript,
                                 "last_assistant_message": "Done."})
    said = pet.wait_said(lambda b: b["text"] == "다 됐어요", "the done bubble", after=mark)
    check_equal(said.get("caption"), "Claude · Fix the build", "done caption")
    pet.wait_state(lambda s: s["stats"]["today"]["aiDone"] == 1, "one aiDone counted")
    # After the 8 s celebration the other conversation's dots come back.
    pet.wait_state(lambda s: set(bubble(s).get("text", "x")) == {"."}, "dots for the other conversation")

    cases = [
        ("stop", {"last_assistant_message": "Which one?"}, "답을 기다려요"),
        ("notify", {"notification_type": "elicitation_dialog"}, "골라 주세요"),
        ("permission", {"tool_name": "Bash"}, "허락이 필요해요"),
        ("permission", {"tool_name": "AskUserQuestion"}, "골라 주세요"),
        ("error", {"error": "overloaded"}, "서버가 바빠요. 잠시 뒤에 다시 해요"),
    ]
    for event, extra, text in cases:
        mark = pet.said_count()
        pet.relay("claude", event, dict({"session_id": "b", "cwd": project}, **extra))
        said = pet.wait_said(lambda b, text=text: b["text"] == text, f"{event} shows {text}", after=mark)
        check_equal(said.get("caption"), "Claude · proj", f"{event} caption")

    mark = pet.said_count()
    pet.relay("codex", "start", {"session_id": "c", "cwd": project})
    pet.relay("codex", "interrupt", {"session_id": "c", "cwd": project})
    # A marker said after both has every earlier bubble before it in the record.
    pet.send({"debug": "say", "value": "aiError.tooLong"})
    said = pet.wait_said(lambda b: True, "a bubble after the interrupt", after=mark)
    check_equal(said.get("text"), "답이 길어서 중간에 멈췄어요", "stopped shows no bubble of its own")


def case_agent_texts(pet):
    """Huge fields still reach the pet, and what could disguise a title is not shown."""
    pet.write_prefs({"welcomed": True})
    pet.start()
    transcript = os.path.join(pet.root, "huge.jsonl")
    with open(transcript, "w") as f:
        # Well over what one hook message may hold (64 KiB), and read in time by a sanitized relay
        # on a loaded machine (the pet gives a connection a second).
        f.write(json.dumps({"type": "ai-title", "aiTitle": "report\u202egnp.exe\u200b" + "x" * (200 * 1024)}) + "\n")

    huge_session = "s" * 70000
    mark = pet.said_count()
    pet.relay("claude", "stop", {"session_id": huge_session, "cwd": pet.root, "transcript_path": transcript,
                                 "last_assistant_message": "Done."})
    said = pet.wait_said(lambda b: b["text"] == "다 됐어요", "the done bubble of a 200 KB title", after=mark)
    check_equal(said.get("caption"), "Claude · reportgnp.exexxxx…", "caption without the override")
    mark = pet.said_count()
    pet.relay("claude", "error", {"session_id": huge_session, "cwd": "/work/" + "p" * 70000,
                                  "error_type": "e" * 70000})
    said = pet.wait_said(lambda b: b["text"] == "문제가 생겨서 멈췄어요", "the error of a 70 KB detail", after=mark)
    check_equal(said.get("caption"), "Claude · " + "p" * 17 + "…", "caption of a 70 KB folder name")
    screenshot(os.path.join(artifacts_dir("pet_agent_texts"), "huge-error.png"))


def case_emoji_title(pet):
    """A conversation's title with an emoji: the caption draws it in colour, not as a box."""
    project, transcript = returning_pet_with_conversation(pet, "🚀 로켓 고치기")
    path = os.path.join(artifacts_dir("pet_emoji_title"), "caption.png")

    def coloured(box):
        # The bubble is white with dark grey text: only the emoji brings strong colours into it.
        subprocess.run(["import", "-window", "root", "-crop", f"{box['w']}x{box['h']}+{box['x']}+{box['y']}",
                        "+repage", "-depth", "8", "-define", "png:color-type=2", path], check=True, timeout=20)
        _, _, rows = png_pixels(path)
        return sum(1 for row in rows for px in row if max(px) - min(px) > 90) or None

    def shown_in_colour():
        """The bubble is on the screen for 8 s: a machine too busy to grab it in time is given
        another done bubble, up to three."""
        pet.relay("claude", "stop", {"session_id": "a", "cwd": project, "transcript_path": transcript,
                                     "last_assistant_message": "Done."})
        try:
            s = wait_until(lambda: (lambda s: (s.get("bubble") or {}).get("caption") == "Claude · 🚀 로켓 고치기"
                                    and s.get("bubbleBox") and s)(pet.try_dump() or {}), "the caption with the emoji")
            return wait_until(lambda: coloured(s["bubbleBox"]), "colour pixels of the emoji in the bubble", timeout=8)
        except AssertionError:
            return None

    count = next((n for n in (shown_in_colour() for _ in range(3)) if n), 0)
    screenshot(os.path.join(os.path.dirname(path), "screen.png"))
    check(count > 20, f"the emoji is drawn in colour ({count} pixels, {path})")


def case_position(pet):
    pet.write_prefs({"welcomed": True, "position": {"x": 100, "y": 200}})
    pet.start()
    check_equal(pet.state()["win"]["winPos"], {"x": 100, "y": 200}, "stored position restored")
    pet.send({"debug": "size", "value": "4"})
    s = pet.wait_state(lambda s: s["win"]["unit"] == 4, "size 4")
    # The bottom centre stays: (240, 384) with the 280 × 184 window.
    check_equal(s["win"]["winPos"], {"x": 100, "y": 200 - 44}, "resize keeps the bottom centre")
    wait_until(lambda: pet.prefs().get("position") == {"x": 100, "y": 156}, "the new position stored")
    pet.stop()
    pet.start()
    check_equal(pet.state()["win"]["winPos"], {"x": 100, "y": 156}, "position after a restart")


def case_reopen(pet):
    pet.write_prefs({"welcomed": True})
    pet.start()
    pet.send({"debug": "pref", "value": "hidden=true"})
    s = pet.wait_state(lambda s: s["peeking"], "hidden peeks")
    home_y = SCREEN_H - 6 - 184 + 15
    check_equal(s["win"]["winPos"]["y"], SCREEN_H - (52 + 31 * 3), "peek height")
    second = subprocess.run([pet.exe], env=pet.env, cwd=pet.root, timeout=20, stdin=subprocess.DEVNULL,
                            capture_output=True, start_new_session=True)
    check_equal(second.returncode, 0, "second start exit code")
    s = pet.wait_state(lambda s: (s.get("bubble") or {}).get("text") == "여기 있어요", "here I am")
    check_equal(s["peeking"], False, "reopen brings the pet up")
    check_equal(s["win"]["winPos"]["y"], home_y, "back at home")
    wait_until(lambda: pet.prefs().get("hidden") is False, "hidden stored off")


def case_pointer(pet):
    pet.write_prefs({"welcomed": True})
    pet.start()
    home = pet.state()["win"]["winPos"]
    # Sprite pixel (24, 30), the middle of the body, at unit 3 in the 280 × 184 window.
    body = (home["x"] + 68 + 24 * 3 + 1, home["y"] + 52 + 30 * 3 + 1)
    xdotool("mousemove", *body)
    xdotool("mousemove", body[0] + 1, body[1])
    pet.wait_state(lambda s: s["passThrough"] is False, "click-through off over the pet")
    xdotool("mousemove", 50, 50)
    pet.wait_state(lambda s: s["passThrough"] is True, "click-through on away from the pet")

    xdotool("mousemove", *body)
    xdotool("mousemove", body[0] + 1, body[1])
    pet.wait_state(lambda s: s["passThrough"] is False, "click-through off before the press")
    xdotool("mousedown", 1)
    for step in range(1, 11):
        xdotool("mousemove", body[0] + 1 - 10 * step, body[1] - 10 * step)
        time.sleep(0.03)
    xdotool("mouseup", 1)
    dropped = {"x": home["x"] - 100, "y": home["y"] - 100}
    pet.wait_state(lambda s: s["win"]["winPos"] == dropped, "the drag moved the window")
    wait_until(lambda: pet.prefs().get("position") == dropped, "the dropped position stored")
    pet.stop()
    pet.start()
    check_equal(pet.state()["win"]["winPos"], dropped, "the dropped position after a restart")


CASES = {"startup": case_startup, "pointer": case_pointer, "agents": case_agents, "agent_texts": case_agent_texts,
         "emoji_title": case_emoji_title, "position": case_position, "reopen": case_reopen}



if __name__ == "__main__":
    run_case(CASES)
