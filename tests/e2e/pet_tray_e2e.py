#!/usr/bin/env python3
"""End-to-end tests of the pet's native surfaces: the tray item on the session bus (read back as
a tray host would, through StatusNotifierItem and dbusmenu), the right-click menu, the global
shortcuts and the opener.

    dbus-run-session -- pet_tray_e2e.py <case> <tovri executable>
"""
import ctypes
import ctypes.util
import os
import re
import subprocess
import sys
import time

from desktop_session import Desktop, active_window, artifacts_dir, geometry, screenshot, selection_owner, settle, window_ids
from e2e_checks import check, check_equal, end_process, wait_until
from pet_harness import run_case, xdotool
from pet_window_e2e import BODY_ROW, FRAME_W, point_at, screen_point

HERE = os.path.dirname(os.path.abspath(__file__))
BODY = {"mint": (32, 191, 169), "pink": (242, 129, 152)}
INK = (19, 33, 44)

KO_MENU = [
    "집중 타이머 >", "  25분", "  50분", "  -", "  그만하기 (off)",
    "모양 >", "  [x] 토브리", "  [ ] 강아지", "  [ ] 고양이", "  [ ] 햄스터", "  [ ] 토끼", "  [ ] 곰", "  [ ] 병아리",
    "[ ] 숨기기", "-", "설정…", "종료",
]


def start(pet, prefs, stderr_path=None):
    """Starts the pet as the harness does, keeping its standard error when asked."""
    pet.write_prefs(dict({"welcomed": True}, **prefs))
    if stderr_path is None:
        return pet.start()
    err = open(stderr_path, "wb")
    real_popen = subprocess.Popen

    def popen(*args, **kwargs):
        kwargs["stderr"] = err
        return real_popen(*args, **kwargs)

    subprocess.Popen = popen
    try:
        pet.start()
    finally:
        subprocess.Popen = real_popen
        err.close()


# The tray, as a host sees it.

class Tray:
    def __init__(self, folder):
        import dbus
        self.dbus = dbus
        self.items = os.path.join(folder, "items")
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, "sni_watcher.py"), self.items],
                                     start_new_session=True, stdin=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(self.items + ".ready"), "the watcher on the bus")
        self.bus = dbus.SessionBus()

    def close(self):
        end_process(self.proc)

    def registered(self):
        try:
            with open(self.items) as f:
                return [line.split() for line in f if line.strip()]
        except OSError:
            return []

    def item(self):
        items = wait_until(self.registered, "a tray item registered")
        check_equal(len(items), 1, "tray items registered")
        return items[0]

    def props(self, item):
        obj = self.bus.get_object(item[0], item[1])
        return obj.GetAll("org.kde.StatusNotifierItem", dbus_interface="org.freedesktop.DBus.Properties")

    def menu(self, item):
        return self.bus.get_object(item[0], str(self.props(item)["Menu"]))

    def layout(self, item):
        _, root = self.menu(item).GetLayout(0, -1, [], dbus_interface="com.canonical.dbusmenu")
        return root

    def click(self, item, entry_id):
        self.menu(item).Event(entry_id, "clicked", self.dbus.Int32(0), self.dbus.UInt32(0),
                              dbus_interface="com.canonical.dbusmenu")


def outline(node, depth=0):
    """The menu as lines, in the form the page's own tests use; with the id of each line."""
    lines = []
    for child in node[2]:
        cid, props, _ = child
        pad = "  " * depth
        if props.get("visible", True) is False:
            continue
        if props.get("type") == "separator":
            lines.append((pad + "-", cid))
        elif props.get("children-display") == "submenu":
            lines.append((pad + str(props.get("label")) + " >", cid))
            lines += outline(child, depth + 1)
        elif props.get("toggle-type") == "checkmark":
            lines.append((pad + ("[x] " if props.get("toggle-state") == 1 else "[ ] ") + str(props.get("label")), cid))
        else:
            lines.append((pad + str(props.get("label")) + ("" if props.get("enabled", True) else " (off)"), cid))
    return lines


def icon_pixels(props):
    """The item's picture as (width, height, RGBA rows), from its icon file."""
    name = str(props["IconName"])
    path = name if name.startswith("/") else os.path.join(str(props["IconThemePath"]), name + ".png")
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, check=True,
                          timeout=10).stdout.split()
    w, h = int(size[0]), int(size[1])
    raw = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True, check=True, timeout=10).stdout
    return w, h, [[tuple(raw[(y * w + x) * 4:(y * w + x) * 4 + 4]) for x in range(w)] for y in range(h)]


def check_icon(props, colour, what):
    w, h, rows = icon_pixels(props)
    check_equal((w, h), (32, 32), f"{what}: picture size")
    opaque = [(x, y, px) for y, row in enumerate(rows) for x, px in enumerate(row) if px[3] > 0]
    check(bool(opaque), f"{what}: the picture shows something")
    colours = {px[:3] for _, _, px in opaque}
    check_equal(colours, {BODY[colour], INK}, f"{what}: the picture's colours")
    check(all(px[3] == 255 for _, _, px in opaque), f"{what}: painted pixels are opaque")
    # 14 cells a side scaled by 2 at offset 2, with a one-pixel outline.
    xs, ys = [x for x, _, _ in opaque], [y for _, y, _ in opaque]
    check_equal((min(xs), max(xs), min(ys), max(ys)), (1, 30, 1, 30), f"{what}: the figure's bounds")
    return rows


def case_tray(pet):
    out = artifacts_dir("tray")
    tray = Tray(pet.root)
    try:
        start(pet, {})
        item = tray.item()
        props = tray.props(item)
        check_equal(str(props["Id"]), "tovri", "the item's id")
        check_equal(str(props["Title"]), "토브리", "the item's title (its tooltip)")
        check_equal(str(props["Status"]), "Active", "the item's status")
        before = check_icon(props, "mint", "tovri in mint")
        lines = outline(tray.layout(item))
        check_equal([text for text, _ in lines], KO_MENU, "the menu in Korean")

        cat = dict((text, cid) for text, cid in lines)["  [ ] 고양이"]
        tray.click(item, cat)
        pet.wait_state(lambda s: s.get("shape") == "cat", "the pet a cat after the menu's entry")

        def ticked():
            texts = [t for t, _ in outline(tray.layout(item))]
            return "  [x] 고양이" in texts and "  [ ] 토브리" in texts
        wait_until(ticked, "the next menu ticks the cat")
        props = wait_until(lambda: (p := tray.props(item)) and str(p["IconName"]) != str(props["IconName"]) and p,
                           "a new tray picture")
        after = check_icon(props, "mint", "cat in mint")
        check(after != before, "the cat's picture differs from tovri's")

        # English texts after a change of language; the tooltip stays as it was made.
        pet.send({"debug": "pref", "value": "language=en"})
        wait_until(lambda: [t for t, _ in outline(tray.layout(item))][:1] == ["Focus timer >"], "the menu in English")
        en = [t for t, _ in outline(tray.layout(item))]
        check_equal(en, ["Focus timer >", "  25 min", "  50 min", "  -", "  Stop (off)", "Shape >", "  [ ] Tovri",
                         "  [ ] Dog", "  [x] Cat", "  [ ] Hamster", "  [ ] Rabbit", "  [ ] Bear", "  [ ] Chick",
                         "[ ] Hide", "-", "Settings…", "Quit"], "the menu in English")
        check_equal(str(tray.props(item)["Title"]), "토브리", "the tooltip after the change of language")
        pet.send({"debug": "pref", "value": "color=pink"})
        wait_until(lambda: icon_pixels(tray.props(item))[2] != after, "a pink picture")
        check_icon(tray.props(item), "pink", "cat in pink")

        # Settings opens its window; with play on, the play submenu opens the play window.
        def big_windows():
            return [w for w in window_ids(pid=pet.proc.pid) if geometry(w)[2] > 300]
        shown = len(big_windows())
        tray.click(item, dict(outline(tray.layout(item)))["Settings…"])
        wait_until(lambda: len(big_windows()) == shown + 1, "the settings window from the menu")
        pet.send({"debug": "pref", "value": "play=true"})
        wait_until(lambda: "  Dice" in dict(outline(tray.layout(item))), "the play submenu")
        tray.click(item, dict(outline(tray.layout(item)))["  Dice"])
        wait_until(lambda: len(big_windows()) == shown + 2, "the play window from the menu")
        settle()
        screenshot(os.path.join(out, "windows.png"))

        # Quit from the tray: the process ends and the stores are saved.
        quit_id = dict(outline(tray.layout(item)))["Quit"]
        tray.click(item, quit_id)
        wait_until(lambda: pet.proc.poll() is not None, "the pet ended by the menu's Quit", timeout=10)
        check_equal(pet.proc.returncode, 0, "exit code after Quit")
        check_equal(pet.prefs().get("shape"), "cat", "the stored shape after Quit")
        pet.proc = None
    finally:
        tray.close()


def case_left_behind(pet):
    """What a run killed with -9 left (its tray picture folder, the instance socket and its lock)
    is cleared by the next start, and Quit leaves nothing: only this user's folders of ended runs
    go, never another user's, nor what a link planted at such a name points to."""
    tmp = os.path.join(pet.root, "tmp")
    os.mkdir(tmp, 0o700)
    pet.env["TMPDIR"] = tmp
    run = pet.env["XDG_RUNTIME_DIR"]

    def tray_folders():
        return sorted(n for n in os.listdir(tmp) if n.startswith("tovri-tray-"))

    # Not this program's to remove: another user's folder, and a link to a folder of ours.
    others = os.path.join(tmp, "tovri-tray-nobody")
    os.mkdir(others, 0o700)
    open(os.path.join(others, "tovri-1.png"), "w").close()
    os.chown(others, 65534, 65534)
    target = os.path.join(pet.root, "kept")
    os.mkdir(target, 0o700)
    open(os.path.join(target, "tovri-1.png"), "w").close()
    os.symlink(target, os.path.join(tmp, "tovri-tray-linked"))
    planted = ["tovri-tray-linked", "tovri-tray-nobody"]

    tray = Tray(pet.root)
    try:
        start(pet, {})
        tray.item()
        crashed = wait_until(lambda: [n for n in tray_folders() if n not in planted], "the tray's folder")
        pet.proc.kill()
        pet.proc.wait(timeout=10)
        pet.proc = None
        check_equal([n for n in tray_folders() if n not in planted], crashed, "the folder stays after kill -9")

        # The tray goes off the bus with the killed pet; the next start registers a new item.
        with open(tray.items, "w"):
            pass
        start(pet, {})
        tray.item()
        now = wait_until(lambda: [n for n in tray_folders() if n not in planted and n not in crashed],
                         "the new run's tray folder")
        check_equal(tray_folders(), sorted(planted + now), "the killed run's folder removed at the next start")
        check(os.path.exists(os.path.join(others, "tovri-1.png")) and os.path.exists(os.path.join(target, "tovri-1.png")),
              "another user's folder and a link's target are left alone")

        quit_id = dict(outline(tray.layout(tray.item())))["종료"]
        tray.click(tray.item(), quit_id)
        wait_until(lambda: pet.proc.poll() is not None, "the pet ended by the menu's Quit")
        pet.proc = None
        check_equal(tray_folders(), planted, "no tray folder of the pet after Quit")
        # The sound library keeps a folder of its own there.
        check_equal([n for n in os.listdir(run) if "tovri" in n], [],
                    "nothing of the pet in the runtime folder after Quit (socket and lock)")
    finally:
        tray.close()


def case_right_click(pet):
    out = artifacts_dir("right_click")
    with Desktop():
        start(pet, {"position": {"x": 600, "y": 450}})
        window = wait_until(lambda: window_ids(pid=pet.proc.pid), "the pet window")[0]
        pet.wait_state(lambda s: s.get("action") is None, "the pet at rest")
        body = screen_point(geometry(window), 3, 1, FRAME_W // 2, BODY_ROW)
        point_at(pet, body, True)
        before = set(window_ids(pid=pet.proc.pid))
        xdotool("click", 3)
        def menu_window():
            # GTK's own small helper windows off the screen are not the menu.
            for w in window_ids(pid=pet.proc.pid):
                g = geometry(w)
                if w not in before and g[0] >= 0 and g[2] > 20:
                    return g
            return None
        mx, my, mw, mh = wait_until(menu_window, "a menu window")
        settle()
        screenshot(os.path.join(out, "menu.png"))
        check(abs(mx - body[0]) <= 4 and abs(my - body[1]) <= 4 or (mx <= body[0] <= mx + mw and my <= body[1] <= my + mh),
              f"the menu at the pointer {body}: it is at {mx},{my} {mw}x{mh}")
        check(mw > 60 and mh > 60, f"the menu's size {mw}x{mh}")
        # By keyboard: the third entry is Hide.
        for key in ("Down", "Down", "Down", "Return"):
            xdotool("key", key)
        s = pet.wait_state(lambda s: s.get("prefs", {}).get("hidden") is True, "hidden by the menu's entry")
        check_equal(s.get("peeking"), True, "peeking once hidden")
        settle()
        screenshot(os.path.join(out, "hidden.png"))


def demands_attention(window):
    out = subprocess.run(["xprop", "-id", str(window), "_NET_WM_STATE"], capture_output=True, text=True,
                         timeout=10).stdout
    return "_NET_WM_STATE_DEMANDS_ATTENTION" in out


def top_client(ids):
    """Which of the windows stands highest in the window manager's stacking list."""
    out = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], capture_output=True, text=True,
                         timeout=10).stdout
    order = [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]
    present = [w for w in order if w in ids]
    return present[-1] if present else None


def settings_front(pet, wm):
    """Settings… chosen in the tray's menu and in the pet's own menu, while another program has
    the focus, brings the settings window up in front and focused, the first time and again once
    the other program took the focus back."""
    out = artifacts_dir(f"settings_front_{wm}")
    with Desktop(window_manager=wm):
        tray = Tray(pet.root)
        other = None
        try:
            start(pet, {"position": {"x": 600, "y": 450}})
            item = tray.item()
            other = subprocess.Popen(["xev", "-geometry", "900x600+100+50", "-name", "tovri-focused-program"],
                                     start_new_session=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
            other_window = wait_until(lambda: window_ids(name="tovri-focused-program"), "the other program")[0]
            settings = None

            def focus_other():
                # As a click on it does.
                xdotool("mousemove", 150, 100)
                xdotool("click", 1)
                wait_until(lambda: active_window() == other_window, "the other program focused", timeout=20)

            def from_tray():
                tray.click(item, dict(outline(tray.layout(item)))["설정…"])

            def from_menu():
                window = wait_until(lambda: [w for w in window_ids(pid=pet.proc.pid) if geometry(w)[2] == 280],
                                    "the pet window")[0]
                pet.wait_state(lambda s: s.get("action") is None, "the pet at rest")
                point_at(pet, screen_point(geometry(window), 3, 1, FRAME_W // 2, BODY_ROW), True)
                xdotool("click", 3)
                time.sleep(0.5)
                # The second entry from the bottom.
                for key in ("Up", "Up", "Return"):
                    xdotool("key", key)

            for n, (how, choose) in enumerate((("the tray", from_tray), ("the tray again", from_tray),
                                               ("the pet's menu", from_menu))):
                focus_other()
                choose()
                if settings is None:
                    settings = wait_until(lambda: [w for w in window_ids(pid=pet.proc.pid)
                                                   if geometry(w)[2] > 300], "the settings window")[0]
                wait_until(lambda: active_window() == settings, f"from {how}: the settings window focused",
                           timeout=20)
                check(not demands_attention(settings), f"from {how}: no attention asked for")
                check_equal(top_client({settings, other_window}), settings, f"from {how}: in front")
                settle()
                screenshot(os.path.join(out, f"{n}-front.png"))
        finally:
            if other:
                end_process(other)
            tray.close()


def case_held_right_click(pet):
    """A right button held a moment as a hand does, then let go: the menu stays open."""
    out = artifacts_dir("held_right_click")
    for compositor in (False, True):
        with Desktop(compositor=compositor):
            xdotool("mousemove", 5, 5)
            stderr_path = os.path.join(pet.root, f"stderr-{compositor}.txt")
            start(pet, {"position": {"x": 600, "y": 450}}, stderr_path)
            window = wait_until(lambda: window_ids(pid=pet.proc.pid), "the pet window")[0]
            pet.wait_state(lambda s: s.get("action") is None, "the pet at rest")
            for hold in (0.05, 0.15, 0.3):
                what = f"{'with' if compositor else 'without'} a compositor, held {hold} s"
                body = screen_point(geometry(window), 3, 1, FRAME_W // 2, BODY_ROW)
                point_at(pet, body, True)
                before = set(window_ids(pid=pet.proc.pid))

                def menu_window():
                    for w in window_ids(pid=pet.proc.pid):
                        g = geometry(w)
                        if w not in before and g[0] >= 0 and g[2] > 60 and g[3] > 60:
                            return w
                    return None
                # One xdotool run, so starting a second one on a loaded machine does not lengthen the hold.
                xdotool("mousedown", 3, "sleep", hold, "mouseup", 3)
                menu = wait_until(menu_window, f"{what}: a menu window")
                # Long past the release, the menu is still on the screen.
                settle(1.0)
                check(menu in window_ids(pid=pet.proc.pid), f"{what}: the menu stays open after the release")
                screenshot(os.path.join(out, f"menu-{'composited' if compositor else 'bare'}-{hold}.png"))
                xdotool("key", "Escape")
                wait_until(lambda: menu not in window_ids(pid=pet.proc.pid), f"{what}: the menu closed by Escape")
            with open(stderr_path, encoding="utf-8", errors="replace") as f:
                check("no trigger event for menu popup" not in f.read(), "GTK has the menu's trigger event")
            pet.stop()


TINT2_CONFIG = """panel_items = S
panel_position = bottom center horizontal
panel_size = 100% 32
panel_background_id = 0
systray_padding = 4 4 4
systray_icon_size = 24
"""


def window_type(window):
    return subprocess.run(["xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE"], capture_output=True, text=True,
                          timeout=10).stdout


def tray_manager():
    """The window that holds the XEmbed tray's selection on screen 0; 0 while no panel holds it."""
    return selection_owner(b"_NET_SYSTEM_TRAY_S0")


def case_xembed_tooltip(pet):
    """No StatusNotifierWatcher on the bus: the icon sits in a panel's XEmbed tray (tint2), and
    the pointer resting on it shows the tooltip, a window of its own that X reports above the panel.
    A loaded machine may take long to start the panel and embed the icon, and may miss a hover:
    each is waited for generously, and the hover is tried again."""
    out = artifacts_dir("xembed_tooltip")
    config = os.path.join(pet.root, "tint2rc")
    with open(config, "w") as f:
        f.write(TINT2_CONFIG)
    with Desktop():
        panel = subprocess.Popen(["tint2", "-c", config], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 start_new_session=True, env=dict(os.environ, HOME=pet.root))
        try:
            # The tray is the panel's once it holds the selection; an icon made before would wait.
            wait_until(tray_manager, "the panel's tray", timeout=90)
            start(pet, {"position": {"x": 600, "y": 300}})

            # The pet stands far above the panel; which of its windows X lists first varies.
            def tray_icon():
                for w in window_ids(pid=pet.proc.pid):
                    x, y, width, height = geometry(w)
                    if y >= 800 - 32 and 8 <= width <= 48:
                        return x, y, width, height
                return None
            x, y, width, height = wait_until(tray_icon, "the tray icon embedded in the panel", timeout=120)
            before = set(window_ids(pid=pet.proc.pid))

            def tooltip():
                for w in window_ids(pid=pet.proc.pid):
                    if w not in before and "_NET_WM_WINDOW_TYPE_TOOLTIP" in window_type(w):
                        return w
                return None
            tip = None
            for attempt in range(6):
                # Off the icon, then a rest on it: GTK shows a tooltip after a still half second.
                xdotool("mousemove", 5, 5)
                xdotool("mousemove", x + width // 2, y + height // 2)
                xdotool("mousemove", x + width // 2 + 1, y + height // 2)
                try:
                    tip = wait_until(tooltip, f"the tray icon's tooltip (hover {attempt + 1})", timeout=15)
                    break
                except AssertionError:
                    continue
            check(tip is not None, "the tray icon's tooltip shows on a hover")
            if tip is None:
                return
            settle()
            screenshot(os.path.join(out, "tooltip.png"))
            tx, ty, tw, th = geometry(tip)
            check(tw > 20 and th > 10 and ty + th <= y, f"the tooltip shows above the panel ({tx},{ty} {tw}x{th})")
        finally:
            end_process(panel)


def shortcut_hides(pet):
    xdotool("key", "ctrl+alt+p")
    pet.wait_state(lambda s: s.get("prefs", {}).get("hidden") is True, "hidden by Ctrl+Alt+P")
    xdotool("key", "ctrl+alt+p")
    pet.wait_state(lambda s: s.get("prefs", {}).get("hidden") is False, "shown again by Ctrl+Alt+P")


def case_shortcuts(pet):
    start(pet, {})
    pet.wait_state(lambda s: s.get("shortcutsOk") is True, "both shortcuts registered")
    shortcut_hides(pet)
    pet.send({"debug": "pref", "value": "shortcuts=false"})
    pet.wait_state(lambda s: s.get("shortcutsOk") is False and s["prefs"]["shortcuts"] is False, "shortcuts off")
    xdotool("key", "ctrl+alt+p")
    time.sleep(0.5)
    check_equal(pet.state()["prefs"]["hidden"], False, "Ctrl+Alt+P with the shortcuts off")
    pet.send({"debug": "pref", "value": "shortcuts=true"})
    pet.wait_state(lambda s: s.get("shortcutsOk") is True, "shortcuts on again")
    shortcut_hides(pet)


def grab_ctrl_alt_p():
    """Another client holds Ctrl+Alt+P (with every lock variant); the connection stays open."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                             ctypes.c_int, ctypes.c_int]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    d = x11.XOpenDisplay(None)
    code = x11.XKeysymToKeycode(d, x11.XStringToKeysym(b"p"))
    for lock in (0, 2, 16, 18):  # none, CapsLock, NumLock (Mod2), both
        x11.XGrabKey(d, code, 4 | 8 | lock, x11.XDefaultRootWindow(d), 0, 1, 1)
    x11.XSync(d, 0)
    return d


def case_shortcut_taken(pet):
    held = grab_ctrl_alt_p()
    err = os.path.join(pet.root, "stderr.txt")
    start(pet, {}, stderr_path=err)
    s = pet.wait_state(lambda s: "shortcutsOk" in s, "a dump")
    time.sleep(0.5)
    s = pet.state()
    check_equal(s.get("shortcutsOk"), False, "shortcutsOk with Ctrl+Alt+P taken")
    check(pet.proc.poll() is None, "the pet keeps running")
    with open(err, errors="replace") as f:
        text = f.read()
    check("BadAccess" not in text and "X Window System error" not in text, f"no X error on stderr: {text[-500:]!r}")
    del held


CASES = {
    "tray": case_tray,
    "left_behind": case_left_behind,
    "right_click": case_right_click,
    "held_right_click": case_held_right_click,
    "xembed_tooltip": case_xembed_tooltip,
    "shortcuts": case_shortcuts,
    "shortcut_taken": case_shortcut_taken,
    **{f"settings_front_{wm}": (lambda pet, wm=wm: settings_front(pet, wm))
       for wm in ("openbox", "xfwm4", "kwin", "mutter", "i3")},
}

if __name__ == "__main__":
    run_case(CASES)
