#!/usr/bin/env python3
"""Self-update end to end: a pet installed from the build into a temporary prefix checks a
loopback update server of the test's own (signed with the test key), announces the offered
version, and installs it: replaced and restarted. Bad updates leave the installation byte for
byte as it was and the pet running with the failure's text.

`update_e2e.py <case> <tovri executable of the build>` (the dev build: it reads the endpoint from
TOVRI_UPDATER_ENDPOINT and carries the test key).
"""
import base64
import hashlib
import http.server
import io
import json
import os
import subprocess
import sys
import tarfile
import threading

sys.path.insert(0, os.path.dirname(__file__))
from e2e_checks import check, check_equal, wait_until  # noqa: E402
from pet_harness import run_case  # noqa: E402

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
FIXTURES = os.path.join(SOURCE, "tests", "fixtures", "updater")
PLATFORM = "linux-" + os.uname().machine
NEW_VERSION = "99.0.0"


class UpdateServer:
    """Serves /latest.json and /update.tar.gz from memory; `cut` stops the archive halfway."""

    def __init__(self):
        self.files = {}
        self.cut = False
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                body = server.files.get(self.path)
                if body is None:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                if self.path.endswith(".tar.gz") and server.cut:
                    body = body[: len(body) // 2]
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()
        self.base = f"http://127.0.0.1:{self.httpd.server_address[1]}"

    def offer(self, archive, signature, version=NEW_VERSION, url=None):
        self.files["/update.tar.gz"] = archive
        self.files["/latest.json"] = json.dumps({
            "version": version,
            "platforms": {PLATFORM: {"url": url or self.base + "/update.tar.gz",
                                     "signature": base64.b64encode(signature).decode()}},
        }).encode()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def sign(pet, archive, key="test.key"):
    path = os.path.join(pet.root, "to-sign")
    with open(path, "wb") as f:
        f.write(archive)
    subprocess.run(["minisign", "-S", "-s", os.path.join(FIXTURES, key), "-m", path, "-x", path + ".minisig",
                    "-t", "test update"], check=True, timeout=30, stdout=subprocess.DEVNULL)
    with open(path + ".minisig", "rb") as f:
        return f.read()


def archive_of(prefix, marker=b"new", extra=None):
    """The installation at `prefix` as an update archive, with a marker file of the new version."""
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w:gz", format=tarfile.GNU_FORMAT) as tar:
        tar.add(prefix, arcname="tovri")
        info = tarfile.TarInfo("tovri/share/update-marker")
        info.size = len(marker)
        tar.addfile(info, io.BytesIO(marker))
        for member, data in (extra or []):
            tar.addfile(member, io.BytesIO(data))
    return out.getvalue()


def tree_digest(prefix):
    digest = hashlib.sha256()
    for folder, dirs, files in sorted(os.walk(prefix)):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            digest.update(os.path.relpath(path, prefix).encode())
            with open(path, "rb") as f:
                digest.update(hashlib.sha256(f.read()).digest())
    return digest.hexdigest()


def installed(pet, server):
    build = os.path.dirname(pet.exe)
    prefix = os.path.join(pet.root, "opt", "tovri")
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, timeout=120,
                   stdout=subprocess.DEVNULL)
    pet.exe = os.path.join(prefix, "bin", "tovri")
    pet.env["TOVRI_UPDATER_ENDPOINT"] = server.base + "/latest.json"
    return prefix


def read_port_file(pet):
    try:
        with open(os.path.join(pet.app_data, "hook-port")) as f:
            return f.read().split()
    except OSError:
        return None


def install_and_restart(pet):
    server = UpdateServer()
    try:
        prefix = installed(pet, server)
        archive = archive_of(prefix)
        server.offer(archive, sign(pet, archive))
        pet.write_prefs({"shape": "cat", "welcomed": True})
        pet.start()
        # The start-up check finds the new version and announces it.
        state = pet.wait_state(lambda s: (s.get("bubble") or {}).get("caption") == "v" + NEW_VERSION,
                               "the announcement of the new version")
        check_equal((state.get("bubble") or {}).get("text"), "새 버전이 나왔어요. 누르면 업데이트해요",
                    "the announcement's text")
        old_port = read_port_file(pet)
        pid = pet.proc.pid
        pet.send({"debug": "install-update", "value": None})
        # Replaced and restarted: the same process id (the new executable takes its place), a new
        # hook-port file, the marker of the new installation.
        wait_until(lambda: (read_port_file(pet) or old_port) != old_port, "a rewritten hook-port file", timeout=60)
        check(os.path.exists(os.path.join(prefix, "share", "update-marker")), "the new installation is in place")
        check_equal(pet.proc.poll(), None, "the pet runs")
        check_equal(pet.proc.pid, pid, "the new start took the old process's place")
        port, pet.token = read_port_file(pet)
        pet.port = int(port)
        state = pet.wait_state(lambda s: s.get("shape") == "cat", "the restarted pet with its preferences")
        check_equal(state.get("prefs", {}).get("shape"), "cat", "the preferences survived")
        leftovers = sorted(n for n in os.listdir(os.path.dirname(prefix)) if n != "tovri")
        check_equal(leftovers, [], "nothing is left beside the installation")
    finally:
        server.close()


def bad_updates(pet):
    server = UpdateServer()
    try:
        prefix = installed(pet, server)
        # Bad updates never get installed: a small archive shows each fault as well as a real one.
        small = os.path.join(pet.root, "small", "tovri")
        os.makedirs(os.path.join(small, "bin"))
        with open(os.path.join(small, "bin", "tovri"), "w") as f:
            f.write("#!/bin/sh\n")
        os.chmod(os.path.join(small, "bin", "tovri"), 0o755)
        good = archive_of(small)
        server.offer(good, sign(pet, good), version="0.0.1")  # nothing newer at start-up
        pet.start()
        before = tree_digest(prefix)

        wrong = bytearray(good)
        wrong[len(wrong) // 2] ^= 0x40
        dots = tarfile.TarInfo("tovri/../escaped")
        dots.size = 1
        absolute = tarfile.TarInfo("/tmp/tovri-e2e-absolute")
        absolute.size = 1
        with_dots = archive_of(small, extra=[(dots, b"x")])
        with_absolute = archive_of(small, extra=[(absolute, b"x")])
        truncated = good[: len(good) - 40]
        cases = [
            ("a wrong signature", bytes(wrong), sign(pet, good), False, "does not match"),
            ("a signature by another key", good, sign(pet, good, "other.key"), False, "another key"),
            ("a truncated archive", truncated, sign(pet, truncated), False, "archive"),
            ("a `..` member", with_dots, sign(pet, with_dots), False, "outside its folder"),
            ("an absolute member", with_absolute, sign(pet, with_absolute), False, "outside its folder"),
            ("a server that stops mid-download", good, sign(pet, good), True, "failed"),
        ]
        for what, archive, signature, cut, says in cases + [("a 404 artifact", good, sign(pet, good), False, "404")]:
            server.cut = cut
            server.offer(archive, signature)
            if what == "a 404 artifact":
                del server.files["/update.tar.gz"]
            stamp = pet.state().get("prefs", {}).get("lastUpdateCheck")
            pet.send({"debug": "check-update", "value": None})
            pet.wait_state(lambda s, stamp=stamp: s.get("prefs", {}).get("lastUpdateCheck") != stamp,
                           f"{what}: the check")
            pet.send({"debug": "install-update", "value": None})
            state = pet.wait_state(lambda s, says=says: says in (s.get("updateError") or ""), f"{what}: failed-install")
            check(says in (state.get("updateError") or ""), f"{what}: the error text {state.get('updateError')!r}")
            check_equal(tree_digest(prefix), before, f"{what}: the installation is as it was")
            check_equal(pet.proc.poll(), None, f"{what}: the pet runs")
            check(not os.path.exists(os.path.join(pet.root, "opt", "escaped")), f"{what}: nothing escaped")
            check(not os.path.exists("/tmp/tovri-e2e-absolute"), f"{what}: nothing at the absolute path")
            # The next case's error must be its own.
            pet.send({"debug": "replaceable", "value": None})
            pet.wait_state(lambda s: s.get("updateError") == "replaceable=true", "the error text reset")
    finally:
        server.close()


if __name__ == "__main__":
    run_case({"install_and_restart": install_and_restart, "bad_updates": bad_updates})
