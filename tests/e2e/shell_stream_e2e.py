#!/usr/bin/env python3
"""End-to-end tests of the page's event stream on the shell's test host: answers and events with
texts that need escaping arrive intact, a second request for the stream is refused, and a
reloaded page opens its own.

    shell_stream_e2e.py <case> <test host> <pages folder>
"""
import json
import sys

from e2e_checks import check_equal, failures
from shell_e2e import CASE, Home, Host

# Quotes, backslashes, line and paragraph separators, a script's end, control characters,
# Korean and an emoji; and one text larger than the socket holds, so that it waits for room
# (made in the page: the test host takes scripts of one short line).
TEXTS = ["\"'`", "\\\\n\\", "a\u2028b\u2029c", "</script><!--", "\u0001\t\n\r", "토브리 🐾"]
LARGE = 600000

ROUND = """
(async () => {
  const b = window.__TOVRI__;
  const texts = [...%s, "x".repeat(%d)];
  const found = { second: await fetch("/.tovri/events").then(() => "opened", () => "refused") };
  const seen = [];
  const all = new Promise((resolve) => {
    b.listen("texts-" + %s, (e) => { seen.push(e.payload); if (seen.length === texts.length) resolve(); });
  });
  found.answers = [];
  for (const text of texts) found.answers.push(await b.invoke("echo", { text }));
  for (const text of texts) await b.invoke("emit_to", { label: "pet", event: "texts-" + %s, payload: { text } });
  await all;
  found.events = seen;
  await b.invoke("report", { what: "round-" + %s, value: found });
})();
"""


def check_round(host, n):
    # An event of its own each round: the shell keeps a reloaded page's old listeners.
    host.script(ROUND % ((json.dumps(TEXTS), LARGE) + (json.dumps(str(n)),) * 3))
    found = host.report(f"round-{n}")
    check_equal(found["second"], "refused", f"a second request for the stream, round {n}")
    expected = [{"text": t} for t in TEXTS + ["x" * LARGE]]
    check_equal(found["answers"] == expected, True, f"answers intact, round {n}")
    check_equal(found["events"] == expected, True, f"events intact, round {n}")


def case_texts(home):
    host = Host(home, "test.html?case=smoke")
    try:
        host.report("smoke")
        check_round(host, 1)
        host.script("location.reload()")
        host.report_after("smoke", 1)
        check_round(host, 2)
    finally:
        host.close()


def main():
    home = Home()
    try:
        {"texts": case_texts}[CASE](home)
    except AssertionError as error:
        failures.append(str(error))
        print(f"FAILED: {error}", flush=True)
    finally:
        home.close()
    print(f"shell stream e2e {CASE}: {'passed' if not failures else f'{len(failures)} failed'}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
