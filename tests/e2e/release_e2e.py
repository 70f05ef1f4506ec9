#!/usr/bin/env python3
"""The release layout: an installation made by `cmake --install` from the build the tests use,
started from its prefix, and the release files scripts/release makes from it.

`release_e2e.py <case> <tovri executable of the build>`. The cases reuse the build's artefacts
(nothing is rebuilt); packing the dev build's archive and .deb takes a few seconds.
"""
import json
import os
import struct
import subprocess
import sys
import tarfile
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from e2e_checks import check, check_equal, failures  # noqa: E402
from pet_harness import run_case  # noqa: E402

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
FIXTURES = os.path.join(SOURCE, "tests", "fixtures", "updater")
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]
APP_ID = "com.vandelcraftery.tovri"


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
    for line in ["[Desktop Entry]", "Type=Application", "Exec=tovri", "Icon=" + APP_ID, "Name[ko]=토브리"]:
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
        # Agents' titles may hold emoji: without a colour emoji font they show as boxes. The tray
        # library and the updater's archive library are loaded at run time, so nothing else
        # would pull them in.
        for package in ("fonts-noto-color-emoji", "libayatana-appindicator3-1", "libarchive13"):
            check(package in depends, f"the .deb depends on {package} ({depends})")
        contents = subprocess.run(["dpkg-deb", "--contents", deb_path], check=True, capture_output=True,
                                  text=True, timeout=60).stdout
        for part in ["./usr/bin/tovri", "./usr/lib/tovri/libtovri-shell-gtk.so",
                     "./usr/lib/tovri/libtovri-desktop-x11.so", "./usr/lib/tovri/libtovri-updater.so",
                     "./usr/lib/tovri/tovri-web-extension/libtovri-page-channel.so",
                     f"./usr/share/applications/{APP_ID}.desktop",
                     f"./usr/share/icons/hicolor/256x256/apps/{APP_ID}.png"]:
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


if __name__ == "__main__":
    if sys.argv[1] == "release_files":
        release_files(os.path.dirname(os.path.abspath(sys.argv[2])))
        print("release_files: " + ("0 passed, 1 failed" if failures else "1 passed, 0 failed"), flush=True)
        sys.exit(1 if failures else 0)
    run_case({"installed_pet": installed_pet})
