#!/usr/bin/env python3
"""Fails when a facility handler file holds a function above McCabe 15 (pmccabe, its traditional
count): the handler files beside the descriptors, and the surfaces they share.

Usage: handler_complexity.py <repository>
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

LIMIT = 15
NESTED = re.compile(r"namespace\s+([A-Za-z_][\w:]*::\w+)\s*\{")
FILES = ("src/shell/facilities/*.cpp", "src/shell/gtk/facility*.cpp", "src/shell/gtk/surfaces.cpp")


def main():
    root = os.path.abspath(sys.argv[1])
    pmccabe = shutil.which("pmccabe")
    if pmccabe is None:
        print("pmccabe is not installed (scripts/setup --tests installs it)")
        return 1
    files = sorted(path for pattern in FILES for path in glob.glob(os.path.join(root, pattern)))
    if not files:
        print("no facility handler files found")
        return 1
    problems = []
    with tempfile.TemporaryDirectory() as scratch:
        for path in files:
            relative = os.path.relpath(path, root)
            # pmccabe reads no nested namespace names (`namespace a::b {`) and then finds nothing.
            with open(path, encoding="utf-8") as f:
                text = NESTED.sub(lambda m: "namespace " + m.group(1).replace("::", "_") + " {", f.read())
            copy = os.path.join(scratch, relative.replace("/", "_"))
            with open(copy, "w", encoding="utf-8") as f:
                f.write(text)
            out = subprocess.run([pmccabe, copy], check=True, capture_output=True, text=True).stdout
            rows = [line.split("\t") for line in out.splitlines() if line.count("\t") >= 5]
            if not rows:
                problems.append(f"{relative}: pmccabe found no function in it")
            for fields in rows:
                if int(fields[1]) > LIMIT:
                    where = fields[5].split(": ", 1)[-1]
                    problems.append(f"{relative}: {where}: McCabe {fields[1]} (at most {LIMIT})")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
