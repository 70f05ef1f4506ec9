#!/usr/bin/env python3
"""The .deb's Depends line, made from what is installed on the build machine:

- the libraries the ELF files under <root> link, with their versions, from dpkg-shlibdeps;
- the libraries the program loads by name at run time (dlopen), which no ELF file names: their
  packages and versions from those packages' shlibs files;
- packages named as they are (a font).

`deb_depends.py <root> [soname ...] -- [package ...]` prints the line.
"""
import os
import re
import subprocess
import sys
import tempfile


def elf_files(root):
    for folder, _, names in os.walk(root):
        for name in sorted(names):
            path = os.path.join(folder, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            with open(path, "rb") as f:
                if f.read(4) == b"\x7fELF":
                    yield path


def linked(root):
    files = list(elf_files(root))
    if not files:
        return []
    private = sorted({os.path.dirname(f) for f in files if f.endswith(".so")})
    with tempfile.TemporaryDirectory(prefix="tovri-shlibdeps-") as work:
        # dpkg-shlibdeps reads the package's name from a control file of a source tree.
        os.makedirs(os.path.join(work, "debian"))
        with open(os.path.join(work, "debian", "control"), "w") as f:
            f.write("Source: tovri\n\nPackage: tovri\nArchitecture: any\n")
        done = subprocess.run(["dpkg-shlibdeps", "-O"] + [f"-l{p}" for p in private] + ["-e" + f for f in files],
                              cwd=work, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        sys.exit(f"deb_depends: dpkg-shlibdeps failed:\n{done.stderr}")
    line = next((l for l in done.stdout.splitlines() if l.startswith("shlibs:Depends=")), "shlibs:Depends=")
    return [d.strip() for d in line.split("=", 1)[1].split(",") if d.strip()]


def library_path(soname):
    done = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True, check=False)
    for line in done.stdout.splitlines():
        left, _, path = line.partition(" => ")
        if left.strip().split(" ")[0] == soname and os.path.exists(path.strip()):
            return path.strip()
    return None


def owner(path):
    for candidate in (path, os.path.realpath(path)):
        done = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True, check=False)
        if done.returncode == 0:
            return done.stdout.split(":")[0].split(",")[0].strip()
    return None


def run_time(soname):
    """`package (>= version)` of a library loaded by name, from its package's shlibs file."""
    path = library_path(soname)
    package = owner(path) if path else None
    if package is None:
        sys.exit(f"deb_depends: no installed package holds {soname}")
    match = re.fullmatch(r"(.+)\.so\.(.+)", soname)
    shlibs = subprocess.run(["dpkg-query", "--control-show", package, "shlibs"], capture_output=True, text=True,
                            check=False).stdout
    for line in shlibs.splitlines():
        words = line.split(None, 2)
        if match and len(words) == 3 and words[0] == match.group(1) and words[1] == match.group(2):
            return [d.strip() for d in words[2].split(",")]
    return [package]


def main():
    args = sys.argv[1:]
    split = args.index("--") if "--" in args else len(args)
    root, sonames, packages = os.path.abspath(args[0]), args[1:split], args[split + 1:]
    depends = linked(root)
    for soname in sonames:
        depends += run_time(soname)
    depends += packages
    seen = []
    for d in depends:
        if d not in seen:
            seen.append(d)
    print(", ".join(seen))


if __name__ == "__main__":
    main()
