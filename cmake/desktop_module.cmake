# The X11 desktop module (idle time, full screen, window list, raw key events): loaded by the pet
# mode with dlopen, so the executable itself links no X library (Linux only).
if(WIN32)
  if(TOVRI_TESTS)
    include(${CMAKE_SOURCE_DIR}/tests/e2e_desktop/desktop_wine_tests.cmake)
  endif()
  return()
endif()

find_package(PkgConfig REQUIRED)
# GIO for the session bus, which gives the idle time where X has none (XWayland).
pkg_check_modules(TOVRI_X11 REQUIRED IMPORTED_TARGET x11 xscrnsaver xi xtst gio-2.0)

file(GLOB TOVRI_DESKTOP_X11_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/x11/*.cpp)
include(${CMAKE_SOURCE_DIR}/cmake/runtime_module.cmake)
tovri_runtime_module(tovri_desktop_x11 tovri-desktop-x11 "${TOVRI_DESKTOP_X11_SOURCES}" PkgConfig::TOVRI_X11)

if(TOVRI_TESTS)
  enable_testing()
  include(${CMAKE_SOURCE_DIR}/tests/e2e_desktop/desktop_e2e_tests.cmake)
endif()
