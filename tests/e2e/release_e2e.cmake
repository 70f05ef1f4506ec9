# The installation from `cmake --install` started from its prefix (under Xvfb), and the release
# files of scripts/release (no display).
tovri_e2e_cases(release_e2e.py release_e2e CASES installed_pet)
add_test(NAME release_files
  COMMAND ${TOVRI_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/release_e2e.py release_files $<TARGET_FILE:tovri>)
set_tests_properties(release_files PROPERTIES TIMEOUT 900)

# The .deb installed into the system with apt (root only; skipped otherwise), started from its
# desktop entry on a session bus of its own with the tests' tray host, quit from the tray and
# removed.
find_program(TOVRI_DBUS_RUN_SESSION dbus-run-session)
find_program(TOVRI_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(TOVRI_DBUS_RUN_SESSION AND TOVRI_SYSTEM_PYTHON)
  add_test(NAME release_e2e_installed_deb
    COMMAND ${TOVRI_OWN_DISPLAY} ${TOVRI_DBUS_RUN_SESSION} -- ${TOVRI_SYSTEM_PYTHON}
      ${CMAKE_SOURCE_DIR}/tests/e2e/release_e2e.py installed_deb $<TARGET_FILE:tovri>)
  set_tests_properties(release_e2e_installed_deb PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77
    ENVIRONMENT "TOVRI_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
endif()
