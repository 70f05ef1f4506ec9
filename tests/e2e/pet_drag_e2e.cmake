# Dragging the pet with many small pointer moves: under openbox alone, with xcompmgr and with no
# window manager; and one carried by openbox's own move. Screenshots go to e2e-artifacts/ in the
# build.
tovri_e2e_cases(pet_drag_e2e.py pet_drag_e2e CASES openbox composited bare carried)
