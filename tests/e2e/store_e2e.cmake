# The pet with a damaged or unreadable prefs.json, through the real executable under Xvfb.
add_test(NAME pet_e2e_store
  COMMAND ${TOVRI_OWN_DISPLAY} ${TOVRI_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/store_e2e.py $<TARGET_FILE:tovri>)
set_tests_properties(pet_e2e_store PROPERTIES TIMEOUT 240
  ENVIRONMENT "TOVRI_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
