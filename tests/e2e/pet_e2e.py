#!/usr/bin/env python3
"""End-to-end tests of the pet window with the real executable, run under Xvfb.

    pet_e2e.py <case> <tovri executable>

Each case starts the pet with a private HOME, XDG folders, TOVRI_AGENT_HOME and TOVRI_DEBUG_DIR,
drives it with the relay (--tovri-hook) and hook messages on its loopback port, and reads what it
shows from the debug dump (pet.png and state.json). Every process a case starts runs in a session
of its own and is ended by its id (its whole group, which holds the web processes too).
"""
import json
import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from e2e_checks import check, check_equal, failures, wait_until

CASE, EXE = sys.argv[1], os.path.abspath(sys.argv[2])
SCREEN_W, SCREEN_H = 1280, 800
GROUND = (0x8C, 0x94, 0x99)


class Pet:
    """One pet process in a private home; `close` ends it and removes the home."""

    def __init__(self):
        self.dir = tempfile.TemporaryDirectory(prefix="tovri-pet-e2e-")
        root = self.dir.name
        self.debug = os.path.join(root, "debug")
        os.mkdir(self.debug)
        os.mkdir(os.path.join(root, "run"), 0o700)
        self.app_data = os.path.join(root, "data", "com.vandelcraftery.tovri")
        self.env = dict(os.environ)
        self.env.update({
            "HOME": root,
            "XDG_DATA_HOME": os.path.join(root, "data"),
            "XDG_CONFIG_HOME": os.path.join(root, "config"),
            "XDG_CACHE_HOME": os.path.join(root, "cache"),
            "XDG_RUNTIME_DIR": os.path.join(root, "run"),
            "TOVRI_AGENT_HOME": root,
            "TOVRI_DEBUG_DIR": self.debug,
            "LANG": "ko_KR.UTF-8",
            "LANGUAGE": "",
            "LC_ALL": "",
            "LC_MESSAGES": "",
            "ASAN_OPTIONS": "detect_leaks=0",
        })
        self.root = root
        self.proc = None
        self.dumps = 0

    def write_prefs(self, values):
        os.makedirs(self.app_data, mode=0o700, exist_ok=True)
        with open(os.path.join(self.app_data, "prefs.json"), "w") as f:
            json.dump(values, f)

    def prefs(self):
        try:
            with open(os.path.join(self.app_data, "prefs.json")) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def start(self):
        port_file = os.path.join(self.app_data, "hook-port")
        if os.path.exists(port_file):
            os.remove(port_file)
        self.proc = subprocess.Popen([EXE], env=self.env, cwd=self.root, start_new_session=True,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(port_file), "the hook-port file")
        with open(port_file) as f:
            port, self.token = f.read().split()
        self.port = int(port)
        # The page answers dumps while it starts; start-up has ended once the sprite is drawn.
        wait_until(lambda: self.try_dump() and self.sprite_pixels() > 0, "the end of start-up")

    def sprite_pixels(self):
        try:
            _, _, rows = png_pixels(os.path.join(self.debug, "pet.png"))
        except (OSError, AssertionError, zlib.error, struct.error):
            return 0
        return sum(1 for y in range(44, len(rows)) for px in rows[y] if px != GROUND)

    def stop(self):
        if self.proc is None:
            return
        try:
            os.killpg(self.proc.pid, signal.SIGTERM)
            self.proc.wait(timeout=10)
        except ProcessLookupError:
            pass
        except subprocess.TimeoutExpired:
            os.killpg(self.proc.pid, signal.SIGKILL)
            self.proc.wait(timeout=10)
        self.proc = None

    def close(self):
        self.stop()
        self.dir.cleanup()

    def send(self, message):
        line = json.dumps(dict(message, token=self.token)) + "\n"
        with socket.create_connection(("127.0.0.1", self.port), timeout=2) as s:
            s.sendall(line.encode())

    def relay(self, agent, event, payload):
        done = subprocess.run([EXE, "--tovri-hook", agent, event], input=json.dumps(payload).encode(),
                              env=self.env, cwd=self.root, timeout=10, capture_output=True)
        check_equal(done.returncode, 0, f"relay {agent} {event} exit code")

    def try_dump(self):
        state_file = os.path.join(self.debug, "state.json")
        if os.path.exists(state_file):
            os.remove(state_file)
        try:
            self.send({"debug": "dump", "value": None})
        except OSError:
            return None
        end = time.monotonic() + 2
        while time.monotonic() < end:
            try:
                with open(state_file) as f:
                    return json.load(f)
            except (OSError, ValueError):
                time.sleep(0.05)
        return None

    def state(self):
        return wait_until(self.try_dump, "a dump")

    def wait_state(self, predicate, what):
        last = {}

        def probe():
            nonlocal last
            last = self.try_dump() or {}
            return last if predicate(last) else None

        try:
            return wait_until(probe, what, timeout=10)
        except AssertionError:
            check(False, f"{what}; last state bubble={last.get('bubble')!r} win={last.get('win')!r}")
            return last


def png_pixels(path):
    """Width, height and RGBA rows of a non-interlaced 8-bit RGBA or RGB PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "unexpected PNG format"
            channels = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        ftype, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 255
            elif ftype == 2:
                line[i] = (line[i] + b) & 255
            elif ftype == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return width, height, rows


def case_startup(pet):
    pet.start()
    s = pet.state()
    win = s["win"]
    check_equal((win["winW"], win["winH"], win["unit"]), (280, 184, 3), "window size")
    # Home on the 1280 × 800 screen: centred 120 px left of the right edge, 5 rows below the line.
    check_equal(win["winPos"], {"x": SCREEN_W - 120 - 140, "y": SCREEN_H - 6 - 184 + 15}, "home position")
    check_equal(s["passThrough"], True, "clicks pass through at start")
    check_equal(s["peeking"], False, "not peeking")
    check_equal(pet.prefs().get("welcomed"), True, "welcomed stored at the first start")
    width, height, rows = png_pixels(os.path.join(pet.debug, "pet.png"))
    check_equal((width, height), (144, 176), "dump picture size")
    sprite = pet.sprite_pixels()
    check(sprite > 500, f"the sprite is drawn ({sprite} pixels)")
    check_equal(rows[0][143], GROUND, "dump ground colour")


def case_agents(pet):
    # A returning user: no greeting or hint bubbles come between the agents' ones.
    pet.write_prefs({"welcomed": True})
    pet.start()
    project = os.path.join(pet.root, "proj")
    os.mkdir(project)
    transcript = os.path.join(pet.root, "a.jsonl")
    with open(transcript, "w") as f:
        f.write(json.dumps({"type": "ai-title", "aiTitle": "Fix the build"}) + "\n")

    def bubble(s):
        return s.get("bubble") or {}

    pet.relay("claude", "start", {"session_id": "a", "cwd": project, "transcript_path": transcript})
    pet.relay("claude", "start", {"session_id": "b", "cwd": project})
    pet.wait_state(lambda s: set(bubble(s).get("text", "x")) == {"."}, "thinking dots")
    pet.relay("claude", "stop", {"session_id": "a", "cwd": project, "transcript_path": transcript,
                                 "last_assistant_message": "Done."})
    s = pet.wait_state(lambda s: bubble(s).get("text") == "다 됐어요", "the done bubble")
    check_equal(bubble(s).get("caption"), "Claude · Fix the build", "done caption")
    check_equal(s["stats"]["today"]["aiDone"], 1, "one aiDone counted")
    # After the 8 s celebration the other conversation's dots come back.
    pet.wait_state(lambda s: set(bubble(s).get("text", "x")) == {"."}, "dots for the other conversation")

    cases = [
        ("stop", {"last_assistant_message": "Which one?"}, "답을 기다려요"),
        ("notify", {"notification_type": "elicitation_dialog"}, "골라 주세요"),
        ("notify", {"notification_type": "permission_prompt"}, "허락이 필요해요"),
        ("error", {"error": "overloaded"}, "서버가 바빠요. 잠시 뒤에 다시 해요"),
    ]
    for event, extra, text in cases:
        pet.relay("claude", event, dict({"session_id": "b", "cwd": project}, **extra))
        s = pet.wait_state(lambda s, text=text: bubble(s).get("text") == text, f"{event} shows {text}")
        check_equal(bubble(s).get("caption"), "Claude · proj", f"{event} caption")

    pet.relay("codex", "start", {"session_id": "c", "cwd": project})
    pet.relay("codex", "interrupt", {"session_id": "c", "cwd": project})
    s = pet.state()
    check_equal(bubble(s).get("text"), "서버가 바빠요. 잠시 뒤에 다시 해요", "stopped shows no bubble of its own")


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
    second = subprocess.run([EXE], env=pet.env, cwd=pet.root, timeout=20, stdin=subprocess.DEVNULL,
                            capture_output=True, start_new_session=True)
    check_equal(second.returncode, 0, "second start exit code")
    s = pet.wait_state(lambda s: (s.get("bubble") or {}).get("text") == "여기 있어요", "here I am")
    check_equal(s["peeking"], False, "reopen brings the pet up")
    check_equal(s["win"]["winPos"]["y"], home_y, "back at home")
    wait_until(lambda: pet.prefs().get("hidden") is False, "hidden stored off")


def xdotool(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True, timeout=10)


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


CASES = {"startup": case_startup, "pointer": case_pointer, "agents": case_agents, "position": case_position, "reopen": case_reopen}


def main():
    pet = Pet()
    try:
        CASES[CASE](pet)
    except AssertionError as e:
        failures.append(str(e))
        print(f"FAILED: {e}", flush=True)
    finally:
        pet.close()
    if failures:
        print(f"{CASE}: 0 passed, 1 failed", flush=True)
        sys.exit(1)
    print(f"{CASE}: 1 passed, 0 failed", flush=True)


if __name__ == "__main__":
    main()
