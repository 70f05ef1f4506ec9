# The pet moving by itself under openbox: wandering, climbing, perching on xmessage windows, a
# work area that shrinks, and the user's window keeping the focus (with and without xcompmgr).
# Screenshots go to e2e-artifacts/ in the build.
tovri_e2e_cases(pet_move_e2e.py pet_move_e2e CASES wander climb perch perch_drop shrink focus focus_composited)
