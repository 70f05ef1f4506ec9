#!/usr/bin/env python3
"""End to end on two monitors with a panel on the second, the left one primary: an X server of
the case's own (Xorg's dummy driver with two RandR outputs side by side; Xvfb gives GTK one
monitor however it is asked), under openbox with tint2 (which publishes _NET_WORKAREA) and under
i3 with i3bar (which publishes none: the bar's struts alone say where it is). Reset on the second
monitor and a walk there keep the sprite above the panel; a bubble at the seam of the two takes
the room of both; under openbox the settings window opens centred on the primary monitor, the
pointer on the other.

    pet_monitors_e2e.py <case> <tovri executable>
"""
import os
import shutil
import subprocess
import sys
import tempfile

from desktop_session import _start_window_manager, _wait_managing, artifacts_dir, geometry, screenshot, settle
from e2e_checks import check, check_equal, end_process, wait_until
from pet_harness import run_case, xdotool
from pet_move_e2e import debug, start_trip
from pet_window_e2e import pet_window, real_matches_page, window_titled

MONITOR = (1280, 800)
PANEL_H = 32
WIN_W, WIN_H, UNIT = 280, 184, 3
DUMMY_DRIVER = "/usr/lib/xorg/modules/drivers/dummy_drv.so"

XORG_CONFIG = f"""
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 64000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual {2 * MONITOR[0]} {MONITOR[1]}
    Modes "{MONITOR[0]}x{MONITOR[1]}"
  EndSubSection
EndSection
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
"""


class TwoMonitors:
    """Xorg with the dummy driver, its outputs DUMMY0 (primary) and DUMMY1 side by side; DISPLAY
    and XAUTHORITY of this process point at it while it runs."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="tovri-monitors-")
        config = os.path.join(self.dir, "xorg.conf")
        with open(config, "w") as f:
            f.write(XORG_CONFIG)
        # Xorg reads every *.conf of its configuration folder: an empty one of the case's own.
        config_dir = os.path.join(self.dir, "xorg.conf.d")
        os.mkdir(config_dir)
        auth = os.path.join(self.dir, "Xauthority")
        open(auth, "w").close()
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xorg", "-displayfd", str(write_end), "-config", config, "-configdir", config_dir,
             "-logfile", os.path.join(self.dir, "log"), "-auth", auth, "-nolisten", "tcp", "-noreset",
             "-novtswitch", "-sharevts"],
            pass_fds=(write_end,), start_new_session=True, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as r:
            number = r.readline().strip()  # empty when the server ended without a display
        if not number.isdigit():
            self.close()
            raise AssertionError(f"Xorg said no display (see {os.path.join(self.dir, 'log')})")
        display = ":" + number.decode()
        subprocess.run(["xauth", "-f", auth, "add", display, ".", os.urandom(16).hex()], check=True,
                       capture_output=True, timeout=30)
        os.environ.update({"DISPLAY": display, "XAUTHORITY": auth})
        w, h = MONITOR
        mode = f"{w}x{h}"
        subprocess.run(["xrandr", "--addmode", "DUMMY1", mode], check=True, capture_output=True, timeout=30)
        subprocess.run(["xrandr", "--output", "DUMMY0", "--mode", mode, "--pos", "0x0", "--primary",
                        "--output", "DUMMY1", "--mode", mode, "--pos", f"{w}x0"],
                       check=True, capture_output=True, timeout=30)
        monitors = subprocess.run(["xrandr", "--listmonitors"], capture_output=True, text=True,
                                  timeout=30).stdout
        check("Monitors: 2" in monitors, f"two monitors: {monitors}")

    def close(self):
        end_process(self.proc)
        shutil.rmtree(self.dir, ignore_errors=True)


def start(argv, **kw):
    return subprocess.Popen(argv, start_new_session=True, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kw)


def tint2_on_second(folder):
    config = os.path.join(folder, "tint2rc")
    with open(config, "w") as f:
        f.write(f"panel_items = C\npanel_monitor = 2\npanel_position = bottom center horizontal\n"
                f"panel_size = 100% {PANEL_H}\nstrut_policy = follow_size\npanel_layer = top\n"
                "time1_format = %H:%M\n")
    return start(["tint2", "-c", config])


def i3_with_bar_on_second(folder):
    # No tray in the bar: the pet's icon there would be a second window of its own.
    config = os.path.join(folder, "i3config")
    with open(config, "w") as f:
        f.write("# i3 config file (v4)\nfont pango:monospace 10\nfor_window [class=\".*\"] floating enable\n"
                f"bar {{\n  output DUMMY1\n  position bottom\n  height {PANEL_H}\n  status_command true\n  tray_output none\n}}\n")
    return start(["i3", "-c", config], env=dict(os.environ, HOME=folder))


def dock_top(name):
    """The top edge of the panel's window on the second monitor, once it is mapped there."""
    def probe():
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", name],
                             capture_output=True, text=True, timeout=10).stdout
        for window in map(int, out.split()):
            x, y, w, h = geometry(window)
            if x >= MONITOR[0] and w > 100 and h >= 16:
                return y
        return None
    return wait_until(probe, f"the {name} panel on the second monitor", timeout=30)


def on_two_monitors(pet, case, panel):
    out = artifacts_dir(f"monitors_{case}")
    w, h = MONITOR
    top = dock_top(panel)
    check(top < h, f"the panel at y {top}")
    area = {"x": w, "y": 0, "w": w, "h": top}
    # Across the seam, most of it on the second monitor.
    seam = {"x": w - 120, "y": 400}
    pet.env.update({"DISPLAY": os.environ["DISPLAY"], "XAUTHORITY": os.environ["XAUTHORITY"]})
    pet.write_prefs({"welcomed": True, "position": seam})
    pet.start()
    window = pet_window(pet)
    pet.wait_state(lambda s: s.get("action") is None, "the pet at rest")
    real_matches_page(pet, window, 1, "start")

    # Reset: home on the second monitor's work area, above the panel.
    debug(pet, "action", "reset-position")
    home = (w + w - 120 - WIN_W // 2, top - 6 - WIN_H + 5 * UNIT)
    try:
        wait_until(lambda: geometry(window)[:2] == home, "home on the second monitor", timeout=20)
    except AssertionError:
        check(False, f"home at {home} above the panel at y {top}: X has {geometry(window)}, "
                     f"the page {pet.try_dump().get('win')}, its work area {pet.try_dump().get('workArea')}")
    settle()
    screenshot(os.path.join(out, "home.png"))

    # A walk stays on the second monitor, its feet on the panel's edge.
    debug(pet, "pref", "wander=true")
    debug(pet, "speed", "3")
    plan = start_trip(pet, "walk")
    ground = top - WIN_H + 5 * UNIT
    check(w + 4 <= plan["targetX"] <= 2 * w - WIN_W - 4 and plan["targetY"] == ground,
          f"the walk's target on the second monitor above the panel: {plan}")
    pet.wait_state(lambda s: s["wander"]["trip"] is None, "the walk's end")
    _, real = real_matches_page(pet, window, 1, "after the walk")
    check(real[0] >= w and real[1] == ground, f"the walk ended on the second monitor on y {ground}: {real}")
    screenshot(os.path.join(out, "walked.png"))

    # Back at the seam: a bubble there spreads over both monitors, not squeezed into the part on
    # the second.
    pet.stop()
    pet.write_prefs({"welcomed": True, "position": seam})
    pet.start()
    real_matches_page(pet, pet_window(pet), 1, "at the seam again")
    debug(pet, "say", "hello")
    s = pet.wait_state(lambda s: s.get("bubbleBox") is not None and s.get("workArea") == area,
                       "the bubble and the second monitor's work area")
    box = s["bubbleBox"]
    screenshot(os.path.join(out, "seam.png"))
    check(box["x"] < w < box["x"] + box["w"], f"the bubble across the seam at x {w}: {box}")
    check(box["w"] > 160, f"the bubble wider than the window's part on the second monitor: {box}")


def settings_on_primary(pet):
    """The pointer on the second monitor: the settings window still opens centred on the primary."""
    xdotool("mousemove", MONITOR[0] + 600, 300)
    debug(pet, "open-settings", "")
    settings = window_titled(pet, "토브리 설정")
    x, y, sw, sh = wait_until(lambda: geometry(settings) if geometry(settings)[2] > 1 else None,
                              "the settings window's place")
    check_equal((x + sw // 2) // 20, (MONITOR[0] // 2) // 20, f"the settings window centred on the primary: {(x, y, sw, sh)}")


def needs(*tools):
    missing = [t for t in tools if shutil.which(t) is None]
    if not os.path.exists(DUMMY_DRIVER):
        missing.append("xserver-xorg-video-dummy")
    if os.geteuid() != 0:
        missing.append("root (Xorg on a dummy screen)")
    if missing:
        print(f"not here: {' '.join(missing)}", flush=True)
        sys.exit(77)


def case_openbox(pet):
    needs("Xorg", "xrandr", "openbox", "tint2")
    x = TwoMonitors()
    procs = []
    try:
        procs.append(_start_window_manager(["openbox", "--sm-disable"]))
        _wait_managing()
        procs.append(tint2_on_second(x.dir))
        on_two_monitors(pet, "openbox", "tint2")
        settings_on_primary(pet)
    finally:
        pet.stop()
        for proc in reversed(procs):
            end_process(proc)
        x.close()


def case_i3(pet):
    needs("Xorg", "xrandr", "i3", "i3bar")
    x = TwoMonitors()
    procs = []
    try:
        procs.append(i3_with_bar_on_second(x.dir))
        on_two_monitors(pet, "i3", "i3bar")
    finally:
        pet.stop()
        for proc in reversed(procs):
            end_process(proc)
        x.close()


CASES = {"openbox": case_openbox, "i3": case_i3}

if __name__ == "__main__":
    run_case(CASES)
