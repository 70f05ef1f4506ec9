# The desktop shell's GTK 3 + WebKitGTK 4.1 backend: a module the pet mode loads with dlopen, so
# the executable itself links no GUI library (Linux only).
if(WIN32)
  return()
endif()

find_package(PkgConfig REQUIRED)
pkg_check_modules(TOVRI_GTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1 libsoup-3.0)
# The tray library's header only: the module opens the library itself when a page first makes a
# tray icon, so it and its D-Bus menu libraries stay out of every start.
pkg_check_modules(TOVRI_TRAY REQUIRED ayatana-appindicator3-0.1)
# The X shape, set on the window itself: GDK's own keeps the window from painting outside it.
pkg_check_modules(TOVRI_XEXT REQUIRED IMPORTED_TARGET x11 xext)

file(GLOB TOVRI_SHELL_GTK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/shell/gtk/*.cpp)
include(${CMAKE_SOURCE_DIR}/cmake/runtime_module.cmake)
tovri_runtime_module(tovri_shell_gtk tovri-shell-gtk "${TOVRI_SHELL_GTK_SOURCES}" PkgConfig::TOVRI_GTK)
target_include_directories(tovri_shell_gtk SYSTEM PRIVATE ${NLOHMANN_JSON_INCLUDE_DIR})
target_include_directories(tovri_shell_gtk SYSTEM PRIVATE ${TOVRI_TRAY_INCLUDE_DIRS})
target_link_libraries(tovri_shell_gtk PRIVATE ${CMAKE_DL_LIBS} PkgConfig::TOVRI_XEXT)
# The web processes' extension: the host's scripts into the pages and the pages' posts to the
# host, without an answer back. In a folder of its own beside the module, as WebKit loads every
# library in the folder it is given.
pkg_check_modules(TOVRI_WEB_EXTENSION REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)
tovri_runtime_module(tovri_page_channel tovri-page-channel
  "${CMAKE_SOURCE_DIR}/src/shell/gtk/web_extension/page_channel.cpp;${CMAKE_SOURCE_DIR}/src/shell/gtk/page_socket.cpp"
  PkgConfig::TOVRI_WEB_EXTENSION)
# The folder's name is PAGE_CHANNEL_FOLDER (src/shell/gtk/page_channel_names.hpp). WebKit's own
# processes are not built with the sanitizers, so neither is what they load.
set_target_properties(tovri_page_channel PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tovri-web-extension)
target_compile_options(tovri_page_channel PRIVATE -fno-sanitize=all)
target_link_options(tovri_page_channel PRIVATE -fno-sanitize=all)
include(${CMAKE_SOURCE_DIR}/cmake/updater.cmake)
# The updater is a module of its own that the GTK module loads at the first update command.
tovri_runtime_module(tovri_updater_module tovri-updater
  "${CMAKE_SOURCE_DIR}/src/shell/updater/module/open_updater.cpp" tovri_updater)

if(TOVRI_TESTS)
  enable_testing()
  include(${CMAKE_SOURCE_DIR}/tests/e2e/e2e_tests.cmake)
endif()
