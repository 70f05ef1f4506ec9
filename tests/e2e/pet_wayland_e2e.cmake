# The pet on Wayland desktops through XWayland: a headless mutter, weston, and a headless sway (run as
# nobody where the case runs as root), each on a session bus of its own (the runner's X server
# goes unused). Skipped (77) where the compositor is not installed.
find_program(TOVRI_DBUS_RUN_SESSION dbus-run-session)
if(TOVRI_DBUS_RUN_SESSION)
  foreach(compositor mutter sway weston)
    add_test(NAME pet_wayland_e2e_${compositor}
      COMMAND ${TOVRI_OWN_DISPLAY} ${TOVRI_DBUS_RUN_SESSION} -- ${TOVRI_PYTHON}
        ${CMAKE_SOURCE_DIR}/tests/e2e/pet_wayland_e2e.py ${compositor} $<TARGET_FILE:tovri>)
    set_tests_properties(pet_wayland_e2e_${compositor} PROPERTIES TIMEOUT 300
      SKIP_RETURN_CODE 77 ENVIRONMENT "TOVRI_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
  endforeach()
endif()
