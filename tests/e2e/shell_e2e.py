#!/usr/bin/env python3
"""End-to-end tests of the desktop shell's GTK module, run under Xvfb.

    shell_e2e.py <case> <test host> <pages folder>

The test host runs the shell with test pages; the pages report what they find as JSON lines on
the host's standard output, and standard input carries scripts into the pet page. Every process
a test starts runs in a session of its own and is ended by its id (its whole group, which holds
the web processes too).
"""
import json
import os
import queue
import re
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time

from e2e_checks import DEADLINE, check, check_equal, failures, wait_until

CASE, HOST, PAGES = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
CSP = ("default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
       "font-src 'self'; media-src 'self'; connect-src 'self' ipc: http://ipc.localhost "
       "https://api.open-meteo.com https://air-quality-api.open-meteo.com "
       "https://vandelcraftery.com")


class Home:
    """A private HOME with its XDG folders, removed afterwards."""

    def __init__(self):
        self.dir = tempfile.TemporaryDirectory(prefix="tovri-e2e-")
        root = self.dir.name
        self.data = os.path.join(root, "data")
        self.runtime = os.path.join(root, "run")
        os.mkdir(self.runtime, 0o700)
        self.env = dict(os.environ)
        self.env.update({
            "HOME": root,
            "XDG_DATA_HOME": self.data,
            "XDG_CONFIG_HOME": os.path.join(root, "config"),
            "XDG_CACHE_HOME": os.path.join(root, "cache"),
            "XDG_RUNTIME_DIR": self.runtime,
            "LANG": "ko_KR.UTF-8",
            "LANGUAGE": "",
            "LC_ALL": "",
            "LC_MESSAGES": "",
            # GTK and WebKit keep caches for the process's life; leak reports there are noise.
            "ASAN_OPTIONS": "detect_leaks=0",
        })
        self.app_data = os.path.join(self.data, "com.vandelcraftery.tovri")
        self.cwd = root

    def close(self):
        self.dir.cleanup()


class Host:
    def __init__(self, home, page, args=(), executable=HOST):
        self.records = []
        self.lines = queue.Queue()
        self.stderr = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(
            [executable, PAGES, page, *args], env=home.env, cwd=home.cwd, stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=self.stderr, start_new_session=True)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            try:
                self.lines.put(json.loads(line))
            except ValueError:
                self.lines.put({"unparsed": line.decode(errors="replace")})
        self.lines.put(None)

    def next_record(self, predicate, what, timeout=DEADLINE):
        """The first record (seen or arriving) for which predicate holds."""
        for record in self.records:
            if predicate(record):
                return record
        end = time.monotonic() + timeout
        while True:
            left = end - time.monotonic()
            if left <= 0:
                raise AssertionError(f"timed out waiting for {what}; records: {self.records}")
            try:
                record = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if record is None:
                self.lines.put(None)
                raise AssertionError(f"host ended before {what}; records: {self.records}; "
                                     f"stderr: {self.read_stderr()}")
            self.records.append(record)
            if "failure" == record.get("report", {}).get("what"):
                raise AssertionError(f"page failed: {record}")
            if predicate(record):
                return record

    def report(self, what, timeout=DEADLINE):
        record = self.next_record(lambda r: r.get("report", {}).get("what") == what, what, timeout)
        return record["report"]["value"]

    def report_after(self, what, seen):
        """The value of the report `what` after the first `seen` of them."""
        count = [0]

        def nth(record):
            if record.get("report", {}).get("what") != what:
                return False
            count[0] += 1
            return count[0] > seen

        return self.next_record(nth, what)["report"]["value"]

    def script(self, text):
        self.proc.stdin.write((text.replace("\n", " ") + "\n").encode())
        self.proc.stdin.flush()

    def wait_exit(self, timeout=DEADLINE):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("host did not end in time")

    def read_stderr(self):
        self.stderr.seek(0)
        return self.stderr.read().decode(errors="replace")[-4000:]

    def close(self):
        # The host and the web processes it started share its process group.
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
                self.proc.wait(timeout=10)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                pass
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait()


# The X tools read window names in the locale's encoding.
X_ENV = dict(os.environ, LC_ALL="C.UTF-8")


def x_windows(title):
    """The test host's X windows whose UTF-8 title is `title`."""
    out = subprocess.run(["xdotool", "search", "--class", os.path.basename(HOST)],
                         capture_output=True, text=True, env=X_ENV)
    wanted = f'_NET_WM_NAME(UTF8_STRING) = "{title}"'
    return [w for w in out.stdout.split() if wanted in xprop(w).splitlines()]


def xwininfo(window):
    return subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True, env=X_ENV).stdout


def xprop(window):
    return subprocess.run(["xprop", "-id", window], capture_output=True, text=True, env=X_ENV).stdout


def window_geometry(window):
    info = {}
    for line in xwininfo(window).splitlines():
        key, _, value = line.strip().partition(":")
        info[key] = value.strip()
    return info


# The cases.

def web_process_libraries(host):
    """The libraries mapped by the host's web processes (they share its process group)."""
    found = set()
    for pid in os.listdir("/proc"):
        if not pid.isdigit() or int(pid) == host.proc.pid:
            continue
        try:
            if os.getpgid(int(pid)) != host.proc.pid:
                continue
            with open(f"/proc/{pid}/maps") as f:
                found.update(os.path.basename(line.split()[-1]) for line in f if "/" in line)
        except OSError:
            continue
    return found


def page_sockets(host):
    """Stream sockets between the host and its web processes (`ss`, from the kernel's socket
    table): WebKit's own connections to them are of another kind."""
    web = set()
    for pid in os.listdir("/proc"):
        try:
            if pid.isdigit() and int(pid) != host.proc.pid and os.getpgid(int(pid)) == host.proc.pid:
                web.add(pid)
        except OSError:
            continue
    owners, peers = {}, {}
    for line in subprocess.run(["ss", "-xpH"], capture_output=True, text=True, check=True).stdout.splitlines():
        fields = line.split()
        if len(fields) < 8 or fields[0] != "u_str":
            continue
        owners[fields[5]] = set(re.findall(r"pid=(\d+)", line))
        peers[fields[5]] = fields[7]
    mine = str(host.proc.pid)
    return sum(1 for inode, pids in owners.items()
               if mine in pids and owners.get(peers[inode], set()) & web)


def lonely_host(home, with_module):
    """A copy of the test host in a folder of its own, with the shell module linked beside it
    when asked (and so without the web processes' extension folder)."""
    lonely = os.path.join(home.cwd, "bin")
    os.mkdir(lonely)
    copy = os.path.join(lonely, os.path.basename(HOST))
    with open(HOST, "rb") as source, open(copy, "wb") as target:
        target.write(source.read())
    os.chmod(copy, 0o755)
    if with_module:
        module = "libtovri-shell-gtk.so"
        os.symlink(os.path.join(os.path.dirname(HOST), module), os.path.join(lonely, module))
    return copy


def case_bridge(home):
    check_bridge(home, Host(home, "test.html?case=bridge"), extension=True)


def case_bridge_without_extension(home):
    # Without the web processes' extension the host's scripts go through WebKit's evaluation.
    host = Host(home, "test.html?case=bridge", executable=lonely_host(home, with_module=True))
    check_bridge(home, host, extension=False)


def check_bridge(home, host, extension):
    try:
        setup = host.next_record(lambda r: "setup" in r, "setup")
        check(setup["pet"], "the pet window exists at setup")

        # The pet window: there, hidden, titled with the product name, not taking focus.
        windows = wait_until(lambda: x_windows("토브리"), "the pet window")
        check_equal(len(windows), 1, "pet windows")
        check("IsUnMapped" in xwininfo(windows[0]), "the pet window starts hidden")
        props = xprop(windows[0])
        check('_NET_WM_NAME(UTF8_STRING) = "토브리"' in props, "pet title in _NET_WM_NAME")
        check("_MOTIF_WM_HINTS" in props, "the pet window asks for no decorations")

        found = host.report("bridge")
        check_equal(found["label"], "pet", "bridge label")
        check_equal(found["post_left"], "undefined", "the desktop's post function taken off the window")
        check_equal(found["language"], "ko-KR", "navigator.language under LANG=ko_KR.UTF-8")
        check_equal(found["echo"], {"ok": True, "value": {"list": [1, "둘", None], "nested": {"ok": True}}},
                    "host command answer")
        check_equal(found["unknown"], {"ok": False, "error": "command no_such_command not found"},
                    "unknown host command")
        check_equal(found["version"], {"ok": True, "value": "0.8.0"}, "app version")
        check_equal(found["name"], {"ok": True, "value": "토브리"}, "app name")
        check_equal(found["identifier"], {"ok": True, "value": "com.vandelcraftery.tovri"}, "identifier")
        check_equal(found["not_granted"],
                    {"ok": False, "error": "plugin:window|is_visible not allowed"}, "ungranted facility")
        check_equal(found["chain"]["last"], {"i": 199}, "the last of a chain of calls")
        check_equal(found["burst"], 0, "calls made at one go answered wrongly")
        check_equal(found["large"], [1, "large", 2], "a call of 1.2 MB each way among others")
        check_equal(found["after_large"], {"ok": True, "value": {"after": "large"}}, "a call after the large one")
        check_equal(found.get("notify"), None, "a one-way call gives nothing back")
        check_equal(found["one_way"], "sent", "a one-way call's event")
        check_equal(found["after_notify"], {"ok": True, "value": {"after": True}}, "a call after one-way calls")
        check_equal(found["heard"], 20, "events heard by listeners added as their listen was answered")
        check(found["chain"]["ms"] < 10000, f"200 calls one after another took {found['chain']['ms']} ms")
        check_equal("libtovri-page-channel.so" in web_process_libraries(host), extension,
                    "the web processes' extension loaded")
        check_equal(found["ping"], {"event": "ping", "id": found["ping_listener"],
                                    "payload": {"n": 1, "text": "안녕"}}, "event envelope")
        check_equal(found["pong"]["payload"], [3], "emit_to from a page")
        check_equal(found["pings_after_unlisten"], 1, "no event after unlisten")
        check_equal(found["page_status"], 200, "page status")
        check_equal(found["page_csp"], CSP, "policy header on pages")
        check_equal(found["script_csp"], None, "no policy header on scripts")
        check_equal(found["missing_status"], 404, "unknown path")
        check_equal(found["frame"], {"bridge": "undefined", "posted": True}, "frame without the bridge")
        check_equal(found["stranger"], {"ok": True, "value": None}, "window built at run time")
        check_equal(found["stranger_again"],
                    {"ok": False, "error": "a window with the label `stranger` already exists"},
                    "second window with one label")

        stranger = host.report("stranger")
        check_equal(stranger["label"], "stranger", "stranger label")
        check_equal(stranger["version"],
                    {"ok": False, "error": "plugin:app|version not allowed"}, "facility for an unknown label")
        check_equal(stranger["listen"],
                    {"ok": False, "error": "plugin:event|listen not allowed"}, "listen for an unknown label")
        check_equal(stranger["echo"], {"ok": True, "value": {"fine": True}}, "host command from any label")
        # With the extension each page (the pet's and the stranger's) talks over a socket of its own
        # (the page's end may be on its way to the web process for a moment).
        sockets = 2 if extension else 0
        wait_until(lambda: page_sockets(host) == sockets, f"{sockets} page sockets to the web processes")

        host.script("where()")
        check_equal(host.report("still-here"), "tovri://localhost/test.html?case=bridge",
                    "navigation off the app origin refused")
        leaks = [r for r in host.records if r.get("report", {}).get("what") == "frame-leak"]
        check_equal(leaks, [], "posts without the bridge's token")
    finally:
        host.close()


def case_windows(home):
    host = Host(home, "test.html?case=windows")
    try:
        found = host.report("windows")
        check_equal(found["scale"], 1, "scale factor")
        check_equal(found["size_before"], {"width": 300, "height": 160}, "pet size from the window record")
        check_equal(found["set_size"], {"ok": True, "value": None}, "set_size")
        check(not found["bad_size"]["ok"] and "width" in found["bad_size"]["error"], "set_size checks its arguments")
        check_equal(found["size_after"], {"width": 320, "height": 200}, "size of a fixed-size window set by the page")
        check_equal([r["ok"] for r in found["bad_shapes"]], [False] * 4, "set_shape checks its rectangles")
        check("rects" in found["bad_shapes"][0]["error"], "set_shape names the bad argument")
        check_equal(found["shape"], {"ok": True, "value": True}, "set_shape: the window may be cut without a compositor")
        screen = {"position": {"x": 0, "y": 0}, "size": {"width": 1280, "height": 800}}
        check_equal(len(found["monitors"]), 1, "monitors")
        for key in ("primary", "current"):
            monitor = found[key]
            check(monitor is not None, f"{key} monitor")
            if monitor:
                check_equal(monitor["position"], screen["position"], f"{key} monitor position")
                check_equal(monitor["size"], screen["size"], f"{key} monitor size")
                check_equal(monitor["scaleFactor"], 1, f"{key} monitor scale")
                check("workArea" in monitor, f"{key} monitor work area")
        check(set(found["cursor"]) == {"x", "y"}, "cursor position")
        check_equal(found["moved"], {"x": 40, "y": 50}, "moved event")
        check_equal(found["outer_position"], {"x": 40, "y": 50}, "outer position after set_position")
        check_equal(found["inner_position"], {"x": 40, "y": 50}, "inner position without a frame")
        check_equal(found["outer_size"], {"width": 320, "height": 200}, "outer size without a frame")

        # The pet window once shown: kept above, out of the taskbar and pager, on all desktops.
        pet = x_windows("토브리")[0]
        props = xprop(pet)
        for state in ("ABOVE", "SKIP_TASKBAR", "SKIP_PAGER", "STICKY"):
            check(f"_NET_WM_STATE_{state}" in props, f"pet window state {state}")
        check("IsViewable" in xwininfo(pet), "the pet window shows")
        check("Client accepts input or input focus: False" in props, "the pet window takes no focus")

        # The settings window: built from another thread, with its size and title.
        check_equal(found["settings"], {"ok": True, "value": None}, "settings window built")
        check_equal(found["settings_again"]["ok"], False, "settings window refused the second time")
        check_equal(found["other_window"], {"ok": True, "value": {"width": 660, "height": 540}},
                    "window call naming another window")
        settings = wait_until(lambda: x_windows("토브리 설정"), "the settings window")
        geometry = wait_until(lambda: (g := window_geometry(settings[0])) and
                              g.get("Map State") == "IsViewable" and g, "the settings window shown")
        check_equal((geometry["Width"], geometry["Height"]), ("660", "540"), "settings window size")

        host.script('setTitle("settings", "토브리 설정 2")')
        check_equal(host.report("titled"), "토브리 설정 2", "set_title answered")
        check_equal(x_windows("토브리 설정 2"), settings, "set_title on another window")

        # Clicks reach the window, then pass through it while it ignores the pointer.
        host.report("clicks-ready")
        click = ["xdotool", "mousemove", "--sync", "100", "120", "click", "1"]
        subprocess.run(click, check=True)
        check_equal(host.report("mousedown"), {"n": 1, "ignoring": False}, "a click on the window")
        host.script("ignoreCursor(true)")
        host.next_record(lambda r: r.get("report") == {"what": "ignoring", "value": True}, "ignoring")
        subprocess.run(["xdotool", "mousemove", "300", "300"], check=True)
        subprocess.run(click, check=True)
        host.script("ignoreCursor(false)")
        host.next_record(lambda r: r.get("report") == {"what": "ignoring", "value": False},
                         "taking the pointer again")
        subprocess.run(["xdotool", "mousemove", "300", "300"], check=True)
        subprocess.run(click, check=True)
        host.report_after("mousedown", 1)
        downs = [r["report"]["value"] for r in host.records
                 if r.get("report", {}).get("what") == "mousedown"]
        check_equal(downs, [{"n": 1, "ignoring": False}, {"n": 2, "ignoring": False}],
                    "the click while ignoring passed through")

        host.script("quit(7)")
        check_equal(host.wait_exit(), 7, "exit code of process exit")
    finally:
        host.close()


def case_instance(home):
    first = Host(home, "test.html?case=smoke")
    try:
        first.report("smoke")
        socket_path = os.path.join(home.runtime, "com.vandelcraftery.tovri.sock")
        mode = stat.S_IMODE(os.stat(socket_path).st_mode)
        check_equal(mode & 0o077, 0, "socket is owner-only")

        second = Host(home, "test.html?case=smoke", ["--some-unknown-flag"])
        try:
            check_equal(second.wait_exit(), 0, "second start exits 0")
        finally:
            second.close()
        record = first.next_record(lambda r: "second_instance" in r, "second-instance callback")
        args = record["second_instance"]["args"]
        check_equal(args[1:], [PAGES, "test.html?case=smoke", "--some-unknown-flag"],
                    "arguments handed over")
        check_equal(os.path.realpath(record["second_instance"]["cwd"]), os.path.realpath(home.cwd),
                    "working folder handed over")
        check_equal(first.report("reopen"), None, "reopen reaches the page")
        check_equal(len(x_windows("토브리")), 1, "one pet window after the second start")
    finally:
        first.close()

    # A socket left by an instance that was killed does not stop the next start.
    killed = Host(home, "test.html?case=smoke")
    try:
        killed.report("smoke")
        os.killpg(killed.proc.pid, signal.SIGKILL)
        killed.wait_exit()
    finally:
        killed.close()
    after = Host(home, "test.html?case=smoke")
    try:
        after.report("smoke")
    finally:
        after.close()


def case_store(home):
    prefs = os.path.join(home.app_data, "prefs.json")
    writer = Host(home, "test.html?case=store-write")
    try:
        found = writer.report("stored")
        for result in found["bad_names"]:
            check(not result["ok"], f"store file outside the data folder refused: {result}")
        check(found["same_rid"], "loading a store twice gives its id")
        check_equal(found["delete"], True, "delete of a key")
        check_equal(found["delete_again"], False, "delete of a missing key")
        check_equal(found["get_missing"], {"exists": False, "value": None}, "get of a missing key")
        check_equal(found["has_size"], True, "has")
        check(not found["bad_rid"]["ok"], "unknown store id refused")

        # Written by itself after the quiet time, in one piece.
        content = wait_until(lambda: os.path.exists(prefs) and open(prefs).read(), "the store file")
        check_equal(list(json.loads(content).items()),
                    [("size", 3), ("position", {"x": 120, "y": 40}), ("weatherCity", None)],
                    "store file after the quiet time")
        check_equal(stat.S_IMODE(os.stat(prefs).st_mode), 0o600, "store file is owner-only")
        check_equal(stat.S_IMODE(os.stat(home.app_data).st_mode), 0o700, "data folder is owner-only")
        check_equal([f for f in os.listdir(home.app_data) if f.endswith(".tmp")], [],
                    "no temporary file left")

        writer.script("finish()")
        check_equal(writer.wait_exit(), 0, "exit through the process facility")
    finally:
        writer.close()
    check_equal(json.load(open(prefs)).get("last"), "at exit", "change just before exit saved")

    reader = Host(home, "test.html?case=store-read")
    try:
        found = reader.report("reloaded")
        check_equal(found["keys"], ["size", "position", "weatherCity", "last"], "keys after a restart")
        check_equal(found["position"], {"exists": True, "value": {"x": 120, "y": 40}}, "value after a restart")
        check_equal(found["weatherCity"], {"exists": True, "value": None}, "null value after a restart")
        # A change just before the program is told to end is written all the same.
        reader.script('setLast("terminated")')
        reader.report("set-last")
        os.kill(reader.proc.pid, signal.SIGTERM)
        check_equal(reader.wait_exit(), 128 + signal.SIGTERM, "exit code after SIGTERM")
    finally:
        reader.close()
    check_equal(json.load(open(prefs)).get("last"), "terminated", "change saved on SIGTERM")


def case_scaled(home):
    home.env["GDK_SCALE"] = "2"
    host = Host(home, "test.html?case=scaled")
    try:
        found = host.report("scaled")
        check_equal(found["scale"], 2, "scale factor")
        check_equal(found["size_before"], {"width": 600, "height": 320}, "physical size from the window record")
        check_equal(found["size_after"], {"width": 640, "height": 400}, "set_size in logical pixels")
        check_equal(found["moved"], {"x": 80, "y": 100}, "moved event in physical pixels")
        check_equal(found["outer_position"], {"x": 80, "y": 100}, "set_position in logical pixels")
        monitor = found["current"] or {}
        check_equal(monitor.get("scaleFactor"), 2, "monitor scale")
        check_equal(monitor.get("size"), {"width": 1280, "height": 800}, "monitor size in physical pixels")
    finally:
        host.close()


def case_start_failures(home):
    # No display to open.
    env = {k: v for k, v in home.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    run = subprocess.run([HOST, PAGES, "test.html"], env=env, cwd=home.cwd, capture_output=True,
                         text=True, timeout=DEADLINE)
    check_equal(run.returncode, 101, "exit code without a display")
    # (GTK may warn first about a locale the C library lacks.)
    check_equal(run.stderr.splitlines()[-1:], ["토브리를 시작하지 못했다: 화면(X11 디스플레이)에 연결하지 못했다"],
                "start failure text without a display")

    # No module beside the executable (nor in ../lib/tovri/).
    copy = lonely_host(home, with_module=False)
    run = subprocess.run([copy, PAGES, "test.html"], env=home.env, cwd=home.cwd,
                         capture_output=True, text=True, timeout=DEADLINE)
    check_equal(run.returncode, 101, "exit code without the module")
    check_equal(run.stderr, "토브리를 시작하지 못했다: 데스크톱 셸 모듈(libtovri-shell-gtk.so)을 찾지 못했다\n",
                "start failure text without the module")


def main():
    home = Home()
    try:
        {"bridge": case_bridge, "bridge_without_extension": case_bridge_without_extension,
         "windows": case_windows, "instance": case_instance,
         "store": case_store, "start_failures": case_start_failures,
         "scaled": case_scaled}[CASE](home)
    except AssertionError as error:
        failures.append(str(error))
        print(f"FAILED: {error}", flush=True)
    finally:
        home.close()
    print(f"shell e2e {CASE}: {'passed' if not failures else f'{len(failures)} failed'}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
