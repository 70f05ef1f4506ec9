# The pointer feed with the real executable: the eyes follow the pointer, and nothing polls while
# it stands still.
tovri_e2e_cases(pet_pointer_feed_e2e.py pet_pointer_feed_e2e CASES eyes resting xtest_click)
