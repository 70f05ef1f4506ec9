#!/usr/bin/env python3
"""The settings window's GTK dialogs as a person reads them, through the accessibility bus: the link
confirmation keeps every word on one line (Korean is not broken between syllables), and the error
for a configuration that is not JSON names the file to fix.

    dbus-run-session -- settings_dialog_e2e.py <case> <tovri executable>
"""
import os
import time

from desktop_session import Desktop, artifacts_dir, screenshot
from e2e_checks import check, wait_until
from pet_harness import run_case, xdotool
from settings_e2e import agent_row, click, dialog, open_settings, page, titled

import gi  # noqa: E402  (Debian's python3-gi)

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def labels(pid):
    """Each label of the process's windows as the lines it is laid out in."""
    found = []

    def walk(node):
        try:
            role = node.get_role_name()
        except gi.repository.GLib.Error:
            return
        if role == "label":
            count = Atspi.Text.get_character_count(node)
            lines, starts, offset = [], set(), 0
            while offset < count:
                line = Atspi.Text.get_string_at_offset(node, offset, Atspi.TextGranularity.LINE)
                if line.start_offset not in starts:
                    starts.add(line.start_offset)
                    lines.append(line.content)
                offset = max(line.end_offset, offset + 1)
            found.append(lines)
        for i in range(node.get_child_count()):
            walk(node.get_child_at_index(i))

    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_process_id() == pid:
            walk(app)
    return found


def dialog_lines(pet, needle):
    """The lines of the dialog label whose text holds `needle`."""
    def probe():
        for lines in labels(pet.proc.pid):
            if needle in "".join(lines):
                return lines
        return None
    return wait_until(probe, f"a dialog label with {needle!r}", timeout=20)


def close_dialog(pet, window, name):
    xdotool("windowactivate", "--sync", window)
    xdotool("key", "Escape")
    wait_until(lambda: not titled(pet, name), f"the dialog {name!r} closed")


def case_link_words(pet):
    os.makedirs(os.path.join(pet.root, ".claude"))
    out = artifacts_dir("settings_dialog")
    with Desktop(window_manager=True):
        pet.start()
        window = open_settings(pet)
        data = page(pet, "ai", lambda d: agent_row(d, "claude") is not None, "the Claude Code row")
        click(window, data, "agent:claude")
        name = "Claude Code와 연결할까요?"
        asked = dialog(pet, name)
        lines = dialog_lines(pet, "백업")
        time.sleep(0.3)
        screenshot(os.path.join(out, "link-confirmation.png"))
        for before, after in zip(lines, lines[1:]):
            check(before == "" or before[-1].isspace() or after == "" or after[0].isspace(),
                  f"a word broken across lines: {before!r} / {after!r}")
        close_dialog(pet, asked, name)


def case_not_json_file(pet):
    os.makedirs(os.path.join(pet.root, ".claude"))
    with open(os.path.join(pet.root, ".claude", "settings.json"), "w") as f:
        f.write("{ not json")
    with Desktop(window_manager=True):
        pet.start()
        window = open_settings(pet)
        data = page(pet, "ai", lambda d: agent_row(d, "claude") is not None, "the Claude Code row")
        click(window, data, "agent:claude")
        name = "Claude Code와 연결할까요?"
        asked = dialog(pet, name)
        xdotool("windowactivate", "--sync", asked)
        xdotool("key", "Return")
        error = dialog(pet, "바꾸지 못했어요")
        text = "".join(dialog_lines(pet, "를 기대했다"))
        check(text.startswith("~/.claude/settings.json: ") and "번째 글자에서" in text,
              f"the error does not name the file: {text!r}")
        close_dialog(pet, error, "바꾸지 못했어요")


if __name__ == "__main__":
    run_case({
        "link_words": case_link_words,
        "not_json_file": case_not_json_file,
    })
