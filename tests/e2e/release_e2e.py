#!/usr/bin/env python3
"""The release layout: an installation made by `cmake --install` from the build the tests use,
started from its prefix, and the release files scripts/release makes from it.

`release_e2e.py <case> <tovri executable of the build>`. The cases reuse the build's artefacts
(nothing is rebuilt); packing the dev build's archive and .deb takes a few seconds.
"""
import glob
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from e2e_checks import check, check_equal, failures, wait_until  # noqa: E402
from pet_harness import run_case  # noqa: E402

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
FIXTURES = os.path.join(SOURCE, "tests", "fixtures", "updater")
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]
APP_ID = "com.vandelcraftery.tovri"
# The class GTK gives the windows of a program named tovri (WM_CLASS "tovri", "Tovri").
WM_CLASS = "Tovri"


def install(build, prefix):
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, timeout=120,
                   stdout=subprocess.DEVNULL)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def check_layout(prefix):
    for part in ["bin/tovri", "lib/tovri/libtovri-shell-gtk.so", "lib/tovri/libtovri-desktop-x11.so",
                 "lib/tovri/libtovri-updater.so", "lib/tovri/tovri-web-extension/libtovri-page-channel.so"]:
        check(os.path.isfile(os.path.join(prefix, part)), f"{part} is installed")
    check(os.access(os.path.join(prefix, "bin", "tovri"), os.X_OK), "bin/tovri is executable")
    check_equal(sorted(os.listdir(os.path.join(prefix, "bin"))), ["tovri"], "bin/ holds the executable alone")
    with open(os.path.join(prefix, "share", "applications", APP_ID + ".desktop"), encoding="utf-8") as f:
        entry = f.read()
    for line in ["[Desktop Entry]", "Type=Application", "Exec=tovri", "Icon=" + APP_ID, "Name[ko]=토브리",
                 "StartupWMClass=" + WM_CLASS]:
        check(line in entry.splitlines(), f"the desktop entry has {line!r}")
    done = subprocess.run(["desktop-file-validate", os.path.join(prefix, "share", "applications", APP_ID + ".desktop")],
                          capture_output=True, text=True, timeout=30)
    check_equal((done.returncode, done.stdout + done.stderr), (0, ""), "desktop-file-validate on the installed entry")
    for size in ICON_SIZES:
        icon = os.path.join(prefix, "share", "icons", "hicolor", f"{size}x{size}", "apps", APP_ID + ".png")
        check(os.path.isfile(icon) and png_size(icon) == (size, size), f"the {size}px icon is {size}x{size}")


def installed_pet(pet):
    """The installed pet starts from its prefix (its modules found in lib/tovri/) and, as an
    installation of its own, can replace itself; the same files in a shared prefix cannot."""
    build = os.path.dirname(pet.exe)
    prefix = os.path.join(pet.root, "opt", "tovri")
    install(build, prefix)
    check_layout(prefix)
    pet.exe = os.path.join(prefix, "bin", "tovri")
    pet.start()
    pet.send({"debug": "replaceable", "value": None})
    pet.wait_state(lambda s: s.get("updateError") == "replaceable=true", "app_replaceable true when installed")
    pet.stop()

    # A system-wide prefix: other programs share its bin/ (as /usr/bin), so the pet must not
    # swap the folder and sends the user to the download page instead.
    shared = os.path.join(pet.root, "usr")
    install(build, shared)
    with open(os.path.join(shared, "bin", "other-program"), "w") as f:
        f.write("#!/bin/sh\n")
    pet.exe = os.path.join(shared, "bin", "tovri")
    pet.start()
    pet.send({"debug": "replaceable", "value": None})
    pet.wait_state(lambda s: s.get("updateError") == "replaceable=false", "app_replaceable false in a shared prefix")


def release_files(build):
    """scripts/release from the build: the update archive, the .deb, the signature and the
    manifest, checked with tar, dpkg-deb and minisign itself."""
    with tempfile.TemporaryDirectory(prefix="tovri-release-e2e-") as out:
        subprocess.run([os.path.join(SOURCE, "scripts", "release"), "--build", build, "--out", out,
                        "--key", os.path.join(FIXTURES, "test.key"), "--base-url", "https://example.com/dl/"],
                       check=True, timeout=300, stdout=subprocess.DEVNULL)
        with open(os.path.join(SOURCE, "web", "package.json")) as f:
            version = json.load(f)["version"]
        names = sorted(os.listdir(out))
        archive = next((n for n in names if n.endswith(".tar.gz")), None)
        deb = next((n for n in names if n.endswith(".deb")), None)
        check_equal(archive, f"tovri-{version}-linux-{os.uname().machine}.tar.gz", "the archive's name")
        check(deb is not None and deb.startswith(f"tovri_{version}_"), f"the .deb's name {deb!r}")
        if archive is None or deb is None:
            return

        with tarfile.open(os.path.join(out, archive)) as tar:
            members = tar.getmembers()
        check(all(m.name == "tovri" or m.name.startswith("tovri/") for m in members), "every member is below tovri/")
        check(all(m.isfile() or m.isdir() for m in members), "plain files and folders only")
        check(all(m.uid == 0 and m.gid == 0 for m in members), "owned by 0")
        exe = next((m for m in members if m.name == "tovri/bin/tovri"), None)
        check(exe is not None and exe.mode & 0o111, "tovri/bin/tovri is there and executable")
        check(any(m.name == "tovri/lib/tovri/libtovri-shell-gtk.so" for m in members), "the shell module is there")

        deb_path = os.path.join(out, deb)
        info = subprocess.run(["dpkg-deb", "--field", deb_path, "Package", "Version"], check=True,
                              capture_output=True, text=True, timeout=60).stdout
        check_equal(info.split("\n")[:2], ["Package: tovri", f"Version: {version}"], "the .deb's fields")
        depends = subprocess.run(["dpkg-deb", "--field", deb_path, "Depends"], check=True, capture_output=True,
                                 text=True, timeout=60).stdout.strip().split(", ")
        names = [d.split(" ")[0] for d in depends]
        # From the binaries, with versions: the C and C++ runtimes and the libraries the modules
        # link. The tray library is loaded by name at run time and the emoji font draws agents'
        # titles: nothing else would pull them in.
        for package in ("libc6", "libstdc++6", "libglib2.0-0", "libgtk-3-0", "libwebkit2gtk-4.1-0",
                        "libsoup-3.0-0", "libarchive13", "libayatana-appindicator3-1", "fonts-noto-color-emoji"):
            check(package in names, f"the .deb depends on {package} ({depends})")
        # Versioned as the libraries' symbols files say (a few, such as libx11-6, name none).
        for package in ("libc6", "libglib2.0-0", "libwebkit2gtk-4.1-0", "libayatana-appindicator3-1"):
            versioned = [d for d in depends if re.fullmatch(re.escape(package) + r" \(>= [^)]+\)", d)]
            check(bool(versioned), f"{package} carries a version ({depends})")
        # Debian's own checker: no error and no warning.
        linted = subprocess.run(["lintian", "--tag-display-limit", "0", deb_path], capture_output=True, text=True,
                                timeout=600)
        complaints = [line for line in linted.stdout.splitlines() if line[:2] in ("E:", "W:")]
        check_equal(complaints, [], "lintian's errors and warnings")
        contents = subprocess.run(["dpkg-deb", "--contents", deb_path], check=True, capture_output=True,
                                  text=True, timeout=60).stdout
        for part in ["./usr/bin/tovri", "./usr/lib/tovri/libtovri-shell-gtk.so",
                     "./usr/lib/tovri/libtovri-desktop-x11.so", "./usr/lib/tovri/libtovri-updater.so",
                     "./usr/lib/tovri/tovri-web-extension/libtovri-page-channel.so",
                     f"./usr/share/applications/{APP_ID}.desktop",
                     f"./usr/share/icons/hicolor/256x256/apps/{APP_ID}.png",
                     "./usr/share/doc/tovri/copyright", "./usr/share/doc/tovri/changelog.gz",
                     "./usr/share/man/man1/tovri.1.gz"]:
            check(any(line.endswith(" " + part) for line in contents.splitlines()), f"the .deb holds {part}")
        check("root/root" in contents.splitlines()[0], "the .deb's files belong to root")

        verified = subprocess.run(["minisign", "-V", "-q", "-p", os.path.join(FIXTURES, "test.pub"),
                                   "-m", os.path.join(out, archive)], capture_output=True, timeout=60)
        check_equal(verified.returncode, 0, "minisign verifies the archive's signature")
        with open(os.path.join(out, "latest.json")) as f:
            manifest = json.load(f)
        check_equal(manifest["version"], version, "the manifest's version")
        entry = manifest["platforms"].get(f"linux-{os.uname().machine}", {})
        check_equal(entry.get("url"), "https://example.com/dl/" + archive, "the manifest's url")
        check_equal(entry.get("size"), os.path.getsize(os.path.join(out, archive)), "the manifest's size")
        with open(os.path.join(out, archive + ".minisig"), "rb") as f:
            import base64
            check_equal(entry.get("signature"), base64.b64encode(f.read()).decode(), "the manifest's signature")


def apt(*args):
    subprocess.run(["apt-get", "-o", "DPkg::Lock::Timeout=600", "-y", "-qq", *args], check=True, timeout=900,
                   env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"), stdout=subprocess.DEVNULL)


def installed(package):
    done = subprocess.run(["dpkg-query", "-W", "-f=${Status}", package], capture_output=True, text=True, timeout=60)
    return done.stdout == "install ok installed"


def pet_processes(debug_dir):
    """Ids of the pets whose debug folder is `debug_dir` (this case's own)."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/environ", "rb") as f:
                environ = f.read().split(b"\0")
            exe = os.readlink(f"/proc/{name}/exe")
        except OSError:
            continue
        if exe == "/usr/bin/tovri" and f"TOVRI_DEBUG_DIR={debug_dir}".encode() in environ:
            found.append(int(name))
    return found


def readme_file_names():
    """The names in backquotes of the README's "Where its files are"."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        text = f.read()
    section = text.split("## Where its files are", 1)[1].split("\n## ", 1)[0]
    return re.findall(r"`([^`]+)`", section)


def user_files(pet, ignore):
    files = []
    for folder, dirs, names in os.walk(pet.root):
        dirs[:] = [d for d in dirs if os.path.join(folder, d) not in ignore]
        files += [os.path.relpath(os.path.join(folder, n), pet.root) for n in names
                  if os.path.join(folder, n) not in ignore]
    return sorted(files)


def installed_deb(pet):
    """The .deb as a user meets it: installed with apt, started from its desktop entry, its windows
    tied to that entry by their class, quit from the tray, removed; then nothing of it is left
    under /usr, and the user's folders hold only the files the README names."""
    if os.geteuid() != 0 or shutil.which("apt-get") is None:
        print("installed_deb: needs root and apt (installs into the system)", flush=True)
        sys.exit(77)
    from pet_tray_e2e import Tray, outline
    from desktop_session import window_ids

    build = os.path.dirname(pet.exe)
    entry = f"/usr/share/applications/{APP_ID}.desktop"
    with tempfile.TemporaryDirectory(prefix="tovri-deb-e2e-") as out:
        subprocess.run([os.path.join(SOURCE, "scripts", "release"), "--build", build, "--out", out], check=True,
                       timeout=300, stdout=subprocess.DEVNULL)
        deb = glob.glob(os.path.join(out, "*.deb"))[0]
        if installed("tovri"):
            apt("remove", "tovri")  # left by a run that was stopped
        contents = subprocess.run(["dpkg-deb", "--contents", deb], check=True, capture_output=True, text=True,
                                  timeout=60).stdout.splitlines()
        paths = [line.split(" ./", 1)[1].rstrip("/") for line in contents if " ./" in line]
        paths = ["/" + p for p in paths if p]
        existed = {p for p in paths if os.path.lexists(p)}
        check(all(os.path.isdir(p) for p in existed), f"no file of the package before it is installed: {existed}")
        apt("install", "--no-install-recommends", deb)
        tray = None
        try:
            check(installed("tovri"), "the package is installed")
            done = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True, timeout=30)
            check_equal((done.returncode, done.stdout + done.stderr), (0, ""), "desktop-file-validate on the entry")
            tray = Tray(pet.root)
            pet.write_prefs({"welcomed": True})
            env = dict(pet.env)
            subprocess.run(["gio", "launch", entry], env=env, cwd=pet.root, check=True, timeout=60,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            port_file = os.path.join(pet.app_data, "hook-port")
            wait_until(lambda: os.path.exists(port_file), "the hook-port file of the pet started from its entry")
            with open(port_file) as f:
                port, pet.token = f.read().split()
            pet.port = int(port)
            pids = wait_until(lambda: pet_processes(pet.debug), "the pet's process")
            check_equal(len(pids), 1, "one pet started from the entry")
            pid = pids[0]
            wait_until(lambda: pet.try_dump() and pet.sprite_pixels() > 0, "the end of start-up")

            item = tray.item()
            tray.click(item, dict(outline(tray.layout(item)))["설정…"])
            wait_until(lambda: len(window_ids(pid=pid)) >= 2, "the settings window beside the pet's")
            for window in window_ids(pid=pid):
                wm_class = subprocess.run(["xprop", "-id", str(window), "WM_CLASS"], capture_output=True, text=True,
                                          timeout=10).stdout.strip()
                check_equal(wm_class, f'WM_CLASS(STRING) = "tovri", "{WM_CLASS}"', f"window {window}'s class")

            tray.click(item, dict(outline(tray.layout(item)))["종료"])
            wait_until(lambda: not os.path.exists(f"/proc/{pid}"), "the pet ended by the menu's Quit")
        finally:
            if tray is not None:
                tray.close()
            for pid in pet_processes(pet.debug):
                os.kill(pid, 9)
            apt("remove", "tovri")

        check(not installed("tovri"), "the package is removed")
        left = [p for p in paths if p not in existed and os.path.lexists(p)]
        check_equal(left, [], "nothing of the package remains under /usr")

        # The user's folders: every file the pet wrote is one the README names.
        ignore = {pet.debug, tray.items, tray.items + ".ready"}
        names = readme_file_names()
        bases = {"data": os.path.relpath(pet.app_data, pet.root), "cache": "cache", "config": "config"}
        unnamed = []
        for path in user_files(pet, ignore):
            first = None
            for base in (bases["data"], bases["cache"]):
                if path.startswith(base + "/"):
                    first = path[len(base) + 1:].split("/")[0]
            if path.startswith("config/autostart/"):
                first = os.path.basename(path)
            if first is None or not any(n == first or n.startswith(first + "/") or n.endswith("/" + first)
                                        or n.endswith("/" + first + "/") for n in names):
                unnamed.append(path)
        check_equal(unnamed, [], "files in the user's folders the README does not name")
        # The sound library keeps its own folder there.
        check_equal([n for n in os.listdir(pet.env["XDG_RUNTIME_DIR"]) if "tovri" in n], [],
                    "nothing of the pet left in the runtime folder")


if __name__ == "__main__":
    if sys.argv[1] == "release_files":
        release_files(os.path.dirname(os.path.abspath(sys.argv[2])))
        print("release_files: " + ("0 passed, 1 failed" if failures else "1 passed, 0 failed"), flush=True)
        sys.exit(1 if failures else 0)
    run_case({"installed_pet": installed_pet, "installed_deb": installed_deb})
