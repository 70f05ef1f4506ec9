"""Checks shared by the end-to-end scripts: failures are collected, not raised, so a case
reports everything it saw; waits poll a condition up to a deadline."""
import os
import signal
import subprocess
import time

# Generous: only a case that fails waits this long, and a loaded machine must still make it.
DEADLINE = 60.0

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAILED: {what}", flush=True)


def check_equal(actual, expected, what):
    check(actual == expected, f"{what}: {actual!r} != {expected!r}")


def wait_until(predicate, what, timeout=DEADLINE):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


def end_process(proc):
    """Ends a process started in a session of its own, with its whole group, by its id."""
    try:
        os.killpg(proc.pid, signal.SIGTERM)
        proc.wait(timeout=10)
    except ProcessLookupError:
        pass
    except subprocess.TimeoutExpired:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        # Killed, it goes, however long a starved machine takes to let it; ctest's limit is the end.
        proc.wait()
