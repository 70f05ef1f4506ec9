"""Checks shared by the end-to-end scripts: failures are collected, not raised, so a case
reports everything it saw; waits poll a condition up to a deadline."""
import time

DEADLINE = 30.0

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
