"""A private PulseAudio server for one end-to-end case: a null sink as the only and default
output, and a recording of that sink's monitor, so a case can tell whether the pet made a sound.

The server runs with no system configuration in a folder of its own and is ended by its id.
"""
import array
import os
import shutil
import subprocess
import tempfile
import threading
import time

from e2e_checks import end_process, wait_until

SINK = "tovri_e2e"
RATE = 8000
# Peak sample (of 32767) above which a recorded moment counts as sound; the pet's sounds peak
# near 9000 after their volume, and a null sink records exact zeros for silence.
LOUD = 500
IDLE_SUSPEND_SECONDS = 1


class SoundServer:
    """`with SoundServer() as sound:` a running server; `sound.env` points a client at it."""

    def __init__(self):
        self.dir = tempfile.TemporaryDirectory(prefix="tovri-pulse-")
        root = self.dir.name
        self.socket = os.path.join(root, "native")
        self.env = {"PULSE_SERVER": f"unix:{self.socket}"}
        self._own_env = dict(os.environ, HOME=root, XDG_RUNTIME_DIR=root, XDG_CONFIG_HOME=root,
                             PULSE_RUNTIME_PATH=os.path.join(root, "runtime"),
                             PULSE_STATE_PATH=os.path.join(root, "state"), **self.env)
        self.server = None
        self.recorder = None
        self._chunks = []  # (arrival time, peak) of each block read from the monitor
        self._reader = None

    def __enter__(self):
        pulseaudio = shutil.which("pulseaudio")
        assert pulseaudio, "pulseaudio is not installed"
        # -n: no default script; only the modules named here. Root is warned about, not refused.
        self.server = subprocess.Popen(
            [pulseaudio, "-n", "--daemonize=no", "--exit-idle-time=-1",
             "--log-target=stderr", "--log-level=error",
             "-L", f"module-native-protocol-unix socket={self.socket} auth-anonymous=1",
             "-L", f"module-null-sink sink_name={SINK} rate=44100 channels=2",
             # As a desktop's server does: an output nobody plays to is suspended (after 5 s
             # there; sooner here, so every pause between sounds meets it).
             "-L", f"module-suspend-on-idle timeout={IDLE_SUSPEND_SECONDS}"],
            env=self._own_env, start_new_session=True, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: self._pactl("info").returncode == 0, "the sound server", timeout=10)
        assert self._pactl("set-default-sink", SINK).returncode == 0, "default sink not set"
        self.recorder = subprocess.Popen(
            ["parec", f"--device={SINK}.monitor", "--format=s16le", f"--rate={RATE}", "--channels=1",
             "--latency-msec=20", "--raw"],
            env=self._own_env, start_new_session=True, stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        wait_until(lambda: self._chunks, "the recording", timeout=10)
        return self

    def __exit__(self, *exc):
        for proc in (self.recorder, self.server):
            if proc is not None:
                end_process(proc)
        if self._reader is not None:
            self._reader.join(timeout=5)
        self.dir.cleanup()
        return False

    def _pactl(self, *args):
        return subprocess.run(["pactl", *args], env=self._own_env, capture_output=True, timeout=10)

    def streams(self):
        """How many playback streams clients hold open on the server."""
        done = self._pactl("list", "short", "sink-inputs")
        return len(done.stdout.splitlines()) if done.returncode == 0 else -1

    def _read(self):
        block = RATE // 50 * 2  # 20 ms of samples
        while True:
            data = self.recorder.stdout.read(block)
            if not data:
                return
            samples = array.array("h", data[: len(data) // 2 * 2])
            peak = max((abs(s) for s in samples), default=0)
            self._chunks.append((time.monotonic(), peak))

    def loud_since(self, since):
        """The first time after `since` at which the recording held sound, or None."""
        return next((t for t, peak in list(self._chunks) if t >= since and peak > LOUD), None)

    def wait_loud(self, since, timeout):
        """The first time within `timeout` seconds after `since` at which the recording held
        sound, or None when it stayed silent that long."""
        end = since + timeout
        while True:
            at = self.loud_since(since)
            if at is not None:
                return at if at <= end else None
            # A block arrives some milliseconds after it played: wait for the last one.
            if time.monotonic() > end + 0.1:
                return None
            time.sleep(0.02)

    def wait_quiet(self, seconds, timeout=10):
        """Waits until the last `seconds` of the recording were silent."""
        def quiet():
            now = time.monotonic()
            return self.loud_since(now - seconds) is None and self._chunks[-1][0] > now - 0.2
        wait_until(quiet, f"{seconds} s of silence", timeout=timeout)
