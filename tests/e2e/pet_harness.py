"""The pet under test: one real executable in a private home, driven by the relay and hook
messages, read back through the debug dump (pet.png and state.json).

Every process a case starts runs in a session of its own and is ended by its id (its whole group,
which holds the web processes too).
"""
import datetime
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

from e2e_checks import check, check_equal, failures, wait_until

SCREEN_W, SCREEN_H = 1280, 800
GROUND = (0x8C, 0x94, 0x99)
# How long a state is waited for: long enough for a machine at twice its cores' load.
STATE_DEADLINE = 30
# How long one request to a page waits for its answer: a loaded machine has taken more than 2 s,
# and a try that gave up then removed the late answer with its next request, again and again.
ANSWER_WAIT = 10
# The pet lives in a zone where it is about noon as the case starts, so that no case meets a
# midnight: a new day resets the day's counts and notices, and a case may move the page's clock
# by a day's fraction (half an hour of weather, say).
ZONE_HOURS = 12 - datetime.datetime.now(datetime.timezone.utc).hour
ZONE = datetime.timezone(datetime.timedelta(hours=ZONE_HOURS))


def pet_today(days=0):
    """The pet's date, `days` later, as the page writes it."""
    return (datetime.datetime.now(ZONE).date() + datetime.timedelta(days=days)).isoformat()


class Pet:
    """One pet process in a private home; `close` ends it and removes the home."""

    def __init__(self, exe):
        self.exe = os.path.abspath(exe)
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
            # Etc/GMT's sign is POSIX's: Etc/GMT-5 is five hours ahead of UTC.
            "TZ": f"Etc/GMT{-ZONE_HOURS:+d}",
        })
        self.root = root
        self.proc = None
        # Where the pet's standard output and error go; a case may point them at its own reader.
        self.output = subprocess.DEVNULL

    def write_prefs(self, values):
        """Stores `values` as the pet's preferences, with the time of day's greeting off unless they
        say otherwise: in some hours it comes at a pet's 30th second, and a click then only
        dismisses it, so a case's click on the body met a greeting on a slow run."""
        os.makedirs(self.app_data, mode=0o700, exist_ok=True)
        with open(os.path.join(self.app_data, "prefs.json"), "w") as f:
            json.dump({"greetings": False, **values}, f)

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
        self.proc = subprocess.Popen([self.exe], env=self.env, cwd=self.root, start_new_session=True,
                                     stdin=subprocess.DEVNULL, stdout=self.output,
                                     stderr=self.output)
        wait_until(lambda: os.path.exists(port_file), "the hook-port file")
        with open(port_file) as f:
            port, self.token = f.read().split()
        self.port = int(port)
        # The page answers dumps while it starts; start-up has ended once the sprite is drawn.
        wait_until(lambda: self.try_dump() and self.sprite_pixels() > 0, "the end of start-up")

    def sprite_pixels(self, rows=None):
        """The pixels of the sprite in the last dump's picture (or in `rows` read from it)."""
        if rows is None:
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
        # A web view's process can outlive the host for a moment and still write its shader
        # cache into the temporary home: retry the removal until it holds still.
        deadline = time.monotonic() + 5
        while True:
            try:
                shutil.rmtree(self.dir.name)
                break
            except FileNotFoundError:
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
        self.dir.cleanup()

    def send(self, message):
        line = json.dumps(dict(message, token=self.token)) + "\n"
        with socket.create_connection(("127.0.0.1", self.port), timeout=2) as s:
            s.sendall(line.encode())

    def relay(self, agent, event, payload):
        done = subprocess.run([self.exe, "--tovri-hook", agent, event], input=json.dumps(payload).encode(),
                              env=self.env, cwd=self.root, timeout=60, capture_output=True)
        check_equal(done.returncode, 0, f"relay {agent} {event} exit code")

    def ask(self, message, name):
        """Sends a debug `message` and returns the JSON the page writes to `name` in the debug folder
        in answer, or None after ANSWER_WAIT seconds. The old file goes first, so what is read
        answers this request. Sent again every 2 s (a page still loading drops it) without removing
        what came meanwhile: a loaded page answers late, and the answer still counts."""
        path = os.path.join(self.debug, name)
        if os.path.exists(path):
            os.remove(path)
        end = time.monotonic() + ANSWER_WAIT
        while time.monotonic() < end:
            try:
                self.send(message)
            except OSError:
                return None
            again = min(end, time.monotonic() + 2)
            while time.monotonic() < again:
                try:
                    with open(path) as f:
                        return json.load(f)
                except (OSError, ValueError):
                    time.sleep(0.05)
        return None

    def try_dump(self):
        return self.ask({"debug": "dump", "value": None}, "state.json")

    def state(self):
        return wait_until(self.try_dump, "a dump")

    def wait_state(self, predicate, what):
        last = {}

        def probe():
            nonlocal last
            last = self.try_dump() or {}
            return last if predicate(last) else None

        try:
            return wait_until(probe, what, timeout=STATE_DEADLINE)
        except AssertionError:
            check(False, f"{what}; last state bubble={last.get('bubble')!r} win={last.get('win')!r}")
            return last

    def said_count(self):
        """The number of the newest bubble the pet has said, 0 before the first."""
        said = self.state().get("said") or []
        return said[-1]["n"] if said else 0

    def acted_count(self):
        """The number of the last action the pet started, from the dump's record (0: none yet)."""
        acted = (self.try_dump() or {}).get("acted") or []
        return acted[-1]["n"] if acted else 0

    @staticmethod
    def acted_since(state, after):
        """The kinds of the actions a dump's record holds after number `after`, oldest first."""
        return [a["kind"] for a in (state or {}).get("acted") or [] if a["n"] > after]

    def wait_acted(self, kind, what, after=0):
        """True once the pet started an action of `kind` after number `after`, read from the dump's
        record: a jump lasts well under a second, and a loaded machine may dump less often."""
        seen = {}

        def probe():
            nonlocal seen
            seen = self.try_dump() or seen
            return kind in self.acted_since(seen, after) or None

        try:
            return wait_until(probe, what, timeout=STATE_DEADLINE)
        except AssertionError:
            check(False, f"{what}; started since: {self.acted_since(seen, after)!r}; "
                         f"passThrough {seen.get('passThrough')}, petting {seen.get('petting')}, "
                         f"cursor {seen.get('cursor')}, bubble {seen.get('bubble')}")
            return False

    def wait_said(self, predicate, what, after=0):
        """The first bubble said after number `after` that `predicate` takes, read from the dump's
        record of what was said: a bubble shown for a moment is not missed between two dumps."""
        seen = []

        def probe():
            nonlocal seen
            seen = [b for b in (self.try_dump() or {}).get("said") or [] if b["n"] > after]
            return next((b for b in seen if predicate(b)), None)

        try:
            return wait_until(probe, what, timeout=STATE_DEADLINE)
        except AssertionError:
            check(False, f"{what}; said {[(b.get('caption'), b['text']) for b in seen]!r}")
            return {}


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


def xdotool(*args):
    subprocess.run(["xdotool", *[str(a) for a in args]], check=True, timeout=10)


def run_case(cases):
    """`<script> <case> <tovri executable>`: runs one case on a fresh pet and reports it."""
    name, exe = sys.argv[1], sys.argv[2]
    pet = Pet(exe)
    try:
        cases[name](pet)
    except AssertionError as e:
        failures.append(str(e))
        print(f"FAILED: {e}", flush=True)
    finally:
        pet.close()
    if failures:
        print(f"{name}: 0 passed, 1 failed", flush=True)
        sys.exit(1)
    print(f"{name}: 1 passed, 0 failed", flush=True)
