#!/usr/bin/env python3
"""scripts/run and scripts/test on a fresh machine: a copy of the scripts and lock files as a
clean clone has them, with dpkg-query, apt-get, sudo, npm and cmake replaced by stand-ins on
PATH that say every package is missing and record what they are asked.

scripts/run must ask only for the build's and the pet's packages and install no agent CLI;
scripts/setup --tests (what scripts/test runs) asks for the tests' packages and the agents too.

`setup_lists.py <source folder>`
"""
import os
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))

# What the build cannot do without, and packages only a test or a check uses.
BUILD_NEEDS = ["cmake", "g++", "pkg-config", "libgtk-3-dev", "libwebkit2gtk-4.1-dev",
               "libayatana-appindicator3-dev", "libsodium-dev", "fonts-noto-color-emoji"]
TEST_ONLY = ["libgtest-dev", "wine64", "g++-mingw-w64-x86-64-posix", "chromium", "mutter", "sway",
             "xcompmgr", "openbox", "pulseaudio", "clang-tidy", "clang-format", "xvfb", "tmux",
             "lintian", "tint2"]

STUBS = {
    # Nothing is installed.
    "dpkg-query": "exit 1\n",
    "apt-get": 'echo "apt-get $*" >>"$STUB_LOG"\n',
    "sudo": 'exec "$@"\n',
    "npm": 'echo "npm $* in $(pwd)" >>"$STUB_LOG"; mkdir -p node_modules\n',
    # The build makes a stand-in pet that says it ran.
    "cmake": 'echo "cmake $*" >>"$STUB_LOG"\n'
             'if [ "$1" = --build ]; then mkdir -p build/release && '
             "printf '#!/bin/sh\\necho \"pet $*\" >>\"$STUB_LOG\"\\n' >build/release/tovri && "
             "chmod +x build/release/tovri; fi\n",
}

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def clean_clone(root):
    shutil.copytree(os.path.join(SOURCE, "scripts"), os.path.join(root, "scripts"))
    for lock in ["web/package.json", "web/package-lock.json", "tests/agents/package.json",
                 "tests/agents/package-lock.json"]:
        if os.path.exists(os.path.join(SOURCE, lock)):
            os.makedirs(os.path.dirname(os.path.join(root, lock)), exist_ok=True)
            shutil.copy(os.path.join(SOURCE, lock), os.path.join(root, lock))


def run(root, command):
    bin_dir = os.path.join(root, "stub-bin")
    os.makedirs(bin_dir, exist_ok=True)
    for name, body in STUBS.items():
        with open(os.path.join(bin_dir, name), "w") as f:
            f.write("#!/bin/sh\n" + body)
        os.chmod(os.path.join(bin_dir, name), 0o755)
    log = os.path.join(root, "stub.log")
    open(log, "w").close()
    env = dict(os.environ, PATH=bin_dir + ":/usr/bin:/bin", STUB_LOG=log)
    done = subprocess.run(command, cwd=root, env=env, capture_output=True, text=True, timeout=120)
    with open(log) as f:
        lines = f.read().splitlines()
    installs = [line.split()[2:] for line in lines if line.startswith("apt-get ") and " install " in line]
    asked = [word for words in installs for word in words if not word.startswith("-")]
    return done, asked, lines


def main():
    with tempfile.TemporaryDirectory(prefix="tovri-setup-lists-") as root:
        clean_clone(root)
        done, asked, lines = run(root, ["scripts/run", "--first"])
        check(done.returncode == 0, f"scripts/run ends well ({done.returncode}: {done.stderr[-500:]})")
        for package in BUILD_NEEDS:
            check(package in asked, f"scripts/run asks for {package}")
        check(not [p for p in TEST_ONLY if p in asked],
              f"scripts/run asks for no test package ({[p for p in TEST_ONLY if p in asked]})")
        npm = [line for line in lines if line.startswith("npm ")]
        check(any(line.endswith(os.path.join(root, "web")) for line in npm), f"the front end's packages ({npm})")
        check(not any("tests/agents" in line for line in npm), f"no agent CLI is installed ({npm})")
        check(any(line.startswith("cmake --preset release") for line in lines), "the release build is made")
        check("pet --first" in lines, "the pet starts with the arguments given")

    with tempfile.TemporaryDirectory(prefix="tovri-setup-lists-") as root:
        clean_clone(root)
        done, asked, lines = run(root, ["scripts/setup", "--tests"])
        check(done.returncode == 0, f"scripts/setup --tests ends well ({done.returncode}: {done.stderr[-500:]})")
        check(all(p in asked for p in BUILD_NEEDS + TEST_ONLY),
              f"scripts/setup --tests asks for the build's and the tests' packages "
              f"(missing {[p for p in BUILD_NEEDS + TEST_ONLY if p not in asked]})")
        check(any(line.endswith(os.path.join(root, "tests", "agents")) for line in lines if line.startswith("npm ci")),
              "the agent CLIs are installed for the tests")

    with tempfile.TemporaryDirectory(prefix="tovri-setup-lists-") as root:
        clean_clone(root)
        done, asked, _ = run(root, ["scripts/setup", "--test"])
        check(done.returncode == 2 and not asked, "an unknown argument installs nothing")

    print(f"setup_lists: {'FAILED' if failures else 'passed'}", flush=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
