"""The WebKitGTK reference window of the benches (webkit_reference.c), built on demand."""
import os
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def build_reference():
    """Compiles bench/webkit_reference.c (optimised) when it is newer than the built one."""
    source = os.path.join(ROOT, "bench", "webkit_reference.c")
    out_dir = os.path.join(ROOT, "build", "bench")
    os.makedirs(out_dir, exist_ok=True)
    exe = os.path.join(out_dir, "webkit_reference")
    if not os.path.exists(exe) or os.path.getmtime(exe) < os.path.getmtime(source):
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "gtk+-3.0", "webkit2gtk-4.1"],
                               check=True, capture_output=True, text=True).stdout.split()
        subprocess.run(["cc", "-O2", "-o", exe, source, *flags], check=True)
    return exe
