# End-to-end tests of the pet window: the real executable under Xvfb, driven by the relay and
# hook messages, read back through the debug dump. Screenshots go to e2e-artifacts/ in the build.
tovri_e2e_cases(pet_e2e.py pet_e2e CASES startup agents agent_texts emoji_title position reopen pointer)
