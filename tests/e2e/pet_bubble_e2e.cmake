# The pet's bubble stays on the screen: under openbox with a dock, at home and at both edges, in
# Korean and English. Screenshots go to e2e-artifacts/ in the build.
foreach(case ko en)
  add_test(NAME pet_bubble_e2e_${case}
    COMMAND ${TOVRI_XVFB_RUN} -a -s "-screen 0 1280x800x24"
      ${TOVRI_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/pet_bubble_e2e.py ${case} $<TARGET_FILE:tovri>)
  set_tests_properties(pet_bubble_e2e_${case} PROPERTIES RESOURCE_LOCK xvfb_display TIMEOUT 120
    ENVIRONMENT "TOVRI_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
endforeach()
