# The updater's own pieces (manifest, versions, minisign signatures, the archive and the swap):
# a static library linked into the GTK module, so libcurl, libsodium and zlib load only with it.
pkg_check_modules(TOVRI_UPDATER_LIBS REQUIRED IMPORTED_TARGET libsodium zlib libcurl)
file(GLOB TOVRI_UPDATER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/shell/updater/*.cpp)
add_library(tovri_updater STATIC ${TOVRI_UPDATER_SOURCES}
  ${CMAKE_SOURCE_DIR}/src/platform/installation.cpp
  ${CMAKE_SOURCE_DIR}/src/text/base64.cpp)
set_target_properties(tovri_updater PROPERTIES POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(tovri_updater PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_include_directories(tovri_updater SYSTEM PUBLIC ${NLOHMANN_JSON_INCLUDE_DIR})
target_compile_options(tovri_updater PRIVATE -Wall -Wextra)
target_link_libraries(tovri_updater PUBLIC PkgConfig::TOVRI_UPDATER_LIBS)

if(TOVRI_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  file(GLOB TOVRI_UPDATER_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/updater/*_test.cpp)
  add_executable(tovri_updater_tests ${TOVRI_UPDATER_TESTS})
  target_include_directories(tovri_updater_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(tovri_updater_tests PRIVATE TOVRI_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
  target_link_libraries(tovri_updater_tests PRIVATE tovri_updater GTest::gtest GTest::gtest_main)
  gtest_discover_tests(tovri_updater_tests DISCOVERY_TIMEOUT 60)
endif()
