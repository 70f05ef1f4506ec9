# The pet window's real size and place as X reports them, with no window manager and under
# openbox. Screenshots go to e2e-artifacts/ in the build.
tovri_e2e_cases(pet_window_e2e.py pet_window_e2e CASES sizes_bare sizes_openbox sizes_scaled sizes_quick_openbox sizes_quick_composited place_openbox actions_openbox above_bare)
