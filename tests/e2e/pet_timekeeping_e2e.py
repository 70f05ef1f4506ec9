#!/usr/bin/env python3
"""End-to-end tests of the pet's timekeeping with the real executable: weather notices from
loopback stand-ins of the two weather services (the dev build points its origins at them), the
focus timer, and the statistics across a restart and a day change. The page's clock is moved
through the debug aid instead of waiting.

    pet_timekeeping_e2e.py <case> <tovri executable>
"""
import os
import pty
import re
import sys
import threading
import time

from desktop_session import Desktop, artifacts_dir, screenshot, settle
from e2e_checks import check, check_equal, wait_until
from pet_harness import pet_today, run_case
from weather_server import WeatherServer, loopback_port

FORECAST_ORIGIN = os.environ.get("TOVRI_E2E_WEATHER_ORIGIN", "")
AIR_ORIGIN = os.environ.get("TOVRI_E2E_AIR_QUALITY_ORIGIN", "")
BUSAN = "latitude=35.1796&longitude=129.0756"
BUSAN_ASKED = [
    ("air", f"/v1/air-quality?{BUSAN}&current=pm10,pm2_5"),
    ("forecast", f"/v1/forecast?{BUSAN}&current=temperature_2m,weather_code&timezone=auto"),
]
RAIN_NOTICE = "비가 와요. 우산 챙겨요"
CONSOLE_ERROR = re.compile(r"CONSOLE (\w+ )?ERROR")


def weather_build():
    if loopback_port(FORECAST_ORIGIN) is None or loopback_port(AIR_ORIGIN) is None:
        print("this build asks the real weather services: nothing to serve here", flush=True)
        sys.exit(77)


def debug(pet, name, value=None):
    pet.send({"debug": name, "value": value})


def bubble_text(state):
    return (state.get("bubble") or {}).get("text")


def shot(case, name):
    settle()
    screenshot(os.path.join(artifacts_dir(case), name + ".png"))


class Console:
    """The pet's standard output and error through a terminal, so the web process writes each
    line as it comes (into a file it would buffer, and lose when it is ended)."""

    def __init__(self, pet):
        self.master, slave = pty.openpty()
        pet.output = slave
        self.data = bytearray()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        while True:
            try:
                chunk = os.read(self.master, 4096)
            except OSError:
                return
            if not chunk:
                return
            self.data += chunk

    def problems(self):
        """The page's console errors so far, as WebKit writes them ("CONSOLE [source] ERROR ...")."""
        lines = bytes(self.data).decode("utf-8", "replace").splitlines()
        return [line for line in lines if CONSOLE_ERROR.search(line)]


def weather_notices(state):
    return sorted(k for k in (state.get("prefs", {}).get("shown") or {}) if k.startswith("weather-"))


def case_rain(pet):
    weather_build()
    with Desktop(), WeatherServer(FORECAST_ORIGIN, AIR_ORIGIN) as weather:
        pet.write_prefs({"welcomed": True, "weatherCity": "busan"})
        console = Console(pet)
        pet.start()
        notice = pet.wait_said(lambda b: b["text"] == RAIN_NOTICE, "the rain notice")
        check_equal(notice.get("caption"), "부산 · 비 18°", "the notice's caption")
        state = pet.state()
        if bubble_text(state) == RAIN_NOTICE:
            check_equal(state.get("effect"), "rain", "the rain effect runs with the notice")
        shot("timekeeping_rain", "rain-notice")
        # Both at once: in either order.
        check_equal(sorted(weather.asked()), BUSAN_ASKED, "the exact requests, one to each service")
        check_equal(state["prefs"]["shown"].get("weather-rain"), pet_today(), "the rain notice is logged for today")

        # Half an hour later it still rains: the pet asks again, and says nothing more today.
        pet.wait_state(lambda s: bubble_text(s) != RAIN_NOTICE, "the rain notice's end")
        debug(pet, "clock", "1800")
        debug(pet, "refresh-weather")
        wait_until(lambda: len(weather.asked()) == 4, "the second reading half an hour later", timeout=30)
        # Time for a notice to come, then the record of what was said: only the first one.
        time.sleep(1.5)
        notices = [b for b in pet.state().get("said", []) if b["text"] == RAIN_NOTICE]
        check_equal(len(notices), 1, "no second rain notice that day")
        check_equal(console.problems(), [], "no error on the page's console")


def case_failures(pet):
    weather_build()
    with Desktop(), WeatherServer(FORECAST_ORIGIN, AIR_ORIGIN) as weather:
        weather.mode = "500"
        pet.write_prefs({"welcomed": True, "weatherCity": "busan"})
        console = Console(pet)
        pet.start()
        wait_until(lambda: len(weather.asked()) == 2, "the start-up's requests", timeout=30)
        time.sleep(1)
        state = pet.state()
        check_equal(bubble_text(state), None, "500: nothing said")
        check_equal(state.get("effect"), None, "500: no weather effect")

        # The failed attempt counts: the next unforced one waits 30 minutes of the page's clock.
        debug(pet, "refresh-weather")
        debug(pet, "clock", "1700")
        debug(pet, "refresh-weather")
        time.sleep(1)
        check_equal(len(weather.asked()), 2, "no new request within 30 minutes of a failed one")

        for mode, wait in (("hang", 11.5), ("{}", 1.5)):
            weather.mode = mode
            before = len(weather.asked())
            debug(pet, "clock", "1800")
            debug(pet, "refresh-weather")
            wait_until(lambda: len(weather.asked()) == before + 2, f"{mode}: the next requests", timeout=30)
            # A service that hangs is given up after its time-out; the pet goes on meanwhile.
            end = time.monotonic() + wait
            while time.monotonic() < end:
                state = pet.state()
                check(bubble_text(state) is None, f"{mode}: nothing said ({bubble_text(state)!r})")
        shot("timekeeping_failures", "after-failures")
        state = pet.state()
        check_equal(weather_notices(state), [], "no weather notice logged")
        check_equal([b for b in state.get("said", []) if "부산" in b.get("caption", "")], [],
                    "no weather bubble said at any moment")
        check_equal(console.problems(), [], "no error on the page's console")


def case_focus(pet):
    with Desktop():
        pet.write_prefs({"welcomed": True})
        pet.start()
        debug(pet, "focus")
        pet.wait_said(lambda b: b["text"] == "25분 집중해요", "the focus start")
        shot("timekeeping_focus", "1-focus-start")
        state = pet.wait_state(lambda s: re.fullmatch(r"집중 2[45]:\d\d", bubble_text(s) or ""), "the timer text")
        shot("timekeeping_focus", "2-timer")
        mark = pet.said_count()
        debug(pet, "clock", "1500")
        pet.wait_said(lambda b: b["text"] == "집중 끝났어요. 5분 쉬어요", "the end of focus", after=mark)
        shot("timekeeping_focus", "3-focus-done")
        mark = pet.said_count()
        debug(pet, "clock", "300")
        pet.wait_said(lambda b: b["text"] == "쉬는 시간 끝났어요", "the end of the rest", after=mark)
        shot("timekeeping_focus", "4-rest-done")


def ai_done(pet, session):
    pet.relay("claude", "stop", {"session_id": session, "cwd": pet.root, "last_assistant_message": "Done."})


def case_stats(pet):
    with Desktop():
        pet.write_prefs({"welcomed": True})
        pet.start()
        ai_done(pet, "a")
        ai_done(pet, "b")
        pet.wait_state(lambda s: s.get("stats", {}).get("today", {}).get("aiDone") == 2, "two tasks counted")
        # Stored at the every-second task's 30th run.
        stored = wait_until(lambda: (pet.prefs().get("stats") or {}).get("today", {}).get("aiDone") == 2 and pet.prefs()["stats"],
                            "the counts stored", timeout=90)
        check_equal(stored.get("day"), pet_today(), "stored under today")
        check(stored["today"]["presentSeconds"] > 0, "present seconds stored")
        pet.stop()

        pet.start()
        state = pet.state()
        check_equal(state["stats"]["day"], pet_today(), "the same day after the restart")
        check_equal(state["stats"]["today"]["aiDone"], 2, "the counts survive the restart")
        debug(pet, "clock", "86400")
        state = pet.wait_state(lambda s: s.get("stats", {}).get("day") == pet_today(1), "the next day begun")
        filed = state["stats"]["days"].get(pet_today()) or {}
        check_equal(filed.get("aiDone"), 2, "yesterday filed under days")
        check_equal(state["stats"]["today"]["aiDone"], 0, "the new day starts from nothing")


if __name__ == "__main__":
    run_case({"rain": case_rain, "failures": case_failures, "focus": case_focus, "stats": case_stats})
