# The pet window's real size and place as X reports them, with no window manager and under
# openbox. Screenshots go to e2e-artifacts/ in the build.
tovri_e2e_cases(pet_window_e2e.py pet_window_e2e CASES sizes_bare sizes_openbox sizes_scaled sizes_quick_openbox sizes_quick_composited place_openbox actions_openbox above_bare)

# The desktops people run, each on a session bus of its own (kwin and mutter want one): home,
# clicks through the empty part, ten drags, peeking when hidden and at full screen, a place half
# off the screen kept over a restart.
find_program(TOVRI_DBUS_RUN_SESSION dbus-run-session)
find_program(TOVRI_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(TOVRI_DBUS_RUN_SESSION AND TOVRI_SYSTEM_PYTHON)
  foreach(case desktop_openbox desktop_xfwm4 desktop_xfwm4_composited desktop_kwin desktop_mutter
      desktop_i3 actions_xfwm4 actions_mutter)
    add_test(NAME pet_window_e2e_${case}
      COMMAND ${TOVRI_OWN_DISPLAY} ${TOVRI_DBUS_RUN_SESSION} -- ${TOVRI_SYSTEM_PYTHON}
        ${CMAKE_SOURCE_DIR}/tests/e2e/pet_window_e2e.py ${case} $<TARGET_FILE:tovri>)
    set_tests_properties(pet_window_e2e_${case} PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77
      ENVIRONMENT "TOVRI_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
  endforeach()
endif()
