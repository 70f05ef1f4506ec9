# The desktop shell's GTK 3 + WebKitGTK 4.1 backend: a module the pet mode loads with dlopen, so
# the executable itself links no GUI library (Linux only).
if(WIN32)
  return()
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(TOVRI_GTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1 libsoup-3.0)

file(GLOB TOVRI_SHELL_GTK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/shell/gtk/*.cpp)
add_library(tovri_shell_gtk MODULE ${TOVRI_SHELL_GTK_SOURCES})
set_target_properties(tovri_shell_gtk PROPERTIES
  OUTPUT_NAME tovri-shell-gtk
  PREFIX lib
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(tovri_shell_gtk PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_include_directories(tovri_shell_gtk SYSTEM PRIVATE ${NLOHMANN_JSON_INCLUDE_DIR})
target_compile_options(tovri_shell_gtk PRIVATE -Wall -Wextra)
target_link_libraries(tovri_shell_gtk PRIVATE PkgConfig::TOVRI_GTK)
target_link_options(tovri_shell_gtk PRIVATE -Wl,--no-undefined)

# The module is a run-time companion of the executable: build them together.
add_dependencies(tovri tovri_shell_gtk)

if(TOVRI_TESTS)
  enable_testing()
  include(${CMAKE_SOURCE_DIR}/tests/e2e/e2e_tests.cmake)
endif()
