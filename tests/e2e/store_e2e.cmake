# The pet with a damaged or unreadable prefs.json, through the real executable under Xvfb.
add_test(NAME pet_e2e_store
  COMMAND ${TOVRI_XVFB_RUN} -a -s "-screen 0 1280x800x24"
    ${TOVRI_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/store_e2e.py $<TARGET_FILE:tovri>)
set_tests_properties(pet_e2e_store PROPERTIES RESOURCE_LOCK xvfb_display TIMEOUT 240
  ENVIRONMENT "TOVRI_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
