# Where the shell says a window stands under openbox, on the shell's test host: the page's own
# moves not told back, and the answers after the window manager's moves and a new size.
foreach(case pet decorated)
  add_test(NAME shell_place_e2e_${case}
    COMMAND ${TOVRI_OWN_DISPLAY} ${TOVRI_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/shell_place_e2e.py ${case}
      $<TARGET_FILE:tovri-shell-test-host> ${CMAKE_SOURCE_DIR}/tests/e2e/pages)
  set_tests_properties(shell_place_e2e_${case} PROPERTIES TIMEOUT 300)
endforeach()
