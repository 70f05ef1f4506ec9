# A sleeping pet with its drifting z's, with and without a compositor. Screenshots go to
# e2e-artifacts/ in the build.
tovri_e2e_cases(pet_sleep_e2e.py pet_sleep_e2e CASES bare openbox composited)
