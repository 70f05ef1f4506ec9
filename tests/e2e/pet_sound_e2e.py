#!/usr/bin/env python3
"""End-to-end test of the pet's sounds: the real executable under Xvfb, playing into a private
PulseAudio null sink whose monitor is recorded.

    pet_sound_e2e.py <case> <tovri executable>
"""
import time

from e2e_checks import check, check_equal, wait_until
from pet_harness import run_case
from sound_server import SoundServer


def finish(pet, session):
    """An agent's conversation finishes; answers when the relay has handed it to the pet (the
    relay's own start-up is slow only in this sanitized build, so the wait counts from its end)."""
    pet.relay("claude", "stop", {"session_id": session, "cwd": pet.root, "last_assistant_message": "Done."})
    return time.monotonic()


def done_count(pet, count, what):
    pet.wait_state(lambda s: s.get("stats", {}).get("today", {}).get("aiDone") == count, what)


def set_sound(pet, on):
    pet.send({"debug": "pref", "value": f"sound={'true' if on else 'false'}"})
    pet.wait_state(lambda s: s.get("prefs", {}).get("sound") is on, f"sound {'on' if on else 'off'}")


def case_sound(pet):
    with SoundServer() as sound:
        pet.env.update(sound.env)
        # Stored off: the reaction happens, silently.
        pet.write_prefs({"welcomed": True, "sound": False})
        pet.start()
        # Held, not opened for a moment while the page starts (seen on a busy machine).
        try:
            wait_until(lambda: sound.streams() == 0, "no audio stream held while nothing plays", timeout=20)
        except AssertionError:
            check_equal(sound.streams(), 0, "no audio stream held while nothing plays")
        at = finish(pet, "a")
        done_count(pet, 1, "the first done reaction")
        check_equal(sound.wait_loud(at, 1.5), None, "silence while sound is off")

        # Turned on: the next finish is heard within a second.
        set_sound(pet, True)
        at = finish(pet, "b")
        heard = sound.wait_loud(at, 1.0)
        check(heard is not None, "the done sound is heard within a second")
        if heard is not None:
            print(f"heard {heard - at:.2f} s after the relay", flush=True)
        done_count(pet, 2, "the second done reaction")
        # Once it has played, the output is suspended: a quiet pet holds no stream.
        wait_until(lambda: sound.streams() == 0, "the audio stream closed after the sound", timeout=20)

        # Turned off again while running: silent again.
        sound.wait_quiet(0.3)
        set_sound(pet, False)
        at = finish(pet, "c")
        done_count(pet, 3, "the third done reaction")
        check_equal(sound.wait_loud(at, 1.5), None, "silence after sound is turned off")
        pet.stop()


if __name__ == "__main__":
    run_case({"sound": case_sound})
