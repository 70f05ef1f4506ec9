# The pet window with and without a compositor: screenshots show the desktop around the sprite.
tovri_e2e_cases(pet_shape_e2e.py pet_shape_e2e CASES bare openbox composited switch flashes
                 flashes_composited)
