# The Win32 desktop queries over real windows: Wine makes windows only with a display, so the
# unit tests of the Win32 desktop run once more under Xvfb.
find_program(TOVRI_XVFB Xvfb)
find_program(TOVRI_PYTHON python3)
if(NOT TOVRI_XVFB OR NOT TOVRI_PYTHON OR NOT TOVRI_WINE)
  return()
endif()
enable_testing()
# On an X server of its own, as the native desktop cases: both test runs may go at once.
add_test(NAME windows_desktop_tests
  COMMAND ${TOVRI_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/own_display.py --
    ${TOVRI_WINE} $<TARGET_FILE:tovri_tests> --gtest_filter=DesktopWin32.*)
set_tests_properties(windows_desktop_tests PROPERTIES TIMEOUT 300)
