# End-to-end tests of the desktop shell: a small host of its own runs the real module under Xvfb.
add_executable(tovri-shell-test-host ${CMAKE_SOURCE_DIR}/tests/e2e/shell_test_host.cpp)
target_link_libraries(tovri-shell-test-host PRIVATE tovri_core)
target_compile_options(tovri-shell-test-host PRIVATE -Wall -Wextra)
# Beside the module, where the shell looks for it.
set_target_properties(tovri-shell-test-host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(tovri-shell-test-host tovri_shell_gtk)
if(NOT TOVRI_SANITIZE)
  # As the real executable: a C++ runtime of its own beside the module's shared one.
  target_link_options(tovri-shell-test-host PRIVATE -static-libstdc++ -static-libgcc)
endif()

find_program(TOVRI_PYTHON python3 REQUIRED)
find_program(TOVRI_XVFB Xvfb REQUIRED)
# Every desktop case on an X server of its own, whose number Xvfb picks itself (-displayfd): cases
# run side by side with no lock between them.
set(TOVRI_OWN_DISPLAY ${TOVRI_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/own_display.py --)
foreach(case bridge bridge_without_extension instance store windows scaled start_failures)
  add_test(NAME shell_e2e_${case}
    COMMAND ${TOVRI_OWN_DISPLAY} ${TOVRI_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/shell_e2e.py ${case}
      $<TARGET_FILE:tovri-shell-test-host> ${CMAKE_SOURCE_DIR}/tests/e2e/pages)
  set_tests_properties(shell_e2e_${case} PROPERTIES TIMEOUT 300)
endforeach()

# The relay starts like a small C program: the executable itself links no GUI library.
add_test(NAME tovri_links_no_gui_library
  COMMAND sh -c "! ldd \"$1\" | grep -E 'gtk|gdk|webkit|soup|glib|gobject|X11|xcb|cairo|pango'" sh
    $<TARGET_FILE:tovri>)

# One end-to-end test per case of a script (`<script> <case> <tovri executable>`) under its own
# Xvfb; screenshots go to e2e-artifacts/ in the build, and exit code 77 means skipped here. A case
# spends most of its time waiting on the pet, so as many run at once as ctest has processors.
function(tovri_e2e_cases script prefix)
  cmake_parse_arguments(E2E "" "TIMEOUT" "CASES" ${ARGN})
  if(NOT E2E_TIMEOUT)
    set(E2E_TIMEOUT 300)
  endif()
  foreach(case ${E2E_CASES})
    add_test(NAME ${prefix}_${case}
      COMMAND ${TOVRI_OWN_DISPLAY} ${TOVRI_PYTHON} ${CMAKE_SOURCE_DIR}/tests/e2e/${script} ${case} $<TARGET_FILE:tovri>)
    set_tests_properties(${prefix}_${case} PROPERTIES
      TIMEOUT ${E2E_TIMEOUT} SKIP_RETURN_CODE 77
      ENVIRONMENT "TOVRI_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts")
  endforeach()
endfunction()

# The pet through the real executable: one cmake file beside each case script (pet window,
# sound, store, bubble, listener, ...).
file(GLOB TOVRI_E2E_CASE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*_e2e.cmake)
foreach(case_file ${TOVRI_E2E_CASE_FILES})
  include(${case_file})
endforeach()
