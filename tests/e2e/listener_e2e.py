#!/usr/bin/env python3
"""End-to-end tests of the hook listener and the hook-port file against other local users, with the
real executable under Xvfb. The other user is uid 65534 through setpriv (we run as root here and
in CI); cases that need it are skipped (exit code 77) where that cannot be had.

    listener_e2e.py <case> <tovri executable>
"""
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import time

from desktop_session import artifacts_dir, screenshot
from e2e_checks import check, check_equal, wait_until
from pet_harness import Pet, run_case

OTHER_USER = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
SKIP = 77

# Run as the other user: holds 200 connections open (every 0.2 s it opens new ones for those the
# pet has closed), drips one byte every 0.9 s on another, and on the end of its standard input
# reports how often the pet closed them and how long each drip connection lived.
FLOOD = r"""
import json, os, selectors, socket, sys, time
port = int(sys.argv[1])
sel = selectors.DefaultSelector()
report = {"idle_closed": 0, "drip_lives": []}
idle = 0

def connect(kind):
    try:
        s = socket.create_connection(("127.0.0.1", port), timeout=2)
    except OSError:
        return None
    s.setblocking(False)
    sel.register(s, selectors.EVENT_READ, [kind, time.monotonic()])
    return s

def refill():
    global idle
    while idle < 200 and connect("idle"):
        idle += 1

refill()
drip = connect("drip")
sel.register(sys.stdin, selectors.EVENT_READ, ["stdin", 0])
print("ready", idle, flush=True)
now = time.monotonic()
next_drip, next_refill = now + 0.9, now + 0.2
while True:
    for key, _ in sel.select(max(0.0, min(next_drip, next_refill) - time.monotonic())):
        kind, since = key.data
        if kind == "stdin":
            if not os.read(0, 64):
                print(json.dumps(report), flush=True)
                sys.exit(0)
            continue
        try:
            data = key.fileobj.recv(4096)
        except OSError:
            data = b""
        if data:
            continue
        sel.unregister(key.fileobj)
        key.fileobj.close()
        if kind == "idle":
            report["idle_closed"] += 1
            idle -= 1
        else:
            report["drip_lives"].append(time.monotonic() - since)
            drip = connect("drip")
    now = time.monotonic()
    if now >= next_refill:
        next_refill = now + 0.2
        refill()
    if now >= next_drip:
        next_drip += 0.9
        try:
            if drip is not None:
                drip.send(b"{")
        except OSError:
            pass
"""


def other_user_available():
    return os.geteuid() == 0 and shutil.which("setpriv") is not None


def done_count(pet):
    s = pet.try_dump() or {}
    return s.get("stats", {}).get("today", {}).get("aiDone", 0)


def case_flood(pet):
    if not other_user_available():
        print("skipped: needs root and setpriv for another user")
        sys.exit(SKIP)
    pet.write_prefs({"welcomed": True})
    pet.start()
    project = os.path.join(pet.root, "proj")
    os.mkdir(project)
    # What a relay takes to be seen in a dump on this machine without the flood (a debug build,
    # maybe a busy one): only what the flood adds to it is bounded. A listener that let the 200
    # held connections stand in line would add many seconds; a busy machine adds a second or so.
    def relay_seen(n):
        pet.relay("claude", "stop", {"session_id": f"s{n}", "cwd": project, "last_assistant_message": "Done."})
        sent = time.monotonic()
        # Each dump is one more connection through the same flood.
        wait_until(lambda: done_count(pet) >= n, f"relay {n} arriving", timeout=60)
        return time.monotonic() - sent

    baseline = max(relay_seen(n) for n in range(1, 4))
    flood = subprocess.Popen(OTHER_USER + [sys.executable, "-c", FLOOD, str(pet.port)], start_new_session=True,
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        ready = flood.stdout.readline().split()
        check_equal(ready, ["ready", "200"], "the other user holds 200 connections")
        waits = [relay_seen(n) for n in range(4, 24)]
        slowest = max(waits)
        print(f"sent to seen in a dump: slowest {slowest:.3f} s, median {sorted(waits)[10]:.3f} s; "
              f"without the flood {baseline:.3f} s", flush=True)
        check(slowest - baseline < 3.0,
              f"every relay arrives within seconds under the flood (slowest {slowest:.3f} s, "
              f"without it {baseline:.3f} s)")
        check_equal(done_count(pet), 23, "23 relays counted")
        screenshot(os.path.join(artifacts_dir("listener_flood"), "after-flood.png"))
        flood.stdin.close()
        report = json.loads(flood.stdout.readline() or "{}")
    finally:
        try:
            os.killpg(flood.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        flood.wait(timeout=10)
    lives = report.get("drip_lives", [])
    longest = max(lives, default=0.0)
    print(f"the other user's connections: {report.get('idle_closed')} idle ones closed, "
          f"{len(lives)} drip ones closed, the longest after {longest:.3f} s", flush=True)
    check(report.get("idle_closed", 0) >= 200, f"the idle connections were closed ({report.get('idle_closed')})")
    check(len(lives) >= 2, f"the dripper was closed again and again ({len(lives)} times)")
    check(longest < 2.0, f"no drip connection lives much past a second (longest {longest:.3f} s)")


# Sends argv[3] valid hook messages to the pet as fast as it takes them, each on a connection of
# its own, cycling over four conversations; prints the count sent.
MESSAGE_FLOOD = r"""
import json, socket, sys
port, token, count = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
sent = 0
for i in range(count):
    m = {"agent": "claude", "detail": None, "project": "flood", "session": f"c{i % 4}",
         "signal": "done", "title": f"t{i}", "token": token}
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
            s.sendall((json.dumps(m) + "\n").encode())
        sent += 1
    except OSError:
        pass
print(sent, flush=True)
"""


def said_count(pet):
    said = (pet.try_dump() or {}).get("said") or []
    return said[-1]["n"] if said else 0


def case_message_flood(pet):
    """20,000 valid messages in a row reach the page as a few events per conversation, each done
    counted: it keeps answering during the flood, and a message after it is seen at once."""
    pet.write_prefs({"welcomed": True})
    pet.start()
    said_before = said_count(pet)
    begun = time.monotonic()
    flood = subprocess.Popen([sys.executable, "-c", MESSAGE_FLOOD, str(pet.port), pet.token, "20000"],
                             stdout=subprocess.PIPE, text=True, start_new_session=True)
    # Dumps asked for while the flood runs, each through the same listener.
    answers = []
    try:
        while flood.poll() is None:
            asked = time.monotonic()
            if pet.try_dump() is not None:
                answers.append(time.monotonic() - asked)
        sent = flood.stdout.read().strip()
    finally:
        if flood.poll() is None:
            os.killpg(flood.pid, signal.SIGKILL)
        flood.wait(timeout=10)
    flood_time = time.monotonic() - begun
    check_equal(sent, "20000", "every message of the flood was taken")
    after = time.monotonic()
    wait_until(lambda: done_count(pet) >= 20000 or None, "every done of the flood counted", timeout=60)
    answered = time.monotonic() - after
    bubbles = said_count(pet) - said_before
    slowest = max(answers, default=float("nan"))
    print(f"flood of 20000 sent in {flood_time:.1f} s; {len(answers)} dumps answered during it, the slowest "
          f"in {slowest:.2f} s ({', '.join(f'{a:.2f}' for a in answers)}); all counted {answered:.2f} s after it, in {bubbles} bubbles", flush=True)
    # How fast is for bench/ to tell on a quiet machine: here the page must keep answering.
    check(len(answers) >= 2, f"the page answered dumps during the flood ({len(answers)})")
    check_equal(done_count(pet), 20000, "every done of the flood counted")
    check(bubbles < 2000, f"the flood was coalesced before the page ({bubbles} bubbles for 20000 dones)")
    pet.send({"agent": "claude", "detail": None, "project": "after", "session": "last", "signal": "done",
              "title": "after the flood"})
    wait_until(lambda: done_count(pet) >= 20001 or None, "the message after the flood", timeout=10)
    screenshot(os.path.join(artifacts_dir("listener_message_flood"), "after-flood.png"))


# Sends "start" for conversations o0..o9 in turn, 20 a second, until its standard input ends.
BACKGROUND = r"""
import json, select, socket, sys, time
port, token = int(sys.argv[1]), sys.argv[2]
i = 0
while not select.select([sys.stdin], [], [], 0.05)[0]:
    m = {"agent": "codex", "detail": None, "project": "other", "session": f"o{i % 10}", "signal": "start",
         "title": None, "token": token}
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
            s.sendall((json.dumps(m) + "\n").encode())
    except OSError:
        pass
    i += 1
"""


def case_reactions(pet):
    """What shows or counts something reaches the page however closely it follows other messages:
    32 conversations finishing at once, a done and the same conversation's next start 30 ms apart
    under other traffic, and a done between a start and the session's end."""
    pet.write_prefs({"welcomed": True})
    pet.start()

    def msg(session, signal, agent="claude"):
        return {"agent": agent, "detail": None, "project": "proj", "session": session, "signal": signal,
                "title": None}

    for n in range(32):
        pet.send(msg(f"c{n}", "start"))
    time.sleep(0.2)
    for n in range(32):
        pet.send(msg(f"c{n}", "done"))
    wait_until(lambda: done_count(pet) >= 32 or None, "32 conversations finishing at once", timeout=30)
    check_equal(done_count(pet), 32, "32 conversations finishing at once count 32")

    background = subprocess.Popen([sys.executable, "-c", BACKGROUND, str(pet.port), pet.token],
                                  stdin=subprocess.PIPE, start_new_session=True)
    try:
        for n in range(20):
            pet.send(msg("busy", "done"))
            time.sleep(0.03)
            pet.send(msg("busy", "start"))
            time.sleep(0.25)
        wait_until(lambda: done_count(pet) >= 52 or None, "20 dones each followed by a start", timeout=30)
        check_equal(done_count(pet), 52, "a done followed 30 ms later by a start counts, 20 of 20")
        check("claude:busy" in pet.state().get("working", []), "the dots of the last start run")
    finally:
        background.stdin.close()
        try:
            background.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(background.pid, signal.SIGKILL)
            background.wait(timeout=10)

    # Start, stop 70 ms later and the session's end 20 ms after it: the done is shown and
    # counted, and the dots end.
    for n in range(5):
        mark = said_count(pet)
        pet.send(msg(f"e{n}", "start"))
        time.sleep(0.07)
        pet.send(msg(f"e{n}", "done"))
        time.sleep(0.02)
        pet.send(msg(f"e{n}", "stopped"))
        pet.wait_said(lambda b: b.get("caption") == "Claude · proj", f"the done of start, stop and end {n}",
                      after=mark)
        wait_until(lambda: done_count(pet) >= 53 + n or None, f"the done of start, stop and end {n} counted")
        pet.wait_state(lambda s: f"claude:e{n}" not in s.get("working", []), f"the dots of {n} ended")
    check_equal(done_count(pet), 57, "every done counted")


def launch(pet):
    """Starts the pet; `wait_launched` waits only for its hook-port file, which appears once its
    listener runs. Unlike Pet.start it leaves what stands at the file's name alone: the pet must
    replace it."""
    port_file = os.path.join(pet.app_data, "hook-port")
    pet.planted_inode = os.lstat(port_file).st_ino if os.path.lexists(port_file) else None
    pet.proc = subprocess.Popen([pet.exe], env=pet.env, cwd=pet.root, start_new_session=True,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def wait_launched(pet):
    port_file = os.path.join(pet.app_data, "hook-port")

    def written():
        try:
            st = os.lstat(port_file)
        except FileNotFoundError:
            return False
        return stat.S_ISREG(st.st_mode) and st.st_ino != pet.planted_inode and st.st_size > 0

    wait_until(written, "a hook-port file of the pet's")
    with open(port_file) as f:
        port, pet.token = f.read().split()
    pet.port = int(port)


def case_port_file(pet):
    # Pets of their own homes run side by side, so all the ends are tried in one start's time.
    ends = [
        (signal.SIGTERM, None), (signal.SIGINT, None), (signal.SIGHUP, None),
        (signal.SIGTERM, "rename"), (signal.SIGHUP, "rewrite"),
    ]
    pets = [pet] + [Pet(pet.exe) for _ in ends[1:]]
    try:
        for p in pets:
            p.write_prefs({"welcomed": True})
            launch(p)
        for p in pets:
            wait_launched(p)
        other = "5151 00000000cafef00d\n"
        for p, (sig, replace) in zip(pets, ends):
            port_file = os.path.join(p.app_data, "hook-port")
            # Another pet's file: a new file at the name, or other bytes in ours.
            if replace == "rename":
                with open(port_file + ".other", "w") as f:
                    f.write(other)
                os.replace(port_file + ".other", port_file)
            elif replace == "rewrite":
                with open(port_file, "w") as f:
                    f.write(other)
            os.kill(p.proc.pid, sig)
        for p, (sig, replace) in zip(pets, ends):
            try:
                p.proc.wait(timeout=15)
            except subprocess.TimeoutExpired:
                check(False, f"the pet ends on {sig.name}")
            port_file = os.path.join(p.app_data, "hook-port")
            if replace is None:
                check(not os.path.lexists(port_file), f"the hook-port file is gone after {sig.name}")
            elif not os.path.exists(port_file):
                check(False, f"another pet's hook-port file ({replace}) is kept after {sig.name}")
            else:
                with open(port_file) as f:
                    check_equal(f.read(), other, f"another pet's hook-port file ({replace}) after {sig.name}")
    finally:
        for p in pets[1:]:
            p.close()


def case_planted_links(pet):
    if not other_user_available():
        print("skipped: needs root and setpriv for another user")
        sys.exit(SKIP)
    pet.write_prefs({"welcomed": True})
    # A data folder left open to all, where the other user has planted links at our file names.
    for folder in (pet.root, os.path.dirname(pet.app_data)):
        os.chmod(folder, 0o755)
    os.chmod(pet.app_data, 0o777)
    victims = {}
    for name in ("hook-port", "hook-port.tmp"):
        victim = os.path.join(pet.root, f"victim-{name}")
        with open(victim, "w") as f:
            f.write(f"precious {name}\n")
        victims[name] = victim
        planted = subprocess.run(OTHER_USER + ["ln", "-s", victim, os.path.join(pet.app_data, name)], timeout=10)
        check_equal(planted.returncode, 0, f"the other user plants a link at {name}")
    launch(pet)
    wait_launched(pet)
    wait_until(lambda: pet.try_dump() and pet.sprite_pixels() > 0, "the end of start-up")
    check_equal(os.stat(pet.app_data).st_mode & 0o7777, 0o700, "the data folder made owner-only")
    for name, victim in victims.items():
        with open(victim) as f:
            check_equal(f.read(), f"precious {name}\n", f"the target of the link at {name} untouched")
    port_file = os.path.join(pet.app_data, "hook-port")
    check_equal(os.stat(port_file).st_mode & 0o777, 0o600, "the hook-port file owner-only")
    project = os.path.join(pet.root, "proj")
    os.mkdir(project)
    pet.relay("claude", "stop", {"session_id": "a", "cwd": project, "last_assistant_message": "Done."})
    wait_until(lambda: done_count(pet) == 1, "the relay arriving through the new file")


CASES = {"flood": case_flood, "message_flood": case_message_flood, "reactions": case_reactions, "port_file": case_port_file, "planted_links": case_planted_links}

if __name__ == "__main__":
    run_case(CASES)
