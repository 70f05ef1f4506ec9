# The pet's bubble stays on the screen: under openbox with a dock, at home and at both edges, in
# Korean and English. Screenshots go to e2e-artifacts/ in the build.
tovri_e2e_cases(pet_bubble_e2e.py pet_bubble_e2e CASES ko en)
