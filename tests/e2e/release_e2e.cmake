# The installation from `cmake --install` started from its prefix (under Xvfb), and the release
# files of scripts/release (no display).
tovri_e2e_cases(release_e2e.py release_e2e CASES installed_pet)
add_test(NAME release_files
  COMMAND ${TOVRI_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/release_e2e.py release_files $<TARGET_FILE:tovri>)
set_tests_properties(release_files PROPERTIES TIMEOUT 300)
