# End-to-end tests of the hook listener and its files against other local users: the real
# executable under Xvfb, the other user through setpriv (skipped where that cannot be had).
foreach(case flood port_file planted_links)
  add_test(NAME listener_e2e_${case}
    COMMAND ${TOVRI_XVFB_RUN} -a -s "-screen 0 1280x800x24"
      ${TOVRI_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/listener_e2e.py ${case} $<TARGET_FILE:tovri>)
  set_tests_properties(listener_e2e_${case} PROPERTIES RESOURCE_LOCK xvfb_display TIMEOUT 120
    SKIP_RETURN_CODE 77 ENVIRONMENT "TOVRI_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
endforeach()
