"""Runs a command on an X server of its own:
`own_display.py [--screen WxHxD] [--server-args "…"] -- <command…>`.

Xvfb picks a free display itself and writes its number to a pipe (`-displayfd`), so cases started
at the same moment never pick the same one and need no lock between them. The server is ended by
its id when the command ends; the command's exit code is the script's.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from e2e_checks import end_process

START_DEADLINE = 60.0
# A server that has not said its display by the deadline is ended and another one started: on a
# 2-core machine under load one stayed silent for the whole minute while the next started at once.
START_TRIES = 2


def start_server(screen, extra):
    for attempt in range(START_TRIES):
        started = try_server(screen, extra)
        if started is not None:
            return started
        if attempt + 1 < START_TRIES:
            print("own_display: Xvfb said no display in time; starting another", file=sys.stderr)
    raise SystemExit("own_display: Xvfb did not start")


def try_server(screen, extra):
    """An Xvfb that has said its display: (server, display, authority folder, authority file), or
    None once it ended or stayed silent past the deadline."""
    read_end, write_end = os.pipe()
    # An empty authority file of the case's own: only clients that share it (the case's) connect.
    auth_dir = tempfile.mkdtemp(prefix="tovri-x-")
    auth = os.path.join(auth_dir, "Xauthority")
    cookie = os.urandom(16).hex()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp",
         "-auth", auth, *extra],
        pass_fds=(write_end,), start_new_session=True, stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    end = time.monotonic() + START_DEADLINE
    os.set_blocking(read_end, False)
    while time.monotonic() < end and not number.endswith(b"\n"):
        if server.poll() is not None:
            break
        try:
            chunk = os.read(read_end, 16)
        except BlockingIOError:
            time.sleep(0.02)
            continue
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip().isdigit():
        end_process(server)
        shutil.rmtree(auth_dir, ignore_errors=True)
        return None
    display = ":" + number.strip().decode()
    subprocess.run(["xauth", "-f", auth, "add", display, ".", cookie], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
    return server, display, auth_dir, auth


def main(argv):
    screen, extra = "1280x800x24", []
    while len(argv) >= 2 and argv[0] in ("--screen", "--server-args"):
        if argv[0] == "--screen":
            screen = argv[1]
        else:
            extra += argv[1].split()
        argv = argv[2:]
    if argv[:1] == ["--"]:
        argv = argv[1:]
    if not argv:
        raise SystemExit("usage: own_display.py [--screen WxHxD] [--server-args …] -- command …")
    server, display, auth_dir, auth = start_server(screen, extra)
    env = dict(os.environ, DISPLAY=display, XAUTHORITY=auth)
    child = None
    try:
        child = subprocess.Popen(argv, env=env)
        # ctest ends a case past its time-out with SIGTERM: pass it on, then end the server.
        signal.signal(signal.SIGTERM, lambda *_: child.terminate())
        return child.wait()
    finally:
        if child is not None and child.poll() is None:
            child.kill()
            child.wait()
        end_process(server)
        for name in os.listdir(auth_dir):
            os.remove(os.path.join(auth_dir, name))
        os.rmdir(auth_dir)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
