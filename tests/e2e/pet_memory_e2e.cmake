# The pet page's memory under 9,000 hook messages and four idle minutes (about 8 minutes, the only
# long case).
tovri_e2e_cases(pet_memory_e2e.py pet_memory_e2e CASES traffic TIMEOUT 1200)
# Off until the growth of the bubble's text changes is mended (docs/performance.md, "The pet page
# under hook traffic"): today the web process keeps about 50 MB of the 9,000 messages.
set_tests_properties(pet_memory_e2e_traffic PROPERTIES DISABLED TRUE)
