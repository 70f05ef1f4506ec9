"""Trusts Codex's hooks the way its own review screen does: the app server lists each hook with
its current hash, and the hash is stored back as the hook's trusted_hash in config.toml."""
import json
import subprocess


class _AppServer:
    def __init__(self, codex, env, cwd):
        self.proc = subprocess.Popen([codex, "app-server"], env=env, cwd=cwd, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                     start_new_session=True)
        self.next_id = 0

    def call(self, method, params):
        self.next_id += 1
        wanted = self.next_id
        self.proc.stdin.write(json.dumps({"jsonrpc": "2.0", "id": wanted, "method": method, "params": params}) + "\n")
        self.proc.stdin.flush()
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise AssertionError(f"codex app-server ended before answering {method}")
            message = json.loads(line)
            if message.get("id") == wanted and "method" not in message:
                if "error" in message:
                    raise AssertionError(f"codex app-server {method}: {message['error']}")
                return message.get("result")

    def notify(self, method, params=None):
        body = {"jsonrpc": "2.0", "method": method}
        if params is not None:
            body["params"] = params
        self.proc.stdin.write(json.dumps(body) + "\n")
        self.proc.stdin.flush()

    def close(self):
        self.proc.stdin.close()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait(timeout=10)


def hooks(codex, env, cwd):
    """Every hook Codex sees for the folder: a list of the app server's hook records."""
    server = _AppServer(codex, env, cwd)
    try:
        server.call("initialize", {"clientInfo": {"name": "tovri-e2e", "version": "1"}})
        server.notify("initialized")
        listed = server.call("hooks/list", {"cwds": [cwd]})
        return [h for entry in listed["data"] for h in entry["hooks"]]
    finally:
        server.close()


def trust_all(codex, env, cwd):
    """Stores the current hash of every hook that is not trusted yet; gives the hooks after it."""
    server = _AppServer(codex, env, cwd)
    try:
        server.call("initialize", {"clientInfo": {"name": "tovri-e2e", "version": "1"}})
        server.notify("initialized")
        listed = server.call("hooks/list", {"cwds": [cwd]})
        edits = [{"keyPath": f"hooks.state.{json.dumps(h['key'])}.trusted_hash", "value": h["currentHash"],
                  "mergeStrategy": "upsert"}
                 for entry in listed["data"] for h in entry["hooks"] if h["trustStatus"] != "trusted"]
        if edits:
            server.call("config/batchWrite", {"edits": edits})
    finally:
        server.close()
    return hooks(codex, env, cwd)
