"""Loopback stand-ins of the two model services the agents talk to: the Anthropic messages API
(Claude Code through ANTHROPIC_BASE_URL) and the OpenAI responses API (Codex through a model
provider with wire_api = "responses").

What a turn gets is picked by a word in the user's last prompt:
  PLAIN     a plain answer            QUESTION  an answer that asks something back
  PERMIT    a shell tool call that needs the user's permission
  CHOOSE    a choice (Claude's AskUserQuestion tool; Codex's request_user_input)
  FAIL      HTTP 500                  CUT       a stream cut off in the middle
  FLAKY     HTTP 500 the first time a request is sent; sent again, a plain answer that starts
            after RETRY_PAUSE seconds, so the agent can be watched while it retries
  SLOW      a stream that starts and then waits (to be interrupted)
A turn that sends a tool's result back gets a plain answer.

`start()` runs it on a thread of the caller and gives the base URL.
"""
import json
import os
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PLAIN_TEXT = "All good, nothing more to do."
QUESTION_TEXT = "Which file should I open next?"
SLOW_SECONDS = 60
RETRY_PAUSE = 2
# Where each request is written as a line, to look at by hand (STAND_IN_LOG).
LOG_FILE = os.environ.get("STAND_IN_LOG")
# The FLAKY requests seen once: a retry sends the same conversation again.
_seen = set()
_seen_lock = threading.Lock()


def _first_time(body):
    key = json.dumps(body.get("messages") or body.get("input"), sort_keys=True)
    with _seen_lock:
        first = key not in _seen
        _seen.add(key)
    return first


def _texts(content):
    if isinstance(content, str):
        return [content]
    out = []
    for part in content or []:
        if isinstance(part, dict) and isinstance(part.get("text"), str):
            out.append(part["text"])
    return out


def _claude_kind(body):
    # The tool's result and the user's next prompt may come in one message: the prompt decides.
    for message in reversed(body.get("messages") or []):
        if isinstance(message, dict) and message.get("role") == "user":
            return _kind_of(" ".join(_texts(message.get("content"))))
    return "plain"


def _codex_kind(body):
    items = body.get("input") or []
    for item in reversed(items):
        if not isinstance(item, dict):
            continue
        if item.get("type") in ("function_call_output", "custom_tool_call_output"):
            return "plain"
        if item.get("role") == "user":
            return _kind_of(" ".join(_texts(item.get("content"))))
    return "plain"


def _kind_of(text):
    # The last word given wins: an earlier prompt may still be quoted in the same message.
    found = [(text.rfind(w), w) for w in ("PLAIN", "QUESTION", "PERMIT", "CHOOSE", "FAIL", "CUT", "SLOW", "FLAKY")]
    at, word = max(found)
    return word.lower() if at >= 0 else "plain"


class _Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def _json(self, status, value):
        data = json.dumps(value).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def _sse_start(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()

    def _event(self, name, value):
        self.wfile.write(f"event: {name}\ndata: {json.dumps(value)}\n\n".encode())
        self.wfile.flush()

    def do_GET(self):
        if self.path.rstrip("/").endswith("/models"):
            self._json(200, {"data": [], "models": []})
        else:
            self._json(404, {"error": {"message": "not here"}})

    def do_HEAD(self):
        self.send_response(200)
        self.end_headers()

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length)
        try:
            body = json.loads(raw or b"{}")
        except ValueError:
            body = {}
        if LOG_FILE:
            with open(LOG_FILE, "a") as f:
                f.write(json.dumps({"path": self.path, "body": body}) + "\n")
        try:
            if "/messages/count_tokens" in self.path:
                self._json(200, {"input_tokens": 10})
            elif "/messages" in self.path:
                self._claude(body)
            elif "/responses" in self.path:
                self._codex(body)
            else:
                self._json(404, {"error": {"message": "not here"}})
        except (BrokenPipeError, ConnectionResetError):
            pass

    # --- Anthropic messages -------------------------------------------------------------------

    def _claude(self, body):
        # Side requests (titles, summaries) carry no tools: a short plain answer serves them.
        kind = _claude_kind(body) if body.get("tools") else "plain"
        if kind == "flaky":
            kind = "fail" if _first_time(body) else "retried"
        if kind == "retried":
            time.sleep(RETRY_PAUSE)
            kind = "plain"
        if kind == "fail":
            self._json(500, {"type": "error", "error": {"type": "api_error", "message": "stand-in failure"}})
            return
        if kind == "question":
            blocks = [{"type": "text", "text": QUESTION_TEXT}]
        elif kind == "permit":
            blocks = [{"type": "tool_use", "id": "toolu_stand_in_1", "name": "Bash",
                       "input": {"command": "touch permitted.txt", "description": "Create a file"}}]
        elif kind == "choose":
            blocks = [{"type": "tool_use", "id": "toolu_stand_in_2", "name": "AskUserQuestion",
                       "input": {"questions": [{"question": "Which colour?", "header": "Colour",
                                                "multiSelect": False,
                                                "options": [{"label": "Red", "description": "warm"},
                                                            {"label": "Blue", "description": "cool"}]}]}}]
        else:
            blocks = [{"type": "text", "text": PLAIN_TEXT}]
        stop = "tool_use" if blocks[0]["type"] == "tool_use" else "end_turn"
        message = {"id": "msg_stand_in", "type": "message", "role": "assistant",
                   "model": body.get("model") or "claude-stand-in", "content": [],
                   "stop_reason": None, "stop_sequence": None,
                   "usage": {"input_tokens": 10, "output_tokens": 1}}
        if not body.get("stream"):
            self._json(200, dict(message, content=blocks, stop_reason=stop))
            return
        self._sse_start()
        self._event("message_start", {"type": "message_start", "message": message})
        if kind in ("cut", "slow"):
            self._event("content_block_start", {"type": "content_block_start", "index": 0,
                                                "content_block": {"type": "text", "text": ""}})
            self._event("content_block_delta", {"type": "content_block_delta", "index": 0,
                                                "delta": {"type": "text_delta", "text": "Working on"}})
            if kind == "slow":
                time.sleep(SLOW_SECONDS)
            return  # the connection closes in the middle of the message
        for i, block in enumerate(blocks):
            if block["type"] == "text":
                self._event("content_block_start", {"type": "content_block_start", "index": i,
                                                    "content_block": {"type": "text", "text": ""}})
                self._event("content_block_delta", {"type": "content_block_delta", "index": i,
                                                    "delta": {"type": "text_delta", "text": block["text"]}})
            else:
                self._event("content_block_start", {"type": "content_block_start", "index": i,
                                                    "content_block": dict(block, input={})})
                self._event("content_block_delta", {"type": "content_block_delta", "index": i,
                                                    "delta": {"type": "input_json_delta",
                                                              "partial_json": json.dumps(block["input"])}})
            self._event("content_block_stop", {"type": "content_block_stop", "index": i})
        self._event("message_delta", {"type": "message_delta", "delta": {"stop_reason": stop, "stop_sequence": None},
                                      "usage": {"output_tokens": 5}})
        self._event("message_stop", {"type": "message_stop"})

    # --- OpenAI responses ---------------------------------------------------------------------

    def _codex(self, body):
        kind = _codex_kind(body)
        if kind == "flaky":
            kind = "fail" if _first_time(body) else "retried"
        if kind == "retried":
            time.sleep(RETRY_PAUSE)
            kind = "plain"
        if kind == "fail":
            self._json(500, {"error": {"message": "stand-in failure", "type": "server_error"}})
            return
        tools = {t.get("name") for t in body.get("tools") or [] if isinstance(t, dict)}
        if kind == "question":
            item = _codex_message(QUESTION_TEXT)
        elif kind == "permit":
            item = _codex_shell_call(tools)
        elif kind == "choose" and "request_user_input" in tools:
            args = {"questions": [{"id": "colour", "header": "Colour", "question": "Which colour?",
                                   "options": [{"label": "Red", "description": "warm"},
                                               {"label": "Blue", "description": "cool"}]}]}
            item = {"type": "function_call", "id": "fc_stand_in_2", "call_id": "call_stand_in_2",
                    "name": "request_user_input", "arguments": json.dumps(args)}
        else:
            item = _codex_message(PLAIN_TEXT)
        self._sse_start()
        response = {"id": "resp_stand_in", "object": "response", "status": "in_progress", "output": []}
        self._event("response.created", {"type": "response.created", "response": response})
        if kind in ("cut", "slow"):
            self._event("response.output_item.added", {"type": "response.output_item.added", "output_index": 0,
                                                       "item": {"type": "message", "id": "msg_stand_in",
                                                                "role": "assistant", "content": []}})
            self._event("response.output_text.delta", {"type": "response.output_text.delta", "item_id": "msg_stand_in",
                                                       "output_index": 0, "content_index": 0, "delta": "Working on"})
            if kind == "slow":
                time.sleep(SLOW_SECONDS)
            return
        self._event("response.output_item.done", {"type": "response.output_item.done", "output_index": 0, "item": item})
        usage = {"input_tokens": 10, "input_tokens_details": {"cached_tokens": 0}, "output_tokens": 5,
                 "output_tokens_details": {"reasoning_tokens": 0}, "total_tokens": 15}
        self._event("response.completed", {"type": "response.completed",
                                           "response": dict(response, status="completed", output=[item], usage=usage)})


def _codex_message(text):
    return {"type": "message", "id": "msg_stand_in", "role": "assistant", "status": "completed",
            "content": [{"type": "output_text", "text": text, "annotations": []}]}


def _codex_shell_call(tools):
    # Outside the workspace sandbox, so the agent must ask first.
    if "exec_command" in tools:
        name, args = "exec_command", {"cmd": "touch permitted.txt", "sandbox_permissions": "require_escalated",
                                      "justification": "Create a file"}
    elif "shell_command" in tools:
        name, args = "shell_command", {"command": "touch permitted.txt", "sandbox_permissions": "require_escalated",
                                       "justification": "Create a file"}
    else:
        name, args = "shell", {"command": ["touch", "permitted.txt"], "sandbox_permissions": "require_escalated",
                               "justification": "Create a file"}
    return {"type": "function_call", "id": "fc_stand_in_1", "call_id": "call_stand_in_1", "name": name,
            "arguments": json.dumps(args)}


def start():
    """Serves on 127.0.0.1 on a port of the system's choosing; gives (server, base URL)."""
    server = ThreadingHTTPServer(("127.0.0.1", 0), _Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}"


if __name__ == "__main__":
    srv, url = start()
    print(url, flush=True)
    threading.Event().wait()
