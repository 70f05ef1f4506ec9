# The X11 desktop module (idle time, full screen, window list, raw key events): loaded by the pet
# mode with dlopen, so the executable itself links no X library (Linux only).
if(WIN32)
  if(TOVRI_TESTS)
    include(${CMAKE_SOURCE_DIR}/tests/e2e_desktop/desktop_wine_tests.cmake)
  endif()
  return()
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(TOVRI_X11 REQUIRED IMPORTED_TARGET x11 xscrnsaver xi)

file(GLOB TOVRI_DESKTOP_X11_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/x11/*.cpp)
add_library(tovri_desktop_x11 MODULE ${TOVRI_DESKTOP_X11_SOURCES})
set_target_properties(tovri_desktop_x11 PROPERTIES
  OUTPUT_NAME tovri-desktop-x11
  PREFIX lib
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(tovri_desktop_x11 PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(tovri_desktop_x11 PRIVATE -Wall -Wextra)
target_link_libraries(tovri_desktop_x11 PRIVATE PkgConfig::TOVRI_X11)
target_link_options(tovri_desktop_x11 PRIVATE -Wl,--no-undefined)

# A run-time companion of the executable: build them together.
add_dependencies(tovri tovri_desktop_x11)

if(TOVRI_TESTS)
  enable_testing()
  include(${CMAKE_SOURCE_DIR}/tests/e2e_desktop/desktop_e2e_tests.cmake)
endif()
