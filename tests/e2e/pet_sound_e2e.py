#!/usr/bin/env python3
"""End-to-end test of the pet's sounds: the real executable under Xvfb, playing into a private
PulseAudio null sink whose monitor is recorded.

    pet_sound_e2e.py <case> <tovri executable>
"""
import os
import subprocess
import time

from e2e_checks import check, check_equal, wait_until
from pet_harness import run_case
from sound_server import SoundServer

SOUNDS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web", "public", "sounds")
# Reactions of different kinds, each with the seconds it comes after the one before: a sound may
# follow a short one at once, or come after the output has been quiet a while.
REACTIONS = [("done", 2), ("ask", 3), ("done", 1), ("error", 6), ("done", 2), ("ask", 4), ("done", 5)]
SOUND_OF = {"done": "done", "ask": "alert", "error": "alert"}
# From the message (or the player's start) to the first sound heard.
HEARD_WITHIN = 1.5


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


def heard_in_turn(sound, plays, what):
    """Makes each sound of `plays` (seconds after the one before, a function that starts it and
    answers when) and tells which were heard within HEARD_WITHIN of their start."""
    heard, after = [], []
    for gap, play in plays:
        # Counted from the end of the last one heard, so that a sound still playing is not taken
        # for the next one.
        sound.wait_quiet(0.15)
        time.sleep(max(0.0, gap - 0.15))
        at = play()
        loud = sound.wait_loud(at, HEARD_WITHIN)
        heard.append(loud is not None)
        after.append("-" if loud is None else f"{loud - at:.2f}")
    print(f"{what}: heard {sum(heard)} of {len(heard)}, after {', '.join(after)} s", flush=True)
    return heard


def case_every_reaction(pet):
    """Every reaction's sound is heard, one after another at 1 to 6 s, as `paplay` of the same
    files through the same server in the same case is heard."""
    with SoundServer() as sound:
        pet.env.update(sound.env)
        pet.write_prefs({"welcomed": True, "sound": True})
        pet.start()

        def paplay(name):
            def play():
                at = time.monotonic()
                subprocess.Popen(["paplay", os.path.join(SOUNDS, f"{name}.wav")], env=dict(os.environ, **sound.env),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                return at
            return play

        reference = heard_in_turn(sound, [(gap, paplay(SOUND_OF[kind])) for kind, gap in REACTIONS], "paplay")
        check(all(reference), f"the reference is heard every time ({reference})")

        def react(i, kind):
            def play():
                at = time.monotonic()
                pet.send({"agent": "claude", "signal": kind, "session": f"r{i}", "title": f"reaction {i}",
                          "project": None, "detail": "overloaded" if kind == "error" else None})
                return at
            return play

        heard = heard_in_turn(sound, [(gap, react(i, kind)) for i, (kind, gap) in enumerate(REACTIONS)], "the pet")
        check(all(heard), f"every reaction is heard ({[k for k, _ in REACTIONS]}: {heard})")
        done_count(pet, sum(1 for k, _ in REACTIONS if k == "done"), "every done counted")
        pet.stop()


if __name__ == "__main__":
    run_case({"sound": case_sound, "every_reaction": case_every_reaction})
