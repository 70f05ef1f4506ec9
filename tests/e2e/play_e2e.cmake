# The play window: a roll, tabs, the hero's shape, and screenshots of every tab in both languages.
tovri_e2e_cases(play_e2e.py play_e2e CASES dice screens)
