# The play window: a roll, tabs, the hero's shape, screenshots of every tab in both languages, and
# full lists at both sizes.
tovri_e2e_cases(play_e2e.py play_e2e CASES dice screens full)
