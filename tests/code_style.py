#!/usr/bin/env python3
"""Fails when a C or C++ file is not in the style of .clang-format, or when clang-tidy finds
anything of .clang-tidy in the sources the build compiles.

Usage: code_style.py format <source root>
       code_style.py tidy <source root> <build folder with compile_commands.json>
"""
import json
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

SUFFIXES = (".cpp", ".hpp", ".c", ".h")
FOLDERS = ("src", "tests", "bench")


def tracked_sources(root):
    out = subprocess.run(["git", "-C", root, "ls-files", "--", *FOLDERS],
                         check=True, capture_output=True, text=True).stdout
    return [os.path.join(root, f) for f in out.splitlines() if f.endswith(SUFFIXES)]


def check_format(root):
    files = tracked_sources(root)
    # --dry-run -Werror names each file that clang-format would change, with the first place.
    result = subprocess.run(["clang-format", "--dry-run", "-Werror", "--style=file", *files],
                            capture_output=True, text=True)
    if result.returncode != 0:
        sys.stderr.write(result.stderr)
        print("not formatted: run clang-format -i on the files above", file=sys.stderr)
        return 1
    print(f"{len(files)} files formatted")
    return 0


def check_tidy(root, build, jobs):
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        commands = json.load(f)
    src = os.path.join(os.path.realpath(root), "src") + os.sep
    files = sorted({os.path.realpath(e["file"]) for e in commands
                    if os.path.realpath(e["file"]).startswith(src)})

    def tidy(path):
        r = subprocess.run(["clang-tidy", "-p", build, "--quiet", path],
                           capture_output=True, text=True)
        return path, r.returncode, r.stdout

    failed = 0
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for path, code, output in pool.map(tidy, files):
            if code != 0:
                failed += 1
                sys.stderr.write(output)
    if failed:
        print(f"clang-tidy found something in {failed} of {len(files)} files", file=sys.stderr)
        return 1
    print(f"{len(files)} files clean")
    return 0


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "format":
        return check_format(sys.argv[2])
    if len(sys.argv) >= 4 and sys.argv[1] == "tidy":
        # The processors this run may use (a run pinned to two cores has two), four at least: on
        # two cores the desktop cases beside it took most of two files' share, and tidy ended the
        # run minutes after the last of them.
        jobs = max(4, len(os.sched_getaffinity(0)))
        return check_tidy(sys.argv[2], sys.argv[3], jobs)
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
