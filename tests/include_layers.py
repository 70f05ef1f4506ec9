#!/usr/bin/env python3
"""Fails when the includes under src/ point the wrong way.

Three checks:
- Each top folder of src/ is a layer; a file may include its own layer and the ones listed for it.
  main.cpp may include anything.
- The folders two levels deep (`shell`, `shell/gtk`, `platform/linux`, ...) include one another
  without a circle.
- No circle of files: a file and its header count as one (`agents/hook_linking`), and none of them
  may reach itself through the includes of others.

Usage: include_layers.py <src folder>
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
SOURCES = (".cpp", ".hpp", ".h")


def layer_of(relative):
    first = relative.split("/")[0]
    return first if first in ALLOWED else None


def folder_of(relative):
    """The folder two levels deep that holds a file: `shell/gtk` for shell/gtk/web_extension/x.cpp."""
    return "/".join(relative.split("/")[:-1][:2]) or "."


def unit_of(relative):
    """A file and its header are one unit: `agents/hook_linking`."""
    return os.path.splitext(relative)[0]


def includes(src):
    """Every include of a file under src/ that names a file under src/: (file, line, target)."""
    found = []
    for folder, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith(SOURCES):
                continue
            path = os.path.join(folder, name)
            own = os.path.relpath(path, src).replace(os.sep, "/")
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = match.group(1)
                    # Relative to the file itself when it names a file there; otherwise from src/.
                    beside = os.path.normpath(os.path.join(folder, target))
                    if os.path.exists(beside):
                        target = os.path.relpath(beside, src).replace(os.sep, "/")
                    found.append((own, number, target, match.group(1)))
    return found


def layer_problems(found):
    problems = []
    for own, number, target, written in found:
        layer = layer_of(own)
        if layer is None:
            continue  # main.cpp and the resources sit above every layer
        if target.startswith(".."):
            problems.append(f"{own}:{number}: includes {written}, outside src/")
            continue
        to = layer_of(target)
        if to is None or to == layer or to in ALLOWED[layer]:
            continue
        allowed = ", ".join(sorted(ALLOWED[layer])) or "nothing else"
        problems.append(f"{own}:{number}: {layer} includes {target} ({layer} may include {allowed})")
    return problems


def circles(edges):
    """The strongly connected parts of more than one node (Tarjan), each sorted, in sorted order."""
    nodes = sorted(set(edges) | {t for targets in edges.values() for t in targets})
    index, low, on_stack, stack, parts = {}, {}, set(), [], []

    def visit(start):
        # Iterative, so a long chain of includes cannot exhaust Python's recursion.
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, targets = work[-1]
            step = next(targets, None)
            if step is not None:
                if step not in index:
                    index[step] = low[step] = len(index)
                    stack.append(step)
                    on_stack.add(step)
                    work.append((step, iter(sorted(edges.get(step, ())))))
                elif step in on_stack:
                    low[node] = min(low[node], index[step])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                part = []
                while True:
                    top = stack.pop()
                    on_stack.discard(top)
                    part.append(top)
                    if top == node:
                        break
                if len(part) > 1:
                    parts.append(sorted(part))

    for node in nodes:
        if node not in index:
            visit(node)
    return sorted(parts)


def circle_problems(found, key, kind):
    """One report per circle of `key`s: its members and every include that joins two of them."""
    edges, lines = {}, {}
    for own, number, target, _ in found:
        if target.startswith("..") or not os.path.splitext(target)[1] in SOURCES:
            continue
        a, b = key(own), key(target)
        if a == b:
            continue
        edges.setdefault(a, set()).add(b)
        lines.setdefault((a, b), []).append(f"{own}:{number} includes {target}")
    problems = []
    for part in circles(edges):
        members = set(part)
        joins = []
        for (a, b), found_lines in sorted(lines.items()):
            if a in members and b in members:
                more = f" (and {len(found_lines) - 1} more)" if len(found_lines) > 1 else ""
                joins.append(f"{a} -> {b}: {found_lines[0]}{more}")
        problems.append(f"{kind} circle: {' <-> '.join(part)}\n  " + "\n  ".join(joins))
    return problems


def main():
    src = os.path.abspath(sys.argv[1])
    found = includes(src)
    problems = layer_problems(found)
    problems += circle_problems(found, folder_of, "folder")
    problems += circle_problems(found, unit_of, "file")
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} problem(s) with the includes")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
