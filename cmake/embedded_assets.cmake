# The application context's build steps: its build settings, the default window icon and the
# embedded front end (the page build of web/, Brotli-compressed into tovri_core). Builds without
# a shell (Windows) get an empty front-end table; the Windows build gets its executable resources.
include(${CMAKE_CURRENT_LIST_DIR}/app_settings.cmake)

set(TOVRI_GENERATED ${CMAKE_BINARY_DIR}/generated)
file(MAKE_DIRECTORY ${TOVRI_GENERATED})
find_program(TOVRI_NODE node REQUIRED)

# The default window icon: the pixels of the 32-pixel application icon, decoded here.
set(window_icon_png ${CMAKE_SOURCE_DIR}/icons/32x32.png)
set(window_icon_source ${TOVRI_GENERATED}/default_window_icon.cpp)
if(EXISTS ${window_icon_png})
  add_custom_command(OUTPUT ${window_icon_source}
    COMMAND ${TOVRI_NODE} ${CMAKE_CURRENT_LIST_DIR}/png_rgba_source.mjs ${window_icon_png} 32 32
            ${window_icon_source} default_window_icon_rgba
    DEPENDS ${window_icon_png} ${CMAKE_CURRENT_LIST_DIR}/png_rgba_source.mjs
    COMMENT "Decoding the default window icon"
    VERBATIM)
else()
  message(WARNING "icons/32x32.png is missing: the default window icon is a transparent stand-in")
  file(CONFIGURE OUTPUT ${window_icon_source} @ONLY CONTENT "// Stand-in until icons/32x32.png exists: fully transparent.
#include <string_view>
namespace tovri {
namespace {
constexpr unsigned char kPixels[32 * 32 * 4] = {};
}  // namespace
std::string_view default_window_icon_rgba() {
  return {reinterpret_cast<const char*>(kPixels), sizeof kPixels};
}
}  // namespace tovri
")
endif()

set(front_end_source ${TOVRI_GENERATED}/embedded_front_end.cpp)
if(WIN32)
  execute_process(COMMAND ${CMAKE_COMMAND} -DOUT=${front_end_source}
    -P ${CMAKE_CURRENT_LIST_DIR}/embed_front_end.cmake COMMAND_ERROR_IS_FATAL ANY)
else()
  find_program(TOVRI_NPM_TOOL npm REQUIRED)
  find_program(TOVRI_BROTLI brotli REQUIRED)
  find_path(TOVRI_BROTLI_INCLUDE brotli/decode.h REQUIRED)
  # Static, so the relay's start does not load another shared library.
  find_library(TOVRI_BROTLIDEC libbrotlidec.a REQUIRED)
  find_library(TOVRI_BROTLICOMMON libbrotlicommon.a REQUIRED)

  set(web ${CMAKE_SOURCE_DIR}/web)
  file(GLOB_RECURSE web_inputs CONFIGURE_DEPENDS ${web}/src/* ${web}/public/*)
  list(FILTER web_inputs EXCLUDE REGEX "\\.test\\.ts$")
  file(GLOB web_pages CONFIGURE_DEPENDS ${web}/*.html)
  list(APPEND web_inputs ${web_pages} ${web}/vite.config.ts ${web}/package.json
    ${web}/package-lock.json ${web}/tsconfig.json)

  # The origins the page build reads: a change of them builds the pages again.
  set(front_end_settings ${TOVRI_GENERATED}/front_end_settings.txt)
  file(CONFIGURE OUTPUT ${front_end_settings} CONTENT
    "${TOVRI_SITE_ORIGIN}\n${TOVRI_WEATHER_ORIGIN}\n${TOVRI_AIR_QUALITY_ORIGIN}\n")

  add_custom_command(OUTPUT ${front_end_source}
    COMMAND ${CMAKE_COMMAND} -E env VITE_SITE_ORIGIN=${TOVRI_SITE_ORIGIN}
            VITE_WEATHER_ORIGIN=${TOVRI_WEATHER_ORIGIN} VITE_AIR_QUALITY_ORIGIN=${TOVRI_AIR_QUALITY_ORIGIN}
            ${TOVRI_NPM_TOOL} run --silent build -- --logLevel warn
    COMMAND ${CMAKE_COMMAND} -DDIST=${web}/dist -DOUT=${front_end_source} -DBROTLI=${TOVRI_BROTLI}
            -P ${CMAKE_CURRENT_LIST_DIR}/embed_front_end.cmake
    WORKING_DIRECTORY ${web}
    DEPENDS ${web_inputs} ${front_end_settings} ${CMAKE_CURRENT_LIST_DIR}/embed_front_end.cmake
    COMMENT "Building the front end and embedding web/dist"
    VERBATIM)

  # The decoder's code and its 120 KiB dictionary move to sections of their own, beside the
  # front end's bytes: left among the code and constants the relay touches, they grow its
  # resident memory (bench/relay).
  set(brotli_libs "")
  foreach(lib ${TOVRI_BROTLIDEC} ${TOVRI_BROTLICOMMON})
    get_filename_component(name ${lib} NAME)
    set(moved ${TOVRI_GENERATED}/${name})
    add_custom_command(OUTPUT ${moved}
      COMMAND ${CMAKE_OBJCOPY} --rename-section .rodata=tovri_front_end
              --rename-section .text=tovri_brotli_text ${lib} ${moved}
      DEPENDS ${lib}
      VERBATIM)
    list(APPEND brotli_libs ${moved})
  endforeach()
  add_custom_target(tovri_brotli_libs DEPENDS ${brotli_libs})
  add_dependencies(tovri_core tovri_brotli_libs)

  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/host/brotli_decode.cpp PROPERTIES
    COMPILE_DEFINITIONS TOVRI_HAS_BROTLI)
  target_include_directories(tovri_core SYSTEM PRIVATE ${TOVRI_BROTLI_INCLUDE})
  target_link_libraries(tovri_core PRIVATE ${brotli_libs})
endif()

target_sources(tovri_core PRIVATE ${window_icon_source} ${front_end_source})

if(WIN32 AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/windows_resources.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/windows_resources.cmake)
endif()
