# The settings window's dialogs read through the accessibility bus, on a session bus of its own.
find_program(TOVRI_DBUS_RUN_SESSION dbus-run-session)
# Debian's own Python, which has python3-gi and the accessibility library's bindings.
find_program(TOVRI_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(TOVRI_DBUS_RUN_SESSION AND TOVRI_SYSTEM_PYTHON)
  foreach(case link_words not_json_file)
    add_test(NAME settings_dialog_e2e_${case}
      COMMAND ${TOVRI_OWN_DISPLAY} ${TOVRI_DBUS_RUN_SESSION} -- ${TOVRI_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/settings_dialog_e2e.py ${case}
        $<TARGET_FILE:tovri>)
    set_tests_properties(settings_dialog_e2e_${case} PROPERTIES TIMEOUT 300
      SKIP_RETURN_CODE 77 ENVIRONMENT "TOVRI_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
  endforeach()
endif()
