"""The desktop around the pet in an end-to-end case: a real window manager (openbox by default;
the window managers of the desktops people run: xfwm4, kwin_x11, mutter --x11, i3), optionally a
compositor (xcompmgr, or xfwm4's own), screenshots and the real window geometry as X reports it.

Use on an X server of its own (own_display.py): the processes started here run in their own sessions and are ended by
their ids when the `with` block ends.
"""
import ctypes
import ctypes.util
import os
import re
import shutil
import subprocess
import tempfile
import time

from e2e_checks import end_process, wait_until


def _xprop_root(atom):
    done = subprocess.run(["xprop", "-root", atom], capture_output=True, text=True, timeout=10)
    return done.stdout if done.returncode == 0 else ""


def _start(argv):
    return subprocess.Popen(argv, start_new_session=True, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


# i3 with nothing of its own on the screen (no bar) and the pointer's focus as it comes.
I3_CONFIG = """# i3 config file (v4)
font pango:monospace 8
focus_follows_mouse yes
"""


def _window_manager_argv(name, compositor, folder):
    if name == "xfwm4":
        return ["xfwm4", "--sm-client-disable", f"--compositor={'on' if compositor else 'off'}"]
    if name == "kwin":
        return ["kwin_x11", "--replace"]
    if name == "mutter":
        return ["mutter", "--x11", "--replace", "--sm-disable"]
    if name == "i3":
        config = os.path.join(folder, "i3.config")
        with open(config, "w") as f:
            f.write(I3_CONFIG)
        return ["i3", "-c", config]
    return ["openbox", "--sm-disable"]


# Window managers that composite on their own: no xcompmgr beside them.
SELF_COMPOSITING = {"kwin", "mutter"}


class Desktop:
    """`with Desktop(window_manager=True, compositor=False):` a desktop of the given kind.
    `window_manager` is True (openbox), False (none) or a name: "openbox", "xfwm4", "kwin",
    "mutter", "i3". Under xfwm4 `compositor` turns its own compositor on; kwin and mutter
    always composite."""

    def __init__(self, window_manager=True, compositor=False):
        self.window_manager = "openbox" if window_manager is True else window_manager
        self.compositor = compositor or self.window_manager in SELF_COMPOSITING
        self.procs = []
        self.folder = tempfile.mkdtemp(prefix="tovri-desktop-")

    def __enter__(self):
        if self.window_manager:
            argv = _window_manager_argv(self.window_manager, self.compositor, self.folder)
            self.procs.append(_start_window_manager(argv))
            _wait_managing()
        if self.compositor and self.window_manager in ("xfwm4", "kwin", "mutter"):
            wait_until(composited, f"{self.window_manager}'s compositor", timeout=60)
        elif self.compositor:
            self.procs.append(_start(["xcompmgr"]))
            # A compositing manager owns the selection _NET_WM_CM_S<screen>.
            wait_until(composited, "xcompmgr")
        return self

    def __exit__(self, *exc):
        for proc in reversed(self.procs):
            end_process(proc)
        self.procs = []
        shutil.rmtree(self.folder, ignore_errors=True)
        if self.compositor:
            wait_until(lambda: not composited(), "the compositor gone", timeout=10)
        return False


def _framed(name):
    """Whether the window manager has taken the window named so into a frame of its own."""
    done = subprocess.run(["xwininfo", "-name", name, "-tree"], capture_output=True, text=True,
                          timeout=10)
    match = re.search(r"Parent window id: (0x[0-9a-f]+)", done.stdout)
    root = re.search(r"Root window id: (0x[0-9a-f]+)", done.stdout)
    return bool(match and root and match.group(1) != root.group(1))


def _start_window_manager(argv):
    """A window manager, ready once it names itself on the root. One that ended before that (seen
    now and then on a loaded machine) is started again."""
    end = time.monotonic() + 60
    while True:
        wm = _start(argv)
        while time.monotonic() < end and wm.poll() is None:
            if "window id" in _xprop_root("_NET_SUPPORTING_WM_CHECK"):
                return wm
            time.sleep(0.05)
        end_process(wm)
        if time.monotonic() >= end:
            raise AssertionError(f"timed out waiting for {argv[0]}")


def _wait_managing():
    """A window manager names itself before it manages windows, and a window mapped in between
    may never be managed. Ready once a probe window gets its frame; a probe left unmanaged is replaced."""
    end = time.monotonic() + 60
    patience = 2
    while time.monotonic() < end:
        probe = _start(["xmessage", "-name", "tovri-wm-probe", "probe"])
        try:
            try:
                # A loaded machine may take longer than a probe's first wait just to map it.
                wait_until(lambda: _framed("tovri-wm-probe"), "a framed probe window",
                           timeout=patience)
                return
            except AssertionError:
                patience = min(patience * 2, 16)
        finally:
            end_process(probe)
    raise AssertionError("timed out waiting for the window manager managing windows")


def selection_owner(name):
    """The window that owns the X selection `name` (bytes) on the display; 0 for none or no
    display."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XGetSelectionOwner.restype = ctypes.c_ulong
    x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        return 0
    try:
        return x11.XGetSelectionOwner(display, x11.XInternAtom(display, name, 0))
    finally:
        x11.XCloseDisplay(display)


def composited():
    """Whether a compositing manager owns the screen's _NET_WM_CM_S0 selection, as GDK asks."""
    return selection_owner(b"_NET_WM_CM_S0") != 0


def screenshot(path):
    """The whole screen as a PNG (ImageMagick's import reads the root window)."""
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    subprocess.run(["import", "-window", "root", path], check=True, timeout=20)
    return path


def window_ids(pid=None, name=None):
    """Mapped windows of a process (by its id) or with a name, as xdotool finds them."""
    argv = ["xdotool", "search", "--onlyvisible"]
    argv += ["--pid", str(pid)] if pid is not None else ["--name", name]
    done = subprocess.run(argv, capture_output=True, text=True, timeout=10)
    return [int(line) for line in done.stdout.split()]


def geometry(window):
    """(x, y, width, height) of a window on the root, as X reports it (xwininfo)."""
    out = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True,
                         check=True, timeout=10).stdout
    values = {}
    for key, label in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                       ("w", "Width"), ("h", "Height")):
        match = re.search(rf"{label}:\s+(-?\d+)", out)
        values[key] = int(match.group(1))
    return values["x"], values["y"], values["w"], values["h"]


def frame_extents(window):
    """The window manager's decorations (left, right, top, bottom); none when it set no extents."""
    out = subprocess.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"], capture_output=True, text=True,
                         timeout=10).stdout
    m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
    return tuple(map(int, m.groups())) if m else (0, 0, 0, 0)


def frame(window):
    """The frame around the window as X has it: (x, y, width, height), decorations included."""
    x, y, w, h = geometry(window)
    left, right, top, bottom = frame_extents(window)
    return x - left, y - top, w + left + right, h + top + bottom

def artifacts_dir(case):
    """Where a case keeps its screenshots: TOVRI_E2E_ARTIFACTS/<case>, else a folder under /tmp."""
    root = os.environ.get("TOVRI_E2E_ARTIFACTS") or os.path.join("/tmp", "tovri-e2e-artifacts")
    path = os.path.join(root, case)
    os.makedirs(path, exist_ok=True)
    return path


def settle(seconds=0.3):
    """A short pause for the X server to draw what was just asked; only for screenshots."""
    time.sleep(seconds)


def active_window():
    """The window manager's active window (_NET_ACTIVE_WINDOW); 0 for none."""
    out = _xprop_root("_NET_ACTIVE_WINDOW")
    match = re.search(r"window id # (0x[0-9a-f]+)", out)
    return int(match.group(1), 16) if match else 0
