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
    # What a dump costs by itself on this machine (a debug build, maybe a busy one): the waits
    # below see each relay through a dump, and only the relay's own delay is held to a second.
    dump_cost = 0.0
    for _ in range(3):
        begun = time.monotonic()
        done_count(pet)
        dump_cost = max(dump_cost, time.monotonic() - begun)
    flood = subprocess.Popen(OTHER_USER + [sys.executable, "-c", FLOOD, str(pet.port)], start_new_session=True,
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        ready = flood.stdout.readline().split()
        check_equal(ready, ["ready", "200"], "the other user holds 200 connections")
        waits, relays = [], []
        for i in range(1, 21):
            start = time.monotonic()
            pet.relay("claude", "stop", {"session_id": f"s{i}", "cwd": project, "last_assistant_message": "Done."})
            sent = time.monotonic()
            relays.append(sent - start)
            # Each dump is one more connection through the same flood.
            wait_until(lambda i=i: done_count(pet) >= i, f"relay {i} arriving", timeout=10)
            waits.append(time.monotonic() - sent)
        slowest = max(waits)
        print(f"relay run: slowest {max(relays):.3f} s; sent to seen in a dump: slowest {slowest:.3f} s, "
              f"median {sorted(waits)[10]:.3f} s; a dump alone {dump_cost:.3f} s", flush=True)
        check(slowest - dump_cost < 1.0,
              f"every relay arrives within a second under the flood (slowest {slowest:.3f} s, "
              f"of which a dump {dump_cost:.3f} s)")
        check_equal(done_count(pet), 20, "20 relays counted")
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


CASES = {"flood": case_flood, "port_file": case_port_file, "planted_links": case_planted_links}

if __name__ == "__main__":
    run_case(CASES)
