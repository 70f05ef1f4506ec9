# The pet's sounds heard through a private PulseAudio server under Xvfb.
tovri_e2e_cases(pet_sound_e2e.py pet_e2e CASES sound every_reaction)
