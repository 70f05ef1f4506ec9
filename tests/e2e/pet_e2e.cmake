# End-to-end tests of the pet window: the real executable under Xvfb, driven by the relay and
# hook messages, read back through the debug dump. Screenshots go to e2e-artifacts/ in the build.
foreach(case startup agents position reopen pointer)
  add_test(NAME pet_e2e_${case}
    COMMAND ${TOVRI_XVFB_RUN} -a -s "-screen 0 1280x800x24"
      ${TOVRI_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/pet_e2e.py ${case} $<TARGET_FILE:tovri>)
  set_tests_properties(pet_e2e_${case} PROPERTIES RESOURCE_LOCK xvfb_display TIMEOUT 120
    ENVIRONMENT "TOVRI_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
endforeach()
