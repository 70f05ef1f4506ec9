"""The pet with the real Claude Code and Codex (pinned in tests/agents, installed by scripts/setup --tests),
run against loopback stand-ins of their model services, the interactive UIs driven in tmux.

The agents' files start as a user left them: their own hooks (a recorder that logs each event
with its time) around the pet's entries of an older table. The pet's start-up brings those up to
today's table in place; each case then checks the pet's debug dump against the recorder's log:
the right bubble within a second of the event, its caption, and the thinking dots ended. Each
agent also meets a model that fails once and then answers, one that fails on every try and one
that answers at once: exactly the bubbles expected, the dots on while it retries, the done
counted. Last,
the executable moves and the start-up relinks; the user's own hooks still run (for Codex, they
stay trusted).

`agents_e2e.py <claude|codex> <tovri executable>`
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
AGENTS_DIR = os.path.join(os.path.dirname(HERE), "agents")
sys.path.insert(0, AGENTS_DIR)

import codex_trust  # noqa: E402
import model_stand_in  # noqa: E402
from desktop_session import artifacts_dir, screenshot  # noqa: E402
from e2e_checks import check, check_equal, wait_until  # noqa: E402
from pet_harness import run_case  # noqa: E402

BIN = os.path.join(AGENTS_DIR, "node_modules", ".bin")
RECORDER = os.path.join(AGENTS_DIR, "record_hook.py")
PROJECT = "tovri-demo"
API_KEY = "sk-ant-stand-in-0123456789abcdefghijkl"
# The pet speaks Korean here (LANG=ko_KR.UTF-8).
DONE, ASK, CHOOSE, PERMISSION = "다 됐어요", "답을 기다려요", "골라 주세요", "허락이 필요해요"
# Codex's tries of a failing model call (its first and the retries), 200 ms doubled apart.
CODEX_RETRIES = 2
# How long the pet waits for Codex's retry after a failed attempt (the listener's failure_grace).
def codex_grace(attempt):
    return 3.0 + 0.22 * 2 ** (min(attempt, 7) - 1)


BUSY, OTHER_ERROR = "서버가 바빠요. 잠시 뒤에 다시 해요", "문제가 생겨서 멈췄어요"
# What an older pet linked: the events of its table and their arguments.
OLD_TABLE = {
    "claude": [("UserPromptSubmit", "start"), ("Stop", "stop"), ("StopFailure", "error"), ("Notification", "notify")],
    "codex": [("UserPromptSubmit", "start"), ("Stop", "stop"), ("PermissionRequest", "permission"),
              ("Interrupt", "interrupt")],
}


class World:
    """One agent's side of the pet's home: its files, the stand-in service and the hook log."""

    def __init__(self, pet, agent):
        self.pet, self.agent = pet, agent
        self.log = os.path.join(pet.root, "hooks.log")
        self.project = os.path.join(pet.root, PROJECT)
        os.makedirs(self.project)
        self.server, self.url = model_stand_in.start()
        self.env = dict(pet.env, TERM="xterm-256color")
        for key in ("ANTHROPIC_AUTH_TOKEN", "ANTHROPIC_API_KEY", "OPENAI_API_KEY", "CODEX_HOME", "TMUX"):
            self.env.pop(key, None)
        self.tmux_socket = os.path.join(pet.root, "tmux.sock")
        self.relay_start_ms = relay_start_ms(pet)

    def user_hook(self, event):
        return f"python3 {RECORDER} {self.log} {event}"

    def records(self):
        try:
            with open(self.log) as f:
                return [json.loads(line) for line in f if line.strip()]
        except OSError:
            return []

    def wait_event(self, since, event, what, match=lambda p: True, timeout=60):
        def found():
            for r in self.records()[since:]:
                if r["event"] == event and isinstance(r["payload"], dict) and match(r["payload"]):
                    return r
            return None
        return wait_until(found, f"{what}: the agent's {event}", timeout=timeout)

    def check_bubble(self, what, record, text, caption, shot=None):
        """The bubble shown within a second of the event, with its caption; `shot` names a
        screenshot taken while it shows."""
        at = record["t"] * 1000
        # A second, and what starting the relay alone costs here (a sanitised build on a busy
        # machine takes most of a second before main).
        window = 1000 + self.relay_start_ms

        def shown(state):
            return [b for b in state.get("said", []) if b["text"] == text and abs(b["ms"] - at) <= window]

        state = self.pet.wait_state(lambda s: shown(s), f"{what}: {text!r} within a second of the event")
        for bubble in shown(state)[-1:]:
            if caption is None:  # a title the agent chose: only the label is known
                check(str(bubble.get("caption")).startswith("Claude · "), f"{what}: the caption {bubble['caption']!r}")
            else:
                check_equal(bubble.get("caption"), caption, f"{what}: the caption")
        if shot:
            screenshot(os.path.join(artifacts_dir(f"agents_e2e_{self.agent}"), shot))
        return state

    def key(self, record):
        return f"{self.agent}:{record['payload']['session_id']}"

    def check_dots(self, what, record, working):
        key = self.key(record)
        self.pet.wait_state(lambda s: (key in s.get("working", [])) == working,
                            f"{what}: thinking dots {'running' if working else 'ended'}")

    def wait_shown(self, what, text, at, window):
        """The bubble `text` said within `window` seconds after the time `at`."""
        def shown(state):
            return [b for b in state.get("said", []) if b["text"] == text and at * 1000 - 1000 <= b["ms"]
                    <= (at + window) * 1000 + self.relay_start_ms]

        self.pet.wait_state(shown, f"{what}: {text!r} within {window:.1f} s")

    def done_count(self):
        return self.pet.state().get("stats", {}).get("today", {}).get("aiDone", 0)

    def bubbles_after(self, mark):
        """The bubbles said after number `mark` (`pet.said_count()` taken once the step before
        had said all it would): on a loaded machine a step's last hook may land late, so times
        near a step's start do not tell its bubbles from the step before's."""
        return [b["text"] for b in self.pet.state().get("said", []) if b["n"] > mark]

    # --- tmux ---

    def tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-S", self.tmux_socket, *args], env=self.env, cwd=self.project,
                              capture_output=True, text=True, timeout=20, check=check)

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "agent", check=False).stdout

    def type_line(self, text):
        """Types `text` at the agent's prompt and sends it. Typed, not pasted: the UIs take a burst
        of keys as a paste, and an Enter in it as a new line; so Enter waits until the UI shows the
        text, as a UI slow to read its keys on a loaded machine reads the text and Enter at once."""
        self.tmux("send-keys", "-t", "agent", "-l", text)
        try:
            wait_until(lambda: text in self.screen(), f"the agent's UI showing {text!r}", timeout=30)
        except AssertionError as e:
            raise AssertionError(f"{e}; the screen:\n{self.screen()}") from None
        time.sleep(0.5)
        self.tmux("send-keys", "-t", "agent", "Enter")

    def close(self):
        self.tmux("kill-server", check=False)
        self.server.shutdown()
        end_programs_under(self.pet.root)


def end_programs_under(home):
    """Ends, by their ids, the processes whose program lies in the case's home: Codex starts an
    app server of its own from there that outlives the `codex` that started it."""
    home = os.path.realpath(home) + os.sep
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            exe = os.readlink(f"/proc/{pid}/exe")
        except OSError:
            continue
        if exe.startswith(home):
            try:
                os.kill(int(pid), signal.SIGKILL)
            except ProcessLookupError:
                pass


def relay_start_ms(pet):
    """The longest of three starts of the relay that end at once (an event it does not know)."""
    longest = 0
    for _ in range(3):
        started = time.monotonic()
        subprocess.run([pet.exe, "--tovri-hook", "codex", "none"], env=pet.env, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=30)
        longest = max(longest, (time.monotonic() - started) * 1000)
    return longest


def write_json(path, value):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(value, f, indent=2, ensure_ascii=False)
        f.write("\n")


def own_groups(path, exe):
    """Each event's groups as the user sees them: "pet <argument>" for the pet's, else the command."""
    with open(path) as f:
        hooks = json.load(f)["hooks"]
    out = {}
    for event, groups in hooks.items():
        row = []
        for group in groups:
            for entry in group["hooks"]:
                words = entry.get("args") or entry["command"].split(" ")
                if "--tovri-hook" in words:
                    check(exe in entry["command"], f"{event}: the pet's entry runs {exe}: {entry}")
                    row.append("pet " + words[-1])
                else:
                    row.append(entry["command"])
        out[event] = row
    return out


def move_executable(pet):
    """The pet's executable and the modules beside it, copied to another folder, started from there."""
    pet.stop()
    moved = os.path.join(pet.root, "moved place")
    os.makedirs(moved)
    source = os.path.dirname(pet.exe)
    for name in os.listdir(source):
        if name == os.path.basename(pet.exe) or (name.startswith("lib") and name.endswith(".so")):
            shutil.copy2(os.path.join(source, name), moved)
    pet.exe = os.path.join(moved, os.path.basename(pet.exe))
    pet.start()


def start_relinked(pet, hooks_file, agent, added):
    """Starts the pet on a file linked with the older table and checks that the start-up appended
    the pet's entry `added[event]` to each of those events and moved nothing else. Returns the
    groups after the start-up."""
    before = own_groups(hooks_file, pet.exe)
    # Welcomed before: the first start's timed greeting and hint would land among a step's bubbles.
    pet.write_prefs({"welcomed": True})
    pet.start()
    after = own_groups(hooks_file, pet.exe)
    expected = dict(before)
    for event, entry in added.items():
        expected[event] = before[event] + [entry]
    check_equal(after, expected, f"{agent}: groups after the start-up")
    return after


# --- Claude Code ---------------------------------------------------------------------------------


def claude_setup(pet, w):
    exe = pet.exe
    hooks = {}
    for event in ("UserPromptSubmit", "Stop", "StopFailure", "Notification", "PermissionRequest", "SessionEnd"):
        hooks[event] = [{"hooks": [{"type": "command", "command": w.user_hook(event), "timeout": 5}]}]
    for event, argument in OLD_TABLE["claude"]:
        hooks[event].insert(1 if event == "Stop" else 0,
                            {"hooks": [{"type": "command", "command": exe,
                                        "args": ["--tovri-hook", "claude", argument], "timeout": 5}]})
    write_json(os.path.join(pet.root, ".claude", "settings.json"), {"hooks": hooks})
    write_json(os.path.join(pet.root, ".claude.json"), {
        "hasCompletedOnboarding": True, "theme": "dark",
        "customApiKeyResponses": {"approved": [API_KEY[-20:]], "rejected": []},
        "projects": {w.project: {"hasTrustDialogAccepted": True, "hasCompletedProjectOnboarding": True}},
    })
    w.env.update({"ANTHROPIC_BASE_URL": w.url, "ANTHROPIC_API_KEY": API_KEY, "CLAUDE_CODE_MAX_RETRIES": "1",
                  "DISABLE_AUTOUPDATER": "1", "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC": "1"})


def claude_caption(record):
    # A title Claude Code stored for the conversation goes first; else the project folder.
    path = record["payload"].get("transcript_path")
    try:
        with open(path) as f:
            titled = any('"ai-title"' in line or '"custom-title"' in line for line in f)
    except (OSError, TypeError):
        titled = False
    return None if titled else "Claude · " + PROJECT


def claude_print(w, prompt, **kwargs):
    return subprocess.Popen([os.path.join(BIN, "claude"), "-p", "--permission-mode", "default", prompt],
                            env=w.env, cwd=w.project, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True, **kwargs)


def claude_turn(w, what, prompt, event, text, match=lambda p: True):
    since = len(w.records())
    proc = claude_print(w, prompt)
    record = w.wait_event(since, event, what, match)
    w.check_bubble(what, record, text, claude_caption(record))
    proc.wait(timeout=60)
    return record


def claude_retries(w):
    """`claude -p` with a model that answers at once (twice in a row), one that fails once and
    answers its retry (Claude Code retries by itself and tells its hooks nothing of it), and one
    that fails on every try: exactly the bubbles expected, the dots, the dones counted."""
    since, mark, done = len(w.records()), w.pet.said_count(), w.done_count()
    for n in range(2):
        record = claude_turn(w, f"claude at once {n}", "say PLAIN", "Stop", DONE)
        w.check_dots(f"claude at once {n}", record, working=False)
        w.wait_event(since, "SessionEnd", f"claude at once {n}")
        since = len(w.records())
    check_equal(w.bubbles_after(mark), [DONE, DONE], "claude at once: the bubbles")
    check_equal(w.done_count(), done + 2, "claude at once: both dones counted")

    mark, done = w.pet.said_count(), w.done_count()
    proc = claude_print(w, "say FLAKY")
    started = w.wait_event(since, "UserPromptSubmit", "claude retried")
    # The stand-in answers the retry only after a pause: the dots run meanwhile.
    w.check_dots("claude retried, while it retries", started, working=True)
    record = w.wait_event(since, "Stop", "claude retried")
    w.check_bubble("claude retried", record, DONE, claude_caption(record))
    w.check_dots("claude retried", record, working=False)
    proc.wait(timeout=60)
    w.wait_event(since, "SessionEnd", "claude retried")
    check_equal(w.bubbles_after(mark), [DONE], "claude retried: the bubbles")
    check_equal(w.done_count(), done + 1, "claude retried: the done counted")

    # `claude -p` ends without waiting for its StopFailure hooks and takes them with it (a hook
    # that ends within milliseconds gets through; a Python recorder or a sanitised relay does not):
    # the session's end still ends the dots, and the failure shows at most once.
    since, mark, done = len(w.records()), w.pet.said_count(), w.done_count()
    proc = claude_print(w, "say FAIL")
    proc.wait(timeout=60)
    ended = w.wait_event(since, "SessionEnd", "claude failed")
    w.check_dots("claude failed", ended, working=False)
    bubbles = w.bubbles_after(mark)
    print(f"claude -p failed: the bubbles {bubbles}", flush=True)
    check(bubbles in ([], [BUSY]), f"claude failed: at most the one error: {bubbles}")
    check_equal(w.done_count(), done, "claude failed: nothing counted")


def case_claude(pet):
    w = World(pet, "claude")
    try:
        claude_setup(pet, w)
        settings = os.path.join(pet.root, ".claude", "settings.json")
        # The start-up brought the older table up to today's, each entry where it stood.
        after = start_relinked(pet, settings, "claude",
                               {"PermissionRequest": "pet permission", "SessionEnd": "pet end"})

        for what, prompt, event, text in (("plain", "say PLAIN", "Stop", DONE),
                                          ("question", "say QUESTION", "Stop", ASK)):
            record = claude_turn(w, f"claude {what}", prompt, event, text)
            w.check_dots(f"claude {what}", record, working=False)

        claude_retries(w)

        # The permission bubble as the request is made, not with the notification 6 s later.
        since, mark = len(w.records()), pet.said_count()
        claude_turn(w, "claude permission", "say PERMIT", "PermissionRequest", PERMISSION,
                    lambda p: p.get("tool_name") == "Bash")
        # Refused in print mode, the turn goes on to its end; that bubble belongs to this step.
        w.wait_event(since, "Stop", "claude permission's end")
        pet.wait_said(lambda b: b["text"] == DONE, "claude permission: the turn's end", after=mark)

        # SIGINT mid-answer: only SessionEnd comes, and the dots end with it.
        since, mark = len(w.records()), pet.said_count()
        proc = claude_print(w, "say SLOW")
        started = w.wait_event(since, "UserPromptSubmit", "claude interrupt")
        w.check_dots("claude interrupt", started, working=True)
        os.killpg(proc.pid, signal.SIGINT)
        ended = w.wait_event(since, "SessionEnd", "claude interrupt")
        w.check_dots("claude interrupt", ended, working=False)
        check_equal(w.bubbles_after(mark), [], "claude interrupt: no bubble")
        proc.wait(timeout=30)

        claude_interactive(w)

        # The executable moves: the start-up relinks in place; the user's hooks still run.
        move_executable(pet)
        check_equal(own_groups(settings, pet.exe), after, "claude: groups after the relink")
        record = claude_turn(w, "claude after the move", "say PLAIN", "Stop", DONE)
        w.check_dots("claude after the move", record, working=False)
    finally:
        w.close()


def claude_interactive(w):
    w.tmux("new-session", "-d", "-x", "120", "-y", "40", "-s", "agent",
           f"{os.path.join(BIN, 'claude')} --permission-mode default")
    wait_until(lambda: "❯" in w.screen(), "claude's prompt", timeout=60)
    # `claude -p` does not wait for its StopFailure hooks: it ends and takes a slow one with it.
    since = len(w.records())
    w.type_line("say FAIL")
    record = w.wait_event(since, "StopFailure", "claude failure")
    w.check_bubble("claude failure", record, BUSY, claude_caption(record))
    w.check_dots("claude failure", record, working=False)

    since, mark = len(w.records()), w.pet.said_count()
    w.type_line("say CHOOSE")
    # A choice is a choice, and stays one when the permission notification follows.
    record = w.wait_event(since, "PermissionRequest", "claude choice", lambda p: p.get("tool_name") == "AskUserQuestion")
    w.check_bubble("claude choice", record, CHOOSE, claude_caption(record), shot="choice.png")
    w.check_dots("claude choice", record, working=True)
    w.wait_event(since, "Notification", "claude choice", lambda p: p.get("notification_type") == "permission_prompt",
                 timeout=30)
    check_equal(w.bubbles_after(mark), [CHOOSE], "claude choice: the bubbles after the choice")
    # Esc sends nothing; the session's end takes the dots away.
    w.tmux("send-keys", "-t", "agent", "Escape")
    wait_until(lambda: "❯" in w.screen().split("Declined")[-1], "claude back at its prompt", timeout=30)
    w.type_line("/exit")
    ended = w.wait_event(since, "SessionEnd", "claude esc")
    w.check_dots("claude esc", ended, working=False)


# --- Codex ---------------------------------------------------------------------------------------


def codex_setup(pet, w):
    exe = pet.exe
    hooks = {}
    for event in ("UserPromptSubmit", "Stop", "PermissionRequest", "Interrupt", "PreModelRequest", "PostModelRequest",
                  "SessionEnd"):
        hooks[event] = [{"hooks": [{"type": "command", "command": w.user_hook(event), "timeout": 3}]}]
    for event, argument in OLD_TABLE["codex"]:
        command = f"{exe} --tovri-hook codex {argument}"
        hooks[event].insert(1 if event == "Stop" else 0,
                            {"hooks": [{"type": "command", "command": command,
                                        "timeout": 3 if event == "Interrupt" else 5}]})
    write_json(os.path.join(pet.root, ".codex", "hooks.json"), {"hooks": hooks})
    with open(os.path.join(pet.root, ".codex", "config.toml"), "w") as f:
        f.write(f'''model = "stand-in"
model_provider = "stand-in"
check_for_update_on_startup = false

[model_providers.stand-in]
name = "stand-in"
base_url = "{w.url}/v1"
wire_api = "responses"
env_key = "STAND_IN_KEY"
request_max_retries = 0
stream_max_retries = {CODEX_RETRIES}

[projects."{w.project}"]
trust_level = "trusted"
''')
    w.env.update({"STAND_IN_KEY": "stand-in", "CODEX_HOME": os.path.join(pet.root, ".codex")})


def codex_exec(w, prompt):
    return subprocess.Popen([os.path.join(BIN, "codex"), "exec", "--skip-git-repo-check",
                             "-c", 'approval_policy="on-request"', prompt],
                            env=w.env, cwd=w.project, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)


def codex_turn(w, what, prompt, event, text, match=lambda p: True, shot=None):
    since = len(w.records())
    proc = codex_exec(w, prompt)
    record = w.wait_event(since, event, what, match)
    w.check_bubble(what, record, text, "Codex · " + PROJECT, shot)
    proc.wait(timeout=60)
    return record


def failed_attempt(p):
    return p.get("status") == "failed"


def codex_retries(w, what, run):
    """A model that answers at once, one that fails once and answers the retry, one that fails on
    every try: for each exactly its bubbles, the dots while Codex retries, and the done counted.
    `run(prompt)` sends a prompt (and gives the `codex exec` process, if one was started)."""
    caption = "Codex · " + PROJECT

    def step(prompt):
        since, mark, done = len(w.records()), w.pet.said_count(), w.done_count()
        return since, mark, done, run(prompt)

    def finish(proc):
        if proc is not None:
            proc.wait(timeout=60)

    since, mark, done, proc = step("say PLAIN")
    record = w.wait_event(since, "Stop", f"{what} at once")
    w.check_bubble(f"{what} at once", record, DONE, caption)
    w.check_dots(f"{what} at once", record, working=False)
    finish(proc)
    check_equal(w.bubbles_after(mark), [DONE], f"{what} at once: the bubbles")
    check_equal(w.done_count(), done + 1, f"{what} at once: the done counted")

    # Failed once: the stand-in holds its answer to the retry back, and meanwhile the dots stay.
    since, mark, done, proc = step("say FLAKY")
    failed = w.wait_event(since, "PostModelRequest", f"{what} retried", failed_attempt)
    retry = w.wait_event(since, "PreModelRequest", f"{what} retried", lambda p: p.get("attempt_number") == 2)
    w.check_dots(f"{what} retried, while it retries", retry, working=True)
    record = w.wait_event(since, "Stop", f"{what} retried")
    w.check_bubble(f"{what} retried", record, DONE, caption)
    w.check_dots(f"{what} retried", record, working=False)
    finish(proc)
    # An error held back for a retry that had come would show once its grace had passed.
    time.sleep(max(0.0, failed["t"] + codex_grace(1) + 1 - time.time()))
    check_equal(w.bubbles_after(mark), [DONE], f"{what} retried: the bubbles")
    check_equal(w.done_count(), done + 1, f"{what} retried: the done counted")

    # Failed on every try: one error, once Codex gives up (`codex exec` then ends the session; its
    # UI sends nothing more), and the dots end.
    since, mark, done, proc = step("say FAIL")
    last = w.wait_event(since, "PostModelRequest", f"{what} failed", lambda p: failed_attempt(p) and
                        p.get("attempt_number") == CODEX_RETRIES + 1)
    if proc is not None:
        ended = w.wait_event(since, "SessionEnd", f"{what} failed")
        w.check_bubble(f"{what} failed", ended, OTHER_ERROR, caption, shot="failure.png")
    else:
        w.wait_shown(f"{what} failed", OTHER_ERROR, last["t"], codex_grace(CODEX_RETRIES + 1) + 1)
    w.check_dots(f"{what} failed", last, working=False)
    finish(proc)
    check_equal(w.bubbles_after(mark), [OTHER_ERROR], f"{what} failed: the bubbles")
    check_equal(w.done_count(), done, f"{what} failed: nothing counted")


def case_codex(pet):
    w = World(pet, "codex")
    try:
        codex_setup(pet, w)
        hooks_file = os.path.join(pet.root, ".codex", "hooks.json")
        # Today's events join after the user's own hooks; nothing else moves.
        after = start_relinked(pet, hooks_file, "codex", {"PreModelRequest": "pet request",
                                                          "PostModelRequest": "pet model", "SessionEnd": "pet end"})
        # The user reviews the hooks and trusts them, as Codex asks.
        codex_trust.trust_all(os.path.join(BIN, "codex"), w.env, w.project)

        record = codex_turn(w, "codex plain", "say PLAIN", "Stop", DONE)
        w.check_dots("codex plain", record, working=False)
        record = codex_turn(w, "codex question", "say QUESTION", "Stop", ASK)
        w.check_dots("codex question", record, working=False)
        codex_turn(w, "codex permission", "say PERMIT", "PermissionRequest", PERMISSION)
        codex_retries(w, "codex exec", lambda prompt: codex_exec(w, prompt))
        # A stream cut on every try is one failure too.
        since, mark = len(w.records()), pet.said_count()
        proc = codex_exec(w, "say CUT")
        ended = w.wait_event(since, "SessionEnd", "codex cut stream")
        w.check_bubble("codex cut stream", ended, OTHER_ERROR, "Codex · " + PROJECT)
        w.check_dots("codex cut stream", ended, working=False)
        proc.wait(timeout=60)
        check_equal(w.bubbles_after(mark), [OTHER_ERROR], "codex cut stream: the bubbles")

        since, mark = len(w.records()), pet.said_count()
        proc = codex_exec(w, "say SLOW")
        started = w.wait_event(since, "UserPromptSubmit", "codex interrupt")
        w.check_dots("codex interrupt", started, working=True)
        os.killpg(proc.pid, signal.SIGINT)
        ended = w.wait_event(since, "Interrupt", "codex interrupt")
        w.check_dots("codex interrupt", ended, working=False)
        check_equal(w.bubbles_after(mark), [], "codex interrupt: no bubble")
        proc.wait(timeout=30)

        # The interactive UI: the same models, then Esc.
        w.tmux("new-session", "-d", "-x", "120", "-y", "40", "-s", "agent", os.path.join(BIN, "codex"))
        wait_until(lambda: "›" in w.screen(), "codex's prompt", timeout=60)
        codex_retries(w, "codex UI", lambda prompt: w.type_line(prompt))
        since = len(w.records())
        w.type_line("say SLOW")
        started = w.wait_event(since, "UserPromptSubmit", "codex esc")
        w.check_dots("codex esc", started, working=True)
        wait_until(lambda: "esc to interrupt" in w.screen(), "codex at work", timeout=30)
        w.tmux("send-keys", "-t", "agent", "Escape")
        ended = w.wait_event(since, "Interrupt", "codex esc")
        w.check_dots("codex esc", ended, working=False)
        w.tmux("kill-server", check=False)

        # The executable moves: the pet's entries change where they stand, the user's stay trusted.
        move_executable(pet)
        check_equal(own_groups(hooks_file, pet.exe), after, "codex: groups after the relink")
        statuses = {h["command"]: h["trustStatus"]
                    for h in codex_trust.hooks(os.path.join(BIN, "codex"), w.env, w.project)}
        for command, status in statuses.items():
            mine = "--tovri-hook" not in command
            check_equal(status, "trusted" if mine else "modified", f"codex after the relink: {command}")
        since = len(w.records())
        proc = codex_exec(w, "say PLAIN")
        w.wait_event(since, "Stop", "codex after the relink: the user's own hook")
        proc.wait(timeout=60)
        # Trusted again after the user's review, the moved pet's hooks run.
        codex_trust.trust_all(os.path.join(BIN, "codex"), w.env, w.project)
        record = codex_turn(w, "codex after the move", "say PLAIN", "Stop", DONE)
        w.check_dots("codex after the move", record, working=False)
    finally:
        w.close()


if __name__ == "__main__":
    for tool in ("claude", "codex"):
        if not os.access(os.path.join(BIN, tool), os.X_OK):
            print(f"{tool} is not installed in tests/agents: run scripts/setup --tests", flush=True)
            sys.exit(1)
    run_case({"claude": case_claude, "codex": case_codex})
