#!/usr/bin/env python3
"""End-to-end tests of where the shell says a window stands, under openbox, on the shell's test
host: the page's own moves are not told back to it, and after the window manager moves a window
or its size changes, the positions and sizes the shell answers are what X has (the undecorated
pet window, and a decorated window with openbox's frame around it).

    shell_place_e2e.py <case> <test host> <pages folder>
"""
import subprocess
import sys
import time

from desktop_session import Desktop, frame, frame_extents, geometry, window_ids
from e2e_checks import check, check_equal, failures, wait_until
from shell_e2e import CASE, Home, Host
from shell_surfaces_e2e import ask


def settled(window):
    """The frame, once two readings a moment apart agree."""
    first = frame(window)
    time.sleep(0.05)
    return first if frame(window) == first else None


def shell_place(host, label, n):
    """What the shell answers for the window: outer position, outer size, inner position."""
    args = {"label": label}
    found = [ask(host, f"{label}-{what}-{n}", f"plugin:window|{what}", args)
             for what in ("outer_position", "outer_size", "inner_position")]
    check(all(a.get("ok") for a in found), f"the window queries answer: {found}")
    (o, s, i) = (a.get("value") or {} for a in found)
    return (o.get("x"), o.get("y"), s.get("width"), s.get("height")), (i.get("x"), i.get("y"))


def check_place(host, label, window, n, what):
    """The shell's answers match X once X has settled where the window is."""
    truth = wait_until(lambda: settled(window), f"{what}: X settled", timeout=5)
    found, inner = shell_place(host, label, n)
    check_equal(found, truth, f"{what}: outer position and size")
    check_equal(inner, geometry(window)[:2], f"{what}: inner position")
    return truth


def moved_events(host):
    return [r["report"]["value"] for r in host.records if r.get("report", {}).get("what") == "moved"]


def listen_moves(host):
    host.script("window.__TOVRI__.listen('window-moved', (e) => window.__TOVRI__.invoke('report', "
                "{ what: 'moved', value: e.payload })).then(() => window.__TOVRI__.invoke('report', "
                "{ what: 'listening', value: true }))")
    host.report("listening")


def wait_moved(host, want, what):
    try:
        wait_until(lambda: pump(host) and want in moved_events(host), what, timeout=5)
    except AssertionError:
        check(False, f"{what}: the events were {moved_events(host)}")


def pump(host):
    """Reads what the host wrote so far into its records."""
    try:
        host.next_record(lambda r: False, "nothing", timeout=0.05)
    except AssertionError:
        pass
    return True


def case_pet(home):
    with Desktop():
        host = Host(home, "test.html?case=smoke")
        try:
            host.report("smoke")
            listen_moves(host)
            ask(host, "show", "plugin:window|show", {})
            window = wait_until(lambda: (window_ids(pid=host.proc.pid) or [None])[0], "the pet window")
            wait_until(lambda: pump(host) and moved_events(host), "the move event of the map")
            check_equal(frame_extents(window), (0, 0, 0, 0), "the pet window has no decorations")

            # The page's own move: done, and not told back to it.
            check_equal(ask(host, "set", "plugin:window|set_position", {"x": 100, "y": 200}),
                        {"ok": True, "value": True}, "set_position")
            wait_until(lambda: geometry(window)[:2] == (100, 200), "the window where the page asked")
            time.sleep(0.5)
            pump(host)
            check_equal(moved_events(host)[1:], [], "no move event for the page's own move")
            check_place(host, "pet", window, 1, "after set_position")

            # The window manager moves it: told, and answered from then on.
            subprocess.run(["xdotool", "windowmove", str(window), "300", "400"], check=True, timeout=10)
            wait_moved(host, {"x": 300, "y": 400}, "the window manager's move told")
            check_place(host, "pet", window, 2, "after the window manager's move")

            # A new size: the place stays, the size follows, and the next move is right.
            ask(host, "size", "plugin:window|set_size", {"width": 400, "height": 250})
            wait_until(lambda: geometry(window)[2:] == (400, 250), "the new size")
            check_equal(check_place(host, "pet", window, 3, "after set_size"), (300, 400, 400, 250),
                        "the window after set_size")
            subprocess.run(["xdotool", "windowmove", str(window), "50", "60"], check=True, timeout=10)
            wait_moved(host, {"x": 50, "y": 60}, "the move after the new size told")
            check_place(host, "pet", window, 4, "after a move at the new size")
        finally:
            host.close()


def case_decorated(home):
    with Desktop():
        host = Host(home, "test.html?case=smoke")
        try:
            host.report("smoke")
            built = ask(host, "build", "build_window", {"label": "settings", "url": "test.html?case=idle",
                                                        "title": "토브리 설정", "width": 400, "height": 300})
            check_equal(built, {"ok": True, "value": None}, "the decorated window built")
            # The pet window stays hidden here: the one window shown is the decorated one.
            window = wait_until(lambda: (window_ids(pid=host.proc.pid) or [None])[0], "the decorated window")
            wait_until(lambda: frame_extents(window) != (0, 0, 0, 0), "openbox's frame around it")
            check_place(host, "settings", window, 1, "placed by the window manager")

            subprocess.run(["xdotool", "windowmove", str(window), "200", "150"], check=True, timeout=10)
            wait_until(lambda: frame(window)[:2] == (200, 150), "the frame moved")
            check_place(host, "settings", window, 2, "after the window manager's move")

            ask(host, "size", "plugin:window|set_size", {"label": "settings", "width": 500, "height": 350})
            wait_until(lambda: geometry(window)[2:] == (500, 350), "the new size")
            check_place(host, "settings", window, 3, "after set_size")

        finally:
            host.close()


def main():
    home = Home()
    try:
        {"pet": case_pet, "decorated": case_decorated}[CASE](home)
    except AssertionError as error:
        failures.append(str(error))
        print(f"FAILED: {error}", flush=True)
    finally:
        home.close()
    print(f"shell place e2e {CASE}: {'passed' if not failures else f'{len(failures)} failed'}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
