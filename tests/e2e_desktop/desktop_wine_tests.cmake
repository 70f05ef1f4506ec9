# The Win32 desktop queries over real windows: Wine makes windows only with a display, so the
# unit tests of the Win32 desktop run once more under Xvfb.
find_program(TOVRI_XVFB_RUN xvfb-run)
if(NOT TOVRI_XVFB_RUN OR NOT TOVRI_WINE)
  return()
endif()
enable_testing()
add_test(NAME windows_desktop_tests
  COMMAND ${TOVRI_XVFB_RUN} -a -s "-screen 0 1280x800x24"
    ${TOVRI_WINE} $<TARGET_FILE:tovri_tests> --gtest_filter=DesktopWin32.*)
set_tests_properties(windows_desktop_tests PROPERTIES RESOURCE_LOCK xvfb_display TIMEOUT 300)
