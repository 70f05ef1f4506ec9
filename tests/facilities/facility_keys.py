#!/usr/bin/env python3
"""Fails when a facility's key is named outside that facility's own files.

A facility's key is "plugin:<name>|" (or "<name>|" in the native code). Its own files: its
descriptor (src/shell/descriptors/<name>.hpp), its handlers (src/shell/facilities/<name>.cpp
when the shell runs them, src/shell/gtk/facility_<name>.cpp when the GTK module does), its page
wrapper (web/src/shared/facilities/<name>.ts), and the few files listed in OWN_ALSO. Tests are not counted. Usage: facility_keys.py <repository>
"""
import os
import re
import sys

DESCRIPTOR = re.compile(r'FacilityDescriptor\s+\w+\s*\{\s*"([^"]+)"')

# Files that are a facility's own besides its descriptor, handlers and wrapper.
OWN_ALSO = {
    # The stores themselves: they read the store commands' arguments.
    "store": {"src/shell/settings_store.cpp"},
    # The bridge's listen and unlisten are the event facility's calls; the bridge is one script
    # without imports, so it cannot go through the wrapper.
    "event": {"web/src/bridge/page-bridge.ts"},
}


def sources(root):
    for top in ("src", "web/src"):
        for folder, dirs, names in os.walk(os.path.join(root, top)):
            dirs[:] = [d for d in dirs if d not in ("node_modules", "dist")]
            for name in names:
                if name.endswith((".test.ts",)) or not name.endswith((".cpp", ".hpp", ".h", ".ts")):
                    continue
                path = os.path.join(folder, name)
                yield os.path.relpath(path, root).replace(os.sep, "/")


def facilities(root):
    """The facility names and their descriptor files."""
    found = {}
    for relative in sources(root):
        if not relative.endswith(".hpp"):
            continue
        with open(os.path.join(root, relative), encoding="utf-8") as f:
            for name in DESCRIPTOR.findall(f.read()):
                found[name] = relative
    return found


def own_files(name, descriptor):
    stem = os.path.basename(descriptor)[: -len(".hpp")]
    handlers = {f"src/shell/facilities/{stem}.cpp", f"src/shell/gtk/facility_{stem}.cpp"}
    return {descriptor, f"web/src/shared/facilities/{name}.ts"} | handlers | OWN_ALSO.get(name, set())


def main():
    root = os.path.abspath(sys.argv[1])
    found = facilities(root)
    if len(found) < 2:
        print(f"found {len(found)} facility descriptors: the pattern no longer matches")
        return 1
    texts = {}
    for relative in sources(root):
        with open(os.path.join(root, relative), encoding="utf-8") as f:
            texts[relative] = f.read()
    problems = []
    for name, descriptor in sorted(found.items()):
        key = re.compile(r'plugin:' + re.escape(name) + r'\||"' + re.escape(name) + r'\|')
        own = own_files(name, descriptor)
        for relative, text in sorted(texts.items()):
            if relative in own:
                continue
            for number, line in enumerate(text.splitlines(), 1):
                if key.search(line):
                    problems.append(f"{relative}:{number}: names the key of `{name}` outside its files")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
