#!/usr/bin/env python3
"""End to end on Wayland desktops, through XWayland: GNOME's compositor (`mutter --headless`) on
a session bus of its own, and sway headless (wlroots), which ignores the moves X programs ask for.
The pet starts although GDK_BACKEND asks for Wayland; under mutter it dozes on the idle time the
compositor gives on the bus (XWayland has no screen-saver extension). After a walk, a drag by a
hand and a peek its page believes the window where X has it, and an X program's window opened in
the session is among its front windows. Under sway, which keeps the window where it puts it, the
pet neither walks nor perches, and after a drag, Hide and Show it stays where it was dropped,
where sway's picture (grim) shows it.

    dbus-run-session -- pet_wayland_e2e.py <case> <tovri executable>
"""
import json
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import time

from desktop_session import artifacts_dir, frame, geometry, window_ids
from e2e_checks import check, end_process, wait_until
from pet_harness import png_pixels, run_case, xdotool
from pet_move_e2e import debug, start_trip
from pet_window_e2e import BODY_ROW, FRAME_W, pet_window, real_matches_page, screen_point
from wayland_pointer import VirtualPointer

WAYLAND_NAME = "tovri-wayland"
SCREEN = (1280, 800)
# sway will not start as root (it could not drop the rights for good): there it runs as nobody.
NOBODY = 65534


def compositor_runtime(prefix):
    """A private runtime folder for a compositor and the environment it starts in: none of this
    process's display variables, XDG_RUNTIME_DIR the folder."""
    run = tempfile.mkdtemp(prefix=prefix)
    os.chmod(run, 0o700)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")}
    env["XDG_RUNTIME_DIR"] = run
    return run, env


class Mutter:
    """mutter as a headless Wayland compositor with XWayland on a virtual 1280 × 800 monitor;
    DISPLAY and XAUTHORITY of this process point at its XWayland while it runs."""

    def __init__(self):
        self.run, env = compositor_runtime("tovri-wayland-")
        said = os.path.join(self.run, "x11")
        # The command mutter runs once XWayland is up hands its display on, then waits.
        tell = 'env | grep -E "^(DISPLAY|XAUTHORITY)=" > "$1.part" && mv "$1.part" "$1"; exec sleep 86400'
        self.proc = subprocess.Popen(
            ["mutter", "--headless", "--wayland", "--virtual-monitor", "1280x800", "--wayland-display", WAYLAND_NAME,
             "--", "sh", "-c", tell, "sh", said],
            env=env, start_new_session=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(said) or self.proc.poll() is not None, "mutter and XWayland", timeout=60)
        if self.proc.poll() is not None:
            raise AssertionError(f"mutter ended with {self.proc.returncode}")
        with open(said) as f:
            self.env = dict(line.strip().split("=", 1) for line in f if "=" in line)
        self.wayland = os.path.join(self.run, WAYLAND_NAME)
        os.environ.update(self.env)
        wait_until(lambda: subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True,
                                          timeout=10).returncode == 0, "XWayland answering")

    # XWayland takes XTEST's input as an X server does: the pointer over X windows.
    def move(self, x, y):
        xdotool("mousemove", x, y)

    def button(self, pressed):
        xdotool("mousedown" if pressed else "mouseup", 1)

    def shoot(self, path):
        """Nothing to shoot with: mutter headless has no screenshot tool without GNOME Shell."""

    def close(self):
        end_process(self.proc)
        shutil.rmtree(self.run, ignore_errors=True)


class Sway:
    """sway on a headless 1280 × 800 output with XWayland and a pointer device of the case's
    own; DISPLAY of this process points at its XWayland while it runs. Its windows float, as the
    pet's does (its size is fixed), so an X program's window has a place of its own."""

    def __init__(self):
        self.run = tempfile.mkdtemp(prefix="tovri-sway-")
        as_root = os.geteuid() == 0
        said = os.path.join(self.run, "x11")
        config = os.path.join(self.run, "config")
        # The X server is sway's user's: the case's own user (root) is let in by name.
        let_in = f"xhost +si:localuser:{pwd.getpwuid(os.geteuid()).pw_name} >/dev/null && " if as_root else ""
        tell = f'{let_in}env | grep -E "^(DISPLAY|WAYLAND_DISPLAY)=" > "{said}.part" && mv "{said}.part" "{said}"'
        with open(config, "w") as f:
            f.write(f"xwayland enable\noutput HEADLESS-1 resolution {SCREEN[0]}x{SCREEN[1]} position 0 0\n"
                    f"for_window [class=\".*\"] floating enable\nexec sh -c '{tell}'\n")
        os.chmod(self.run, 0o700)
        if as_root:
            os.chown(self.run, NOBODY, NOBODY)
            os.chown(config, NOBODY, NOBODY)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")}
        env.update({"XDG_RUNTIME_DIR": self.run, "HOME": self.run, "WLR_BACKENDS": "headless",
                    "WLR_HEADLESS_OUTPUTS": "1", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"})
        user = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"] if as_root else []
        self.proc = subprocess.Popen(
            [*user, "sway", "-c", config], env=env, start_new_session=True, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(said) or self.proc.poll() is not None, "sway and XWayland", timeout=60)
        if self.proc.poll() is not None:
            raise AssertionError(f"sway ended with {self.proc.returncode}")
        with open(said) as f:
            told = dict(line.strip().split("=", 1) for line in f if "=" in line)
        self.wayland = os.path.join(self.run, told["WAYLAND_DISPLAY"])
        self.env = {"DISPLAY": told["DISPLAY"]}
        os.environ.pop("XAUTHORITY", None)
        os.environ.update(self.env)
        self.pointer = VirtualPointer(self.wayland, *SCREEN)

    def move(self, x, y):
        self.pointer.move_to(x, y)

    def button(self, pressed):
        self.pointer.button(pressed)

    def tree_rect(self, pid):
        """Where sway shows the window of that process: (x, y, width, height)."""
        out = subprocess.run(["swaymsg", "-s", self.ipc(), "-t", "get_tree"], capture_output=True, text=True,
                             check=True, timeout=10).stdout
        nodes = [json.loads(out)]
        while nodes:
            node = nodes.pop()
            if node.get("pid") == pid:
                r = node["rect"]
                return r["x"], r["y"], r["width"], r["height"]
            nodes += node.get("nodes", []) + node.get("floating_nodes", [])
        return None

    def ipc(self):
        return next(os.path.join(self.run, n) for n in os.listdir(self.run) if n.startswith("sway-ipc."))

    def shoot(self, path):
        if shutil.which("grim"):
            subprocess.run(["grim", path], env=dict(os.environ, WAYLAND_DISPLAY=self.wayland, XDG_RUNTIME_DIR=self.run),
                           timeout=30, check=False)

    def close(self):
        try:
            self.pointer.close()
        except OSError:
            pass  # sway has gone already
        end_process(self.proc)
        shutil.rmtree(self.run, ignore_errors=True)


class Weston:
    """weston headless with XWayland, which it starts at the first X client; DISPLAY of this
    process points at it while it runs. It offers no pointer of a case's own: nothing is dragged."""

    def __init__(self):
        self.run, env = compositor_runtime("tovri-weston-")
        log = os.path.join(self.run, "log")
        self.proc = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--xwayland", f"--socket={WAYLAND_NAME}",
             f"--width={SCREEN[0]}", f"--height={SCREEN[1]}", "--use-pixman", "--debug", f"--log={log}"],
            env=env, start_new_session=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)

        def said():
            if self.proc.poll() is not None:
                raise AssertionError(f"weston ended with {self.proc.returncode}")
            try:
                with open(log) as f:
                    m = re.search(r"xserver listening on display (:\d+)", f.read())
            except OSError:
                return None
            return m.group(1) if m else None
        self.env = {"DISPLAY": wait_until(said, "weston's X display", timeout=60)}
        self.wayland = os.path.join(self.run, WAYLAND_NAME)
        os.environ.pop("XAUTHORITY", None)
        os.environ.update(self.env)

    def shoot(self, path):
        # The debug protocol (--debug) lets its screenshooter in; it writes into its folder.
        subprocess.run(["weston-screenshooter"], cwd=self.run, timeout=30, check=False, capture_output=True,
                       env=dict(os.environ, WAYLAND_DISPLAY=WAYLAND_NAME, XDG_RUNTIME_DIR=self.run))
        shots = [n for n in os.listdir(self.run) if n.endswith(".png")]
        if shots:
            shutil.move(os.path.join(self.run, max(shots)), path)

    def close(self):
        end_process(self.proc)
        shutil.rmtree(self.run, ignore_errors=True)


class Note:
    """An X program's window (xmessage) of the session, ended by its id."""

    def __init__(self, name, w, h):
        self.proc = subprocess.Popen(["xmessage", "-name", name, "-geometry", f"{w}x{h}+200+150", name],
                                     start_new_session=True, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = wait_until(lambda: (window_ids(name=name) or [None])[0], f"the {name} window")

    def close(self):
        end_process(self.proc)


def press_drag(pet, hand, window, offset):
    """Presses the body, moves the held button by `offset` in steps as a hand does, lets go; gives
    where the pet showed before: the window's place and the sprite's shift in it, where GNOME
    keeps the window on screen."""
    x, y, width, height = geometry(window)
    w = pet.state()["win"]
    before = (x + w["sink"]["x"], y + w["sink"]["y"], width, height)
    body = screen_point(before, w["unit"], 1, FRAME_W // 2, BODY_ROW)
    for point in (body, (body[0] + 1, body[1]), body):
        hand.move(*point)
        time.sleep(0.05)
    pet.wait_state(lambda s: s["passThrough"] is False, f"clicks caught at {body}")
    hand.button(True)
    try:
        # A first small step, then the rest once the page has taken it for a drag: a window
        # manager's own move carries the window from where the pointer is when it begins.
        steps = 25
        hand.move(body[0] + offset[0] // steps, body[1] + offset[1] // steps)
        pet.wait_state(lambda s: (s["win"]["winPos"]["x"], s["win"]["winPos"]["y"]) != before[:2], "the drag begun")
        for n in range(2, steps + 1):
            hand.move(body[0] + offset[0] * n // steps, body[1] + offset[1] * n // steps)
            time.sleep(0.04)
        time.sleep(0.3)
    finally:
        hand.button(False)
    return before


def drawn_box(path):
    """The bounding box (x0, y0, x1, y1) of what differs from the background (the top left
    pixel) in a screenshot; None when nothing does."""
    width, height, rows = png_pixels(path)
    ground = rows[0][0]
    xs, ys = [], []
    for y, row in enumerate(rows):
        for x, px in enumerate(row):
            if px != ground:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None


def picture_where_page_believes(pet, desktop, path, what):
    """The compositor's picture shows the pet inside the window where the page believes it."""
    desktop.shoot(path)
    box = drawn_box(path)
    w = pet.state()["win"]
    x, y = w["winPos"]["x"], w["winPos"]["y"]
    inside = box is not None and x <= box[0] and y <= box[1] and box[2] <= x + w["winW"] and box[3] <= y + w["winH"]
    check(inside, f"{what}: the picture shows the pet in {box}, the page believes the window at "
                  f"({x}, {y}) {w['winW']} × {w['winH']}")


def on_wayland(pet, desktop, name, dozes, keeps_put=False):
    out = artifacts_dir(f"wayland_{name}")
    pet.env.pop("XAUTHORITY", None)
    pet.env.update(desktop.env)
    # As a user's Wayland session sets it for its programs.
    pet.env.update({"GDK_BACKEND": "wayland", "WAYLAND_DISPLAY": desktop.wayland})
    pet.write_prefs({"welcomed": True})
    pet.start()
    window = pet_window(pet)
    pet.wait_state(lambda s: s.get("action") is None, "the pet at rest")
    real_matches_page(pet, window, 1, "start")
    desktop.shoot(os.path.join(out, "start.png"))

    if dozes:
        # 176 s ahead of the compositor's reading: past the 180 s that make it drowsy only if the
        # reading grows (it stays 0 where none is read).
        debug(pet, "idle", "176")
        pet.wait_state(lambda s: s.get("rest") in ("drowsy", "asleep"), "the pet dozing on the compositor's idle time")

    if keeps_put:
        # The compositor never puts the window where the pet asks: it knows, and stays put.
        debug(pet, "pref", "wander=true")
        s = pet.wait_state(lambda s: s["prefs"]["wander"], "wandering on")
        check(s["win"]["fixed"] and not s["wander"]["can"], f"no wandering where the window is kept put: {s['win']}")
        debug(pet, "pref", "wander=false")
    else:
        debug(pet, "speed", "3")
        start_trip(pet, "walk")
        pet.wait_state(lambda s: s["wander"]["trip"] is None, "the walk's end")
        real_matches_page(pet, window, 1, "after the walk")

    offset = (-300, -200)
    before = press_drag(pet, desktop, window, offset)
    _, real = real_matches_page(pet, window, 1, "after the drag")
    desktop.shoot(os.path.join(out, "dropped.png"))
    moved = (real[0] - before[0], real[1] - before[1])
    # Within the first step of the hand: a move the window manager carries starts from there.
    check(all(abs(m - o) <= 16 for m, o in zip(moved, offset)), f"the window carried by the hand: {moved}, not {offset}")
    try:
        wait_until(lambda: pet.prefs().get("position") == {"x": real[0], "y": real[1]}, "the drop stored", timeout=20)
    except AssertionError:
        check(False, f"the drop stored where the window is {real[:2]}: {pet.prefs().get('position')}")
    if isinstance(desktop, Sway):
        check(desktop.tree_rect(pet.proc.pid) == real, f"sway shows the window where X has it: "
                                                       f"{desktop.tree_rect(pet.proc.pid)}, X {real}")

    # The compositor keeps the window inside the work area (mutter) or where it stands (sway):
    # the page believes where it is kept.
    debug(pet, "pref", "hidden=true")
    pet.wait_state(lambda s: s.get("peeking"), "peeking")
    real_matches_page(pet, window, 1, "peeking")
    debug(pet, "pref", "hidden=false")
    pet.wait_state(lambda s: not s.get("peeking"), "back from peeking")
    _, shown = real_matches_page(pet, window, 1, "back from peeking")
    if isinstance(desktop, Sway):
        # Where the user dropped it, as sway shows it: a move asked of sway would have centred it.
        check(shown == real, f"back from peeking where it was dropped: {shown}, not {real}")
        check(desktop.tree_rect(pet.proc.pid) == shown, f"sway shows the window where X has it: "
                                                        f"{desktop.tree_rect(pet.proc.pid)}, X {shown}")
        picture_where_page_believes(pet, desktop, os.path.join(out, "shown.png"), "back from peeking")

    # An X program's window is a front window, where the window manager lists it or not; the
    # pet's own frame never is.
    note = Note("tovri-wayland-front", 460, 320)
    try:
        debug(pet, "pref", "perch=true")
        if keeps_put:
            s = pet.wait_state(lambda s: s["prefs"]["perch"], "perching on")
            check(not s["perch"]["can"] and s["perch"]["to"] is None, f"no perching where the window is kept put: {s['perch']}")
            real_matches_page(pet, window, 1, "perching on")
            return

        def as_rect():
            # Read each time: the window manager may still be placing the window.
            return dict(zip("xywh", frame(note.window)))

        try:
            pet.wait_state(lambda s: s["perch"]["rect"] == as_rect(), "the X program's window among the front windows")
        except AssertionError:
            check(False, f"the front window at {as_rect()}: the page perches on {pet.try_dump().get('perch')}")
        desktop.shoot(os.path.join(out, "front.png"))
    finally:
        note.close()


def kept_put(pet, desktop, name):
    """Where the compositor places the window itself (weston): the page believes the place X has,
    neither walks nor perches, and stays there through Hide and Show."""
    out = artifacts_dir(f"wayland_{name}")
    pet.env.pop("XAUTHORITY", None)
    pet.env.update(desktop.env)
    pet.env.update({"GDK_BACKEND": "wayland", "WAYLAND_DISPLAY": desktop.wayland})
    pet.write_prefs({"welcomed": True, "wander": True, "perch": True})
    pet.start()
    window = pet_window(pet)
    pet.wait_state(lambda s: s.get("action") is None, "the pet at rest")
    s, real = real_matches_page(pet, window, 1, "start")
    desktop.shoot(os.path.join(out, "start.png"))
    check(s["win"]["fixed"] and not s["wander"]["can"] and not s["perch"]["can"],
          f"neither walking nor perching where the window is kept put: {s['win']}, {s['wander']}, {s['perch']}")
    debug(pet, "pref", "hidden=true")
    pet.wait_state(lambda s: s.get("peeking"), "peeking")
    debug(pet, "pref", "hidden=false")
    pet.wait_state(lambda s: not s.get("peeking"), "back from peeking")
    _, shown = real_matches_page(pet, window, 1, "back from peeking")
    check(shown == real, f"where it stood before Hide: {shown}, not {real}")


def case_mutter(pet):
    if shutil.which("mutter") is None:
        print("mutter is not installed", flush=True)
        sys.exit(77)
    mutter = Mutter()
    try:
        on_wayland(pet, mutter, "mutter", dozes=True)
    finally:
        pet.stop()
        mutter.close()


def case_sway(pet):
    missing = [t for t in ("sway", "swaymsg", "xhost", "setpriv") if shutil.which(t) is None]
    if missing:
        print(f"not installed: {' '.join(missing)}", flush=True)
        sys.exit(77)
    sway = Sway()
    try:
        # sway offers no idle time on the bus: the pet does not doze there.
        on_wayland(pet, sway, "sway", dozes=False, keeps_put=True)
    finally:
        pet.stop()
        sway.close()


def case_weston(pet):
    if shutil.which("weston") is None:
        print("weston is not installed", flush=True)
        sys.exit(77)
    weston = Weston()
    try:
        kept_put(pet, weston, "weston")
    finally:
        pet.stop()
        weston.close()


CASES = {"mutter": case_mutter, "sway": case_sway, "weston": case_weston}

if __name__ == "__main__":
    run_case(CASES)
