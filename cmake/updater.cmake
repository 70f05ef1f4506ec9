# The updater's own pieces (manifest, versions, minisign signatures, the archive and the swap):
# a static library linked into the updater's module, so libcurl, libsodium and libarchive load
# only with it.
set(tovri_root ${CMAKE_CURRENT_LIST_DIR}/..)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TOVRI_UPDATER_LIBS REQUIRED IMPORTED_TARGET libsodium zlib libcurl libarchive)
file(GLOB TOVRI_UPDATER_SOURCES CONFIGURE_DEPENDS ${tovri_root}/src/shell/updater/*.cpp)
add_library(tovri_updater STATIC ${TOVRI_UPDATER_SOURCES}
  ${tovri_root}/src/platform/installation.cpp
  ${tovri_root}/src/text/base64.cpp)
set_target_properties(tovri_updater PROPERTIES POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(tovri_updater PUBLIC ${tovri_root}/src)
if(NLOHMANN_JSON_INCLUDE_DIR)
  target_include_directories(tovri_updater SYSTEM PUBLIC ${NLOHMANN_JSON_INCLUDE_DIR})
endif()
target_compile_options(tovri_updater PRIVATE -Wall -Wextra)
target_link_libraries(tovri_updater PUBLIC PkgConfig::TOVRI_UPDATER_LIBS)

if(TOVRI_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  file(GLOB TOVRI_UPDATER_TESTS CONFIGURE_DEPENDS ${tovri_root}/tests/updater/*_test.cpp)
  add_executable(tovri_updater_tests ${TOVRI_UPDATER_TESTS})
  target_include_directories(tovri_updater_tests PRIVATE ${tovri_root}/tests)
  target_compile_definitions(tovri_updater_tests PRIVATE TOVRI_FIXTURES="${tovri_root}/tests/fixtures")
  target_link_libraries(tovri_updater_tests PRIVATE tovri_updater GTest::gtest GTest::gtest_main)
  gtest_discover_tests(tovri_updater_tests DISCOVERY_TIMEOUT 60)

  # The swap where the file system refuses to exchange two folders, through a preloaded shim.
  add_library(tovri_no_rename_exchange MODULE ${tovri_root}/tests/updater/fault_shim/no_rename_exchange.cpp)
  set_target_properties(tovri_no_rename_exchange PROPERTIES COMPILE_OPTIONS "" LINK_OPTIONS "")
  target_link_libraries(tovri_no_rename_exchange PRIVATE ${CMAKE_DL_LIBS})
  add_dependencies(tovri_updater_tests tovri_no_rename_exchange)
  add_test(NAME updater_without_rename_exchange
    COMMAND tovri_updater_tests --gtest_filter=InstallSwap.WhereFoldersCannotBeExchanged*)
  set_tests_properties(updater_without_rename_exchange PROPERTIES ENVIRONMENT
    "LD_PRELOAD=$<TARGET_FILE:tovri_no_rename_exchange>;ASAN_OPTIONS=verify_asan_link_order=0;TOVRI_EXPECT_NO_RENAME_EXCHANGE=1")
endif()
