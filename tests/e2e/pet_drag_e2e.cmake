# Dragging the pet with many small pointer moves: under openbox alone, with xcompmgr and with no
# window manager. Screenshots go to e2e-artifacts/ in the build.
foreach(case openbox composited bare)
  add_test(NAME pet_drag_e2e_${case}
    COMMAND ${TOVRI_XVFB_RUN} -a -s "-screen 0 1280x800x24"
      ${TOVRI_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/pet_drag_e2e.py ${case} $<TARGET_FILE:tovri>)
  set_tests_properties(pet_drag_e2e_${case} PROPERTIES RESOURCE_LOCK xvfb_display TIMEOUT 120
    ENVIRONMENT "TOVRI_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
endforeach()
