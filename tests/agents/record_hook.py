"""A user's own hook: appends the time, the event and the payload as one JSON line to a log.
`record_hook.py <log> <event>`, the payload on standard input."""
import json
import sys
import time

at = time.time()
payload = sys.stdin.read()
try:
    payload = json.loads(payload)
except ValueError:
    pass
with open(sys.argv[1], "a") as f:
    f.write(json.dumps({"t": at, "event": sys.argv[2], "payload": payload}) + "\n")
