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

find_program(TOVRI_XVFB_RUN xvfb-run REQUIRED)
find_program(TOVRI_XDOTOOL xdotool REQUIRED)
add_test(NAME desktop_e2e
  COMMAND ${TOVRI_XVFB_RUN} -a -s "-screen 0 1280x800x24"
    $<TARGET_FILE:tovri-desktop-e2e>)
set_tests_properties(desktop_e2e PROPERTIES
  ENVIRONMENT "TOVRI_XDOTOOL=${TOVRI_XDOTOOL}"
  # xvfb-run -a picks a display number by looking: starts at the same moment would pick the same.
  RESOURCE_LOCK xvfb_display TIMEOUT 120)
