# The tray, the pet's menus and the global shortcuts, each case on a session bus of its own
# (dbus-run-session) with the tests' own StatusNotifierWatcher where a tray host is needed.
find_program(TOVRI_DBUS_RUN_SESSION dbus-run-session)
# Debian's own Python, which has python3-dbus and python3-gi.
find_program(TOVRI_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(TOVRI_DBUS_RUN_SESSION AND TOVRI_SYSTEM_PYTHON)
  # settings_front_<window manager>: Settings… from the tray and the menu comes up in front, focused.
  foreach(case tray left_behind right_click held_right_click xembed_tooltip shortcuts shortcut_taken
      settings_front_openbox settings_front_xfwm4 settings_front_kwin settings_front_mutter
      settings_front_i3)
    add_test(NAME pet_tray_e2e_${case}
      COMMAND ${TOVRI_OWN_DISPLAY} ${TOVRI_DBUS_RUN_SESSION} -- ${TOVRI_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/pet_tray_e2e.py ${case}
        $<TARGET_FILE:tovri>)
    set_tests_properties(pet_tray_e2e_${case} PROPERTIES TIMEOUT 300
      SKIP_RETURN_CODE 77 ENVIRONMENT "TOVRI_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
  endforeach()
endif()

# The opener and the surfaces' answers to bad input, on the shell's test host.
foreach(case opener bad_input tray_missing)
  add_test(NAME shell_surfaces_e2e_${case}
    COMMAND ${TOVRI_OWN_DISPLAY} ${TOVRI_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/shell_surfaces_e2e.py ${case}
      $<TARGET_FILE:tovri-shell-test-host> ${CMAKE_SOURCE_DIR}/tests/e2e/pages)
  set_tests_properties(shell_surfaces_e2e_${case} PROPERTIES TIMEOUT 300)
endforeach()

# The tray library and its D-Bus menu libraries load when a page first makes a tray icon, not
# with the module at every start.
find_program(TOVRI_READELF readelf REQUIRED)
add_test(NAME shell_module_links_no_tray_library
  COMMAND sh -c "\"$1\" -d \"$2\" | grep -q NEEDED && ! \"$1\" -d \"$2\" | grep -E 'NEEDED.*(indicator|dbusmenu)'"
    sh ${TOVRI_READELF} $<TARGET_FILE:tovri_shell_gtk>)
