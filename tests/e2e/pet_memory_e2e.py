#!/usr/bin/env python3
"""End-to-end test of the pet page's memory under agents' traffic: the real executable under Xvfb,
hook messages straight to its listener, the page's web process read from /proc.

    pet_memory_e2e.py <case> <tovri executable>

`TOVRI_MEMORY_MESSAGES`, `TOVRI_MEMORY_IDLE` (seconds) and `TOVRI_MEMORY_TRACE` (seconds between
printed samples, 0 for none) change the case's figures for a measurement by hand.
"""
import json
import os
import socket
import time

from e2e_checks import check, wait_until
from pet_harness import run_case

RATE = 50
CONVERSATIONS = 20
# What a message can make the page do; most show a bubble, all change the thinking dots.
SIGNALS = ["start", "done", "start", "ask", "start", "error", "choose", "permission", "stopped", "done"]
# What the page may keep of the traffic once it has idled: its records are bounded, a bubble
# gone is gone.
ALLOWED_GROWTH_KB = 15 * 1024


def children(pid):
    """Every process below `pid`."""
    found, todo = [], [pid]
    while todo:
        parent = todo.pop()
        try:
            with open(f"/proc/{parent}/task/{parent}/children") as f:
                kids = [int(k) for k in f.read().split()]
        except OSError:
            continue
        found += kids
        todo += kids
    return found


def web_processes(pet):
    out = []
    for pid in children(pet.proc.pid):
        try:
            with open(f"/proc/{pid}/comm") as f:
                if f.read().strip() == "WebKitWebProces":
                    out.append(pid)
        except OSError:
            pass
    return out


def memory_kb(pid):
    """Resident and proportional set size of a process, in KiB."""
    values = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            parts = line.split()
            if parts and parts[0] in ("Rss:", "Pss:"):
                values[parts[0][:-1]] = int(parts[1])
    return values["Rss"], values["Pss"]


def send_at_rate(pet, count, trace, pid):
    """`count` messages at RATE a second, each on a connection of its own, over CONVERSATIONS
    conversations of two agents; late ones are sent at once rather than skipped."""
    begun = time.monotonic()
    next_trace = begun + trace if trace else None
    for i in range(count):
        due = begun + i / RATE
        wait = due - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        signal = SIGNALS[(i // CONVERSATIONS) % len(SIGNALS)]
        conversation = i % CONVERSATIONS
        message = {"agent": "claude" if conversation % 2 else "codex", "signal": signal,
                   "session": f"s{conversation}", "title": f"task {i}", "project": "memory",
                   "detail": "rate_limit" if signal == "error" else None, "token": pet.token}
        with socket.create_connection(("127.0.0.1", pet.port), timeout=5) as s:
            s.sendall((json.dumps(message) + "\n").encode())
        if next_trace and time.monotonic() >= next_trace:
            next_trace += trace
            print(f"  {time.monotonic() - begun:6.0f} s, {i + 1} sent: rss/pss {memory_kb(pid)} KiB", flush=True)
    return time.monotonic() - begun


def case_traffic(pet):
    messages = int(os.environ.get("TOVRI_MEMORY_MESSAGES", "9000"))
    idle = float(os.environ.get("TOVRI_MEMORY_IDLE", "240"))
    trace = float(os.environ.get("TOVRI_MEMORY_TRACE", "0"))
    pet.write_prefs({"welcomed": True, "sound": False})
    pet.start()
    pids = wait_until(lambda: web_processes(pet) or None, "the pet page's web process")
    check(len(pids) == 1, f"one web process at start ({pids})")
    pid = pids[0]
    # Settled after start-up: the page has drawn and greeted nobody; its first seconds allocate.
    time.sleep(20)
    start = memory_kb(pid)
    print(f"web process {pid} at start: rss {start[0]} KiB, pss {start[1]} KiB", flush=True)
    took = send_at_rate(pet, messages, trace, pid)
    after = memory_kb(pid)
    print(f"{messages} messages sent in {took:.0f} s: rss {after[0]} KiB, pss {after[1]} KiB", flush=True)
    # The page took them all: the last conversation's last message shows in its dump.
    state = pet.state()
    print(f"dones counted: {state.get('stats', {}).get('today', {}).get('aiDone')}", flush=True)
    end = time.monotonic() + idle
    while time.monotonic() < end:
        time.sleep(min(trace or 30, max(0.0, end - time.monotonic())))
        print(f"  idle {idle - (end - time.monotonic()):4.0f} s: rss/pss {memory_kb(pid)} KiB", flush=True)
    settled = memory_kb(pid)
    grown = settled[0] - start[0]
    print(f"after {idle:.0f} s idle: rss {settled[0]} KiB (+{grown}), pss {settled[1]} KiB "
          f"(+{settled[1] - start[1]})", flush=True)
    check(grown <= ALLOWED_GROWTH_KB,
          f"the web process within {ALLOWED_GROWTH_KB // 1024} MB of its start ({grown // 1024} MB more)")
    pet.stop()


if __name__ == "__main__":
    run_case({"traffic": case_traffic})
