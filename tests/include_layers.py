#!/usr/bin/env python3
"""Fails when a source file under src/ includes from a layer above its own.

Each top folder of src/ is a layer; a file may include its own layer and the ones listed for it.
main.cpp may include anything. Usage: include_layers.py <src folder>
"""
import os
import re
import sys

# What each layer may include besides itself. hook and agents share a floor and stay apart.
ALLOWED = {
    "text": set(),
    "platform": {"text"},
    "json": {"text"},
    "hook": {"text", "platform", "json"},
    "agents": {"text", "platform", "json"},
    "shell": {"text", "platform", "json", "hook", "agents"},
    "host": {"text", "platform", "json", "hook", "agents", "shell"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(relative):
    first = relative.replace(os.sep, "/").split("/")[0]
    return first if first in ALLOWED else None


def main():
    src = os.path.abspath(sys.argv[1])
    problems = []
    for folder, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith((".cpp", ".hpp", ".h")):
                continue
            path = os.path.join(folder, name)
            own = os.path.relpath(path, src)
            layer = layer_of(own)
            if layer is None:
                continue  # main.cpp and the resources sit above every layer
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = match.group(1)
                    # Relative to the file itself when it names a file there; otherwise from src/.
                    beside = os.path.normpath(os.path.join(folder, target))
                    if os.path.exists(beside):
                        target = os.path.relpath(beside, src)
                    if target.startswith(".."):
                        problems.append(f"{own}:{number}: includes {match.group(1)}, outside src/")
                        continue
                    to = layer_of(target)
                    if to is None or to == layer or to in ALLOWED[layer]:
                        continue
                    allowed = ", ".join(sorted(ALLOWED[layer])) or "nothing else"
                    problems.append(f"{own}:{number}: {layer} includes {target} ({layer} may include {allowed})")
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) against the layers")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
