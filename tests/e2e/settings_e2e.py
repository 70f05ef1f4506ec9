"""The settings window with the real executable under openbox: agent linking through the real
GTK dialog, a configuration that is not JSON, preferences both ways and across a restart, launch
at login, and every pane in both languages at the default and the minimum size.

The page's own debug aid (passed on by the pet while TOVRI_DEBUG_DIR is set) shows a pane and
writes settings.json: what the page shows, where each control is, and what sticks out.
"""
import json
import os
import re
import subprocess
import sys
import time

from desktop_session import Desktop, artifacts_dir, geometry, screenshot, settle, window_ids
from e2e_checks import check, check_equal, end_process, wait_until
from pet_harness import run_case, xdotool
from play_e2e import wait_play

TITLES = ("토브리 설정", "Tovri Settings")
PANES = ("look", "move", "notice", "ai", "today", "general")


def title(window):
    out = subprocess.run(["xprop", "-id", str(window), "_NET_WM_NAME"], capture_output=True, text=True,
                         timeout=10).stdout
    match = re.search(r'= "(.*)"', out)
    return match.group(1) if match else None


def titled(pet, *names):
    """The pet process's mapped window with one of the titles, or None."""
    ids = [w for w in window_ids(pid=pet.proc.pid) if title(w) in names]
    return ids[0] if ids else None


def open_settings(pet):
    pet.send({"debug": "open-settings", "value": None})
    return wait_until(lambda: titled(pet, *TITLES), "the settings window")


def page(pet, pane=None, check_fn=None, what="the settings page"):
    """The page's dump after showing `pane`; waits until `check_fn` holds for it."""
    def probe():
        data = pet.ask({"debug": "settings", "value": pane or ""}, "settings.json")
        return data if data is not None and (check_fn is None or check_fn(data)) else None

    return wait_until(probe, what, timeout=30)


def click(window, data, name):
    x0, y0, _, _ = geometry(window)
    spot = data["controls"].get(name)
    assert spot, f"no control {name} in {sorted(data['controls'])}"
    xdotool("mousemove", x0 + spot["x"], y0 + spot["y"])
    xdotool("click", 1)


def choose(pet, window, pane, name, taken):
    """Clicks a control until the page shows it taken. Each try reads where the control is
    afresh: a loaded machine may still be laying the pane out, or lose a click to a window
    openbox has only just placed. A switch is read before each click, so a late reading never
    turns it back."""
    for _ in range(3):
        data = page(pet, pane, lambda d: d["pane"] == f"pane-{pane}" and name in d["controls"],
                    f"{name} shown on {pane}")
        if taken(data):
            return
        click(window, data, name)
        try:
            page(pet, pane, taken, f"{name} taken")
            return
        except AssertionError:
            pass
    check(False, f"the page takes {name}")


def dialog(pet, name):
    return wait_until(lambda: titled(pet, name), f"the dialog {name!r}")


def answer_dialog(pet, name, key):
    window = dialog(pet, name)
    # Through the input extension to the focused window: GTK ignores sent key events.
    xdotool("windowactivate", "--sync", window)
    xdotool("key", key)
    wait_until(lambda: not titled(pet, name), f"the dialog {name!r} closed")


def agent_row(data, agent):
    return next((row for row in data["agents"] if row["id"] == agent), None)


def expected_hooks(exe, agent):
    if agent == "claude":
        events = [("UserPromptSubmit", "start"), ("Stop", "stop"), ("StopFailure", "error"), ("Notification", "notify"),
                  ("PermissionRequest", "permission"), ("SessionEnd", "end")]
        entry = lambda arg: {"type": "command", "command": exe, "args": ["--tovri-hook", "claude", arg], "timeout": 5}
    else:
        events = [("UserPromptSubmit", "start"), ("Stop", "stop"), ("PermissionRequest", "permission"),
                  ("Interrupt", "interrupt"), ("PreModelRequest", "request"), ("PostModelRequest", "model"),
                  ("SessionEnd", "end")]
        entry = lambda arg: {"type": "command", "command": f"{exe} --tovri-hook codex {arg}",
                             "timeout": 3 if arg == "interrupt" else 5}
    return {name: [{"hooks": [entry(arg)]}] for name, arg in events}


def link_and_unlink(pet, window, agent, name, file):
    original = '{\n  "model": "mine"\n}\n'
    with open(file, "w") as f:
        f.write(original)
    data = page(pet, "ai", lambda d: (agent_row(d, agent) or {}).get("text", "").endswith("연결 안 됨"),
                f"{name} shown not linked")
    mark = pet.said_count()
    click(window, data, f"agent:{agent}")
    answer_dialog(pet, f"{name}와 연결할까요?", "Return")
    page(pet, "ai", lambda d: (agent_row(d, agent) or {}).get("text", "").endswith("연결됨"), f"{name} shown linked")
    with open(file) as f:
        linked = json.load(f)
    check_equal(linked.get("model"), "mine", f"{name}: the user's own key kept")
    check_equal(linked.get("hooks"), expected_hooks(pet.exe, agent), f"{name}: the pet's hook entries")
    check(os.path.exists(file + ".tovri-backup"), f"{name}: the backup beside the file")
    said = f"{name}와 연결했어요"
    bubble = pet.wait_said(lambda b: said in b["text"], f"the pet says {said!r}", after=mark)
    if agent == "codex":
        check("hook을 검토할지" in bubble.get("text", ""), "Codex: the review sentence")

    data = page(pet, "ai")
    mark = pet.said_count()
    click(window, data, f"agent:{agent}")
    page(pet, "ai", lambda d: (agent_row(d, agent) or {}).get("text", "").endswith("연결 안 됨"), f"{name} unlinked")
    with open(file) as f:
        check_equal(json.load(f), json.loads(original), f"{name}: unlinking restores the file")
    pet.wait_said(lambda b: f"{name} 연결을 끊었어요" in b["text"], "the unlink bubble", after=mark)


def case_agents(pet):
    os.makedirs(os.path.join(pet.root, ".claude"))
    os.makedirs(os.path.join(pet.root, ".codex"))
    with Desktop(window_manager=True):
        pet.start()
        window = open_settings(pet)
        link_and_unlink(pet, window, "claude", "Claude Code", os.path.join(pet.root, ".claude", "settings.json"))
        link_and_unlink(pet, window, "codex", "Codex", os.path.join(pet.root, ".codex", "hooks.json"))


def case_not_json(pet):
    os.makedirs(os.path.join(pet.root, ".claude"))
    file = os.path.join(pet.root, ".claude", "settings.json")
    with open(file, "w") as f:
        f.write("{ not json")
    with Desktop(window_manager=True):
        pet.start()
        window = open_settings(pet)
        data = page(pet, "ai", lambda d: agent_row(d, "claude") is not None, "the Claude Code row")
        click(window, data, "agent:claude")
        answer_dialog(pet, "Claude Code와 연결할까요?", "Return")
        error = dialog(pet, "바꾸지 못했어요")
        settle(0.5)
        screenshot(os.path.join(artifacts_dir("settings_not_json"), "error-dialog.png"))
        xdotool("windowactivate", "--sync", error)
        xdotool("key", "Escape")
        wait_until(lambda: not titled(pet, "바꾸지 못했어요"), "the error dialog closed")
        with open(file) as f:
            check_equal(f.read(), "{ not json", "the damaged file left untouched")
        check(not os.path.exists(file + ".tovri-backup"), "no backup of a file that was not changed")
        page(pet, "ai", lambda d: agent_row(d, "claude")["text"].endswith("연결 안 됨"), "still not linked")


def case_prefs(pet):
    with Desktop(window_manager=True):
        pet.start()
        window = open_settings(pet)
        for pane, name, taken in (("look", "shape:cat", lambda d: d["shape"] == "cat"),
                                  ("look", "color:pink", lambda d: d["color"] == "pink"),
                                  ("look", "size:4", lambda d: d["size"] == "4"),
                                  ("move", "typing", lambda d: d["switches"].get("typing") is False)):
            choose(pet, window, pane, name, taken)
        prefs = lambda s: s.get("prefs") or {}
        pet.wait_state(lambda s: (prefs(s).get("shape"), prefs(s).get("color"), prefs(s).get("size"),
                                  prefs(s).get("typing")) == ("cat", "pink", 4, False), "the pet takes the page's changes")
        check_equal(pet.state().get("shape"), "cat", "the pet's own shape")
        data = page(pet, "general")
        subprocess.run(["xdotool", "mousemove", str(geometry(window)[0] + data["controls"]["language"]["x"]),
                        str(geometry(window)[1] + data["controls"]["language"]["y"])], check=True, timeout=10)
        # The select takes the keyboard: focus it and step to English (auto, ko, en).
        xdotool("click", 1)
        xdotool("key", "Escape")
        xdotool("key", "End")
        page(pet, None, lambda d: d["lang"] == "en" and d["title"] == "Tovri Settings", "the page in English at once")
        pet.wait_state(lambda s: prefs(s).get("language") == "en", "the pet takes the language")

        # A change made on the pet's side shows in the open page within a second.
        pet.send({"debug": "shape", "value": "dog"})
        started = time.monotonic()
        page(pet, None, lambda d: d["shape"] == "dog", "the page follows the pet")
        check(time.monotonic() - started < 2, "the page followed within a second or so")

        pet.stop()
        stored = pet.prefs()
        check_equal((stored.get("shape"), stored.get("color"), stored.get("size"), stored.get("typing"),
                     stored.get("language")), ("dog", "pink", 4, False, "en"), "stored preferences")
        pet.start()
        s = pet.state()
        check_equal((prefs(s).get("color"), prefs(s).get("language")), ("pink", "en"), "preferences after a restart")


def case_autostart(pet):
    entry = os.path.join(pet.root, "config", "autostart", "com.vandelcraftery.tovri.desktop")
    with Desktop(window_manager=True):
        pet.start()
        window = open_settings(pet)
        pet.send({"debug": "pref", "value": "language=en"})
        data = page(pet, "general", lambda d: d["autostart"] is False and d["lang"] == "en", "launch at login off")
        click(window, data, "autostart")
        wait_until(lambda: os.path.exists(entry), "the autostart entry")

        def entry_lines():
            with open(entry, encoding="utf-8") as f:
                return f.read().splitlines()

        lines = entry_lines()
        # Named as the pet speaks, with its icon; TryExec lets a desktop skip it once the program is gone.
        for line in [f'Exec="{pet.exe}"', f"TryExec={pet.exe}", "Name=Tovri", "Icon=com.vandelcraftery.tovri"]:
            check(line in lines, f"the entry has {line!r}: {lines}")
        done = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True, timeout=10)
        check_equal((done.returncode, done.stdout + done.stderr), (0, ""), "desktop-file-validate")
        page(pet, "general", lambda d: d["autostart"] is True, "launch at login on")
        # Another language renames the entry.
        pet.send({"debug": "pref", "value": "language=ko"})
        wait_until(lambda: "Name=토브리" in entry_lines(), "the entry renamed in Korean")
        click(window, data, "autostart")
        wait_until(lambda: not os.path.exists(entry), "the autostart entry removed")


def case_screens(pet):
    out = artifacts_dir("settings_screens")
    with Desktop(window_manager=True):
        pet.start()
        window = open_settings(pet)
        for language in ("ko", "en"):
            pet.send({"debug": "pref", "value": f"language={language}"})
            page(pet, None, lambda d: d["lang"] == language, f"the page in {language}")
            for w, h in ((660, 540), (560, 440)):
                xdotool("windowsize", "--sync", window, w, h)
                wait_until(lambda: geometry(window)[2:] == (w, h), f"the window at {w}x{h}")
                for pane in PANES:
                    data = page(pet, pane, lambda d: d["pane"] == f"pane-{pane}" and d["window"] == {"w": w, "h": h},
                                f"{pane} at {w}x{h}")
                    check(not data["overflow"], f"{language} {pane} {w}x{h}: {data['overflow']}")
                    settle(0.2)
                    subprocess.run(["import", "-window", str(window),
                                    os.path.join(out, f"{language}-{w}x{h}-{pane}.png")], check=True, timeout=20)


def xprop(window, name):
    return subprocess.run(["xprop", "-id", str(window), name], capture_output=True, text=True, timeout=10).stdout


def stacking():
    out = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], capture_output=True, text=True,
                         timeout=10).stdout
    return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]


def popup_menus(pet):
    return [w for w in window_ids(pid=pet.proc.pid) if "_NET_WM_WINDOW_TYPE_POPUP_MENU" in xprop(w, "_NET_WM_WINDOW_TYPE")]


def case_windows(pet):
    """The settings and play windows under openbox: ordinary windows in the taskbar, stacked as
    any other (one opened after them covers them), and without WebKit's browser menu."""
    out = artifacts_dir("settings_windows")
    with Desktop(window_manager=True):
        pet.start()
        settings = open_settings(pet)
        pet.send({"debug": "open-play", "value": "dice"})
        play = wait_until(lambda: titled(pet, "토브리 놀이", "Tovri Play"), "the play window")
        # Both pages loaded and drawn: a right click on a page that is not there yet proves nothing.
        page(pet)
        wait_play(pet, lambda s: s.get("tab") == "dice", "the play page on the dice")
        for window, name in ((settings, "settings"), (play, "play")):
            kind = xprop(window, "_NET_WM_WINDOW_TYPE")
            check("_NET_WM_WINDOW_TYPE_NORMAL" in kind or "not found" in kind, f"the {name} window's type: {kind}")
            state = xprop(window, "_NET_WM_STATE")
            for flag in ("ABOVE", "SKIP_TASKBAR", "SKIP_PAGER"):
                check(f"_NET_WM_STATE_{flag}" not in state, f"the {name} window is not {flag}: {state}")
        other = subprocess.Popen(["xmessage", "-geometry", "+0+0", "another program's window"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            shown = wait_until(lambda: window_ids(name="^xmessage$"), "the other window")[0]
            xdotool("windowactivate", shown)

            def covered():
                order = stacking()
                frames = [w for w in order if w in (settings, play, shown)]
                return frames and frames[-1] == shown
            wait_until(covered, "the other program's window above the settings and play windows")
            settle()
            screenshot(os.path.join(out, "stacked.png"))
        finally:
            end_process(other)
        # A right click on the page's background opens no menu of WebKit's own.
        for window, name in ((settings, "settings"), (play, "play")):
            xdotool("windowactivate", window)
            x, y, w, h = geometry(window)
            xdotool("mousemove", x + w // 2, y + h - 12)
            xdotool("click", 3)
            # Nothing to wait for: a menu would have come within this, even on a loaded machine.
            time.sleep(3)
            menus = popup_menus(pet)
            if menus:
                screenshot(os.path.join(out, f"{name}-menu.png"))
                xdotool("key", "Escape")
            check_equal(menus, [], f"no browser menu in the {name} window")


if __name__ == "__main__":
    run_case({
        "windows": case_windows,
        "agents": case_agents,
        "not_json": case_not_json,
        "prefs": case_prefs,
        "autostart": case_autostart,
        "screens": case_screens,
    })
