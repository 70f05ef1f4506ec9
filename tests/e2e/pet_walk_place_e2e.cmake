# A walking pet's window where its page thinks it is, under openbox with and without xcompmgr:
# mid-walk, after the walk, after the window manager's move and after a new size.
tovri_e2e_cases(pet_walk_place_e2e.py pet_walk_place_e2e CASES walk_place walk_place_composited)
