# The pet window's real size and place as X reports them, with no window manager and under
# openbox. Screenshots go to e2e-artifacts/ in the build.
foreach(case sizes_bare sizes_openbox sizes_scaled place_openbox actions_openbox above_bare)
  add_test(NAME pet_window_e2e_${case}
    COMMAND ${TOVRI_XVFB_RUN} -a -s "-screen 0 1280x800x24"
      ${TOVRI_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/pet_window_e2e.py ${case} $<TARGET_FILE:tovri>)
  set_tests_properties(pet_window_e2e_${case} PROPERTIES RESOURCE_LOCK xvfb_display TIMEOUT 120
    ENVIRONMENT "TOVRI_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
endforeach()
