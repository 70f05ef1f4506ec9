# The page's event stream on the shell's test host.
foreach(case texts)
  add_test(NAME shell_stream_e2e_${case}
    COMMAND ${TOVRI_XVFB_RUN} -a -s "-screen 0 1280x800x24"
      ${TOVRI_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/shell_stream_e2e.py ${case}
      $<TARGET_FILE:tovri-shell-test-host> ${CMAKE_SOURCE_DIR}/tests/e2e/pages)
  set_tests_properties(shell_stream_e2e_${case} PROPERTIES RESOURCE_LOCK xvfb_display TIMEOUT 120)
endforeach()
