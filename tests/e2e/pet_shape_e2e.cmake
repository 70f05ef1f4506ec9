# The pet window with and without a compositor: screenshots show the desktop around the sprite.
foreach(case bare openbox composited switch)
  add_test(NAME pet_shape_e2e_${case}
    COMMAND ${TOVRI_XVFB_RUN} -a -s "-screen 0 1280x800x24"
      ${TOVRI_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/pet_shape_e2e.py ${case} $<TARGET_FILE:tovri>)
  set_tests_properties(pet_shape_e2e_${case} PROPERTIES RESOURCE_LOCK xvfb_display TIMEOUT 120
    ENVIRONMENT "TOVRI_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
endforeach()
