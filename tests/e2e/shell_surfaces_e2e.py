#!/usr/bin/env python3
"""End-to-end tests of the shell's opener and of the native surfaces' answers to bad input, on
the shell's test host: the page asks, the host's standard output carries the answers back.

    shell_surfaces_e2e.py <case> <test host> <pages folder>
"""
import json
import os
import stat
import sys

from e2e_checks import check, check_equal, failures, wait_until
from shell_e2e import CASE, Home, Host


def ask(host, what, cmd, args, args_script=None):
    """Invokes the command from the page and gives its answer ({ok, value} or {ok, error}); the
    arguments are `args`, or what the page's script `args_script` makes."""
    made = args_script if args_script is not None else json.dumps(args)
    host.script(
        f"window.__TOVRI__.invoke({json.dumps(cmd)}, {made}).then("
        f"(value) => ({{ ok: true, value }}), (error) => ({{ ok: false, error }})).then("
        f"(answer) => window.__TOVRI__.invoke('report', {{ what: {json.dumps(what)}, value: answer }}))")
    return host.report(what)


def recording_browser(home):
    """The desktop's handler of https addresses: a script that writes the address it gets."""
    apps = os.path.join(home.data, "applications")
    os.makedirs(apps, exist_ok=True)
    record = os.path.join(home.dir.name, "opened.txt")
    script = os.path.join(home.dir.name, "browser.sh")
    with open(script, "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{record}"\n')
    os.chmod(script, stat.S_IRWXU)
    with open(os.path.join(apps, "recorder.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Recorder\n"
                f"Exec={script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n")
    config = home.env["XDG_CONFIG_HOME"]
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\nx-scheme-handler/https=recorder.desktop\n"
                "x-scheme-handler/http=recorder.desktop\n")
    # Only this home's handlers: none of the machine's.
    home.env["XDG_DATA_DIRS"] = home.data
    home.env["XDG_CONFIG_DIRS"] = config
    home.env["BROWSER"] = script
    return record


def case_opener(home):
    record = recording_browser(home)
    host = Host(home, "test.html?case=smoke")
    try:
        host.report("smoke")
        opened = ask(host, "open", "plugin:opener|open_url", {"url": "https://example.invalid/"})
        check_equal(opened, {"ok": True, "value": None}, "open_url of an https address")
        wait_until(lambda: os.path.exists(record) and open(record).read().strip(), "the browser stand-in called")
        with open(record) as f:
            check_equal(f.read().split(), ["https://example.invalid/"], "the address the browser got")
        for n, url in enumerate(["file:///etc/passwd", "javascript:alert(1)", "JAVASCRIPT:alert(1)",
                                 "https:///no-host", "not an address", 7]):
            answer = ask(host, f"refused-{n}", "plugin:opener|open_url", {"url": url})
            check(answer.get("ok") is False and answer.get("error"), f"open_url of {url!r} refused: {answer}")
        with open(record) as f:
            check_equal(len(f.read().split()), 1, "nothing else reached the browser")
    finally:
        host.close()


def case_bad_input(home):
    host = Host(home, "test.html?case=smoke")
    try:
        host.report("smoke")
        for n, (cmd, args, error) in enumerate([
            ("plugin:image|new", {"rgba": [0] * 15, "width": 2, "height": 2}, "15 bytes"),
            ("plugin:image|new", {"rgba": [256] * 4, "width": 1, "height": 1}, "byte 0"),
            ("plugin:image|new", {"rgba": [], "width": 0, "height": 1}, "width"),
            ("plugin:menu|new", {"items": [{"kind": "dial", "text": "x"}]}, "unknown kind"),
            ("plugin:menu|new", {"items": [{"kind": "item", "text": "x"}]}, "`id`"),
            ("plugin:menu|popup", {"rid": 999}, "no menu"),
            ("plugin:resources|close", {"rid": 999}, "no resource"),
            ("plugin:tray|set_menu", {"rid": 999, "menu": 1}, "no tray icon"),
            ("plugin:global-shortcut|register", {"shortcuts": ["Ctrl+Alt+Nope"]}, "invalid accelerator"),
            ("plugin:global-shortcut|register", {"shortcuts": "CommandOrControl+Alt+P+Q"}, "invalid accelerator"),
        ]):
            answer = ask(host, f"bad-{n}", cmd, args)
            check(answer.get("ok") is False and error in str(answer.get("error")), f"{cmd} {args}: {answer}")
        # Made in the page: a menu of 100,000 items, and arguments 5,000 levels deep to a facility
        # and to `emit`. Each is refused in time, and the host lives on.
        items = "Array.from({length: %d}, (_, i) => ({kind: 'item', id: 'i' + i, text: 'x'}))"
        deep = "(() => { let v = 1; for (let i = 0; i < 5000; i++) v = [v]; return %s; })()"
        for n, (cmd, made, error) in enumerate([
            ("plugin:menu|new", "{items: %s}" % (items % 100000), "more than 500 items"),
            ("plugin:menu|new", deep % "{items: v}", "nested deeper"),
            ("plugin:event|emit", deep % "{event: 'x', payload: v}", "nested deeper"),
        ]):
            answer = ask(host, f"large-{n}", cmd, None, made)
            check(answer.get("ok") is False and error in str(answer.get("error")), f"{cmd}: {answer}")
        most = ask(host, "most", "plugin:menu|new", None, "{items: %s}" % (items % 500))
        check(most.get("ok"), f"a menu of 500 items: {most}")
        # A good picture and menu still work afterwards, and a menu is told from a picture.
        image = ask(host, "image", "plugin:image|new", {"rgba": [255, 0, 0, 255], "width": 1, "height": 1})
        menu = ask(host, "menu", "plugin:menu|new", {"items": [{"kind": "item", "id": "a", "text": "하나"},
                                                             {"kind": "separator"}]})
        check(image.get("ok") and menu.get("ok"), f"a good picture and menu: {image}, {menu}")
        wrong = ask(host, "wrong", "plugin:menu|popup", {"rid": image.get("value")})
        check(wrong.get("ok") is False, f"a picture popped up as a menu: {wrong}")
        check_equal(ask(host, "close", "plugin:resources|close", {"rid": menu.get("value")}),
                    {"ok": True, "value": None}, "closing the menu")
        check(host.proc.poll() is None, "the host keeps running")
    finally:
        host.close()


def case_tray_missing(home):
    # An empty file found first in the loader's path stands for a tray library that will not load.
    folder = os.path.join(home.dir.name, "lib")
    os.makedirs(folder)
    open(os.path.join(folder, "libayatana-appindicator3.so.1"), "w").close()
    home.env["LD_LIBRARY_PATH"] = folder
    host = Host(home, "test.html?case=smoke")
    try:
        host.report("smoke")
        image = ask(host, "image", "plugin:image|new", {"rgba": [255, 0, 0, 255], "width": 1, "height": 1})
        menu = ask(host, "menu", "plugin:menu|new", {"items": [{"kind": "item", "id": "a", "text": "하나"}]})
        check(image.get("ok") and menu.get("ok"), f"a picture and a menu without the tray library: {image}, {menu}")
        args = {"id": "tovri", "icon": image.get("value"), "menu": menu.get("value"), "tooltip": "Tovri"}
        for n in range(2):
            answer = ask(host, f"tray-{n}", "plugin:tray|new", args)
            check(answer.get("ok") is False and "libayatana-appindicator3" in str(answer.get("error")),
                  f"tray|new without the tray library, try {n + 1}: {answer}")
        check_equal(ask(host, "close", "plugin:resources|close", {"rid": menu.get("value")}),
                    {"ok": True, "value": None}, "closing the menu afterwards")
        check(host.proc.poll() is None, "the host keeps running")
    finally:
        host.close()


def main():
    home = Home()
    try:
        {"opener": case_opener, "bad_input": case_bad_input, "tray_missing": case_tray_missing}[CASE](home)
    except AssertionError as error:
        failures.append(str(error))
        print(f"FAILED: {error}", flush=True)
    finally:
        home.close()
    print(f"shell surfaces e2e {CASE}: {'passed' if not failures else f'{len(failures)} failed'}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
