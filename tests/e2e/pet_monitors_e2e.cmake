# Two monitors with a panel on the second, on an X server of the case's own (Xorg's dummy driver,
# run as root): under openbox with tint2 and under i3 with i3bar. Skipped (77) where it cannot run.
foreach(case openbox i3)
  add_test(NAME pet_monitors_e2e_${case}
    COMMAND ${TOVRI_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/pet_monitors_e2e.py ${case} $<TARGET_FILE:tovri>)
  set_tests_properties(pet_monitors_e2e_${case} PROPERTIES TIMEOUT 300
    SKIP_RETURN_CODE 77 ENVIRONMENT "TOVRI_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
endforeach()
