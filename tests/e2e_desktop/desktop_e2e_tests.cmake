# The desktop module under Xvfb: a test program of its own creates real X windows and drives the
# pointer and keyboard with xdotool, and reads them back through the platform functions.
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TOVRI_X11_TEST REQUIRED IMPORTED_TARGET x11)
add_executable(tovri-desktop-e2e ${CMAKE_SOURCE_DIR}/tests/e2e_desktop/desktop_e2e_test.cpp)
target_include_directories(tovri-desktop-e2e PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(tovri-desktop-e2e PRIVATE tovri_core PkgConfig::TOVRI_X11_TEST GTest::gtest GTest::gtest_main)
target_compile_options(tovri-desktop-e2e PRIVATE -Wall -Wextra)
# Beside the module, where the platform code looks for it.
set_target_properties(tovri-desktop-e2e PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(tovri-desktop-e2e tovri_desktop_x11)

find_program(TOVRI_XDOTOOL xdotool REQUIRED)
# On an X server of its own (TOVRI_OWN_DISPLAY, of the shell's e2e tests), beside the other cases.
add_test(NAME desktop_e2e
  COMMAND ${TOVRI_OWN_DISPLAY} $<TARGET_FILE:tovri-desktop-e2e>)
set_tests_properties(desktop_e2e PROPERTIES
  ENVIRONMENT "TOVRI_XDOTOOL=${TOVRI_XDOTOOL}" TIMEOUT 300)

# Idle time where the X server has no screen-saver extension (as XWayland): read from a screen
# saver on a session bus of the case's own.
find_program(TOVRI_DBUS_RUN_SESSION dbus-run-session)
find_program(TOVRI_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(TOVRI_DBUS_RUN_SESSION AND TOVRI_SYSTEM_PYTHON)
  add_test(NAME desktop_e2e_bus_idle
    COMMAND ${TOVRI_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/own_display.py
      --server-args "-extension MIT-SCREEN-SAVER" --
      ${TOVRI_DBUS_RUN_SESSION} -- ${TOVRI_SYSTEM_PYTHON}
      ${CMAKE_SOURCE_DIR}/tests/e2e_desktop/screen_saver_service.py 123456
      $<TARGET_FILE:tovri-desktop-e2e> --gtest_filter=DesktopX11.IdleTimeFromTheSessionBus*)
  set_tests_properties(desktop_e2e_bus_idle PROPERTIES
    ENVIRONMENT "TOVRI_BUS_IDLE_MS=123456" TIMEOUT 300)
endif()
