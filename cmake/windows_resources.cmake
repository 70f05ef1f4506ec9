# The Windows executable's resources (src/resources): version record, application icon group
# 32512 and the common-controls manifest, compiled with the cross windres into tovri.exe.
enable_language(RC)

set(TOVRI_RC_ICON ${CMAKE_SOURCE_DIR}/icons/icon.ico)
set(TOVRI_RC_MANIFEST ${CMAKE_SOURCE_DIR}/src/resources/tovri.manifest)
if(NOT EXISTS ${TOVRI_RC_ICON})
  message(FATAL_ERROR "icons/icon.ico is missing: the Windows executable needs its icon")
endif()
string(REPLACE "." "," TOVRI_RC_VERSION_COMMAS "${TOVRI_APP_VERSION},0")

set(rc_file ${CMAKE_BINARY_DIR}/generated/tovri.rc)
configure_file(${CMAKE_SOURCE_DIR}/src/resources/tovri.rc.in ${rc_file} @ONLY)
target_sources(tovri PRIVATE ${rc_file})
# windres does not see the files a resource script names: rebuild when they change.
set_source_files_properties(${rc_file} PROPERTIES OBJECT_DEPENDS "${TOVRI_RC_ICON};${TOVRI_RC_MANIFEST}")

if(TOVRI_TESTS)
  add_test(NAME windows_resources
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:tovri> -DWINDRES=${CMAKE_RC_COMPILER}
            -DVERSION=${TOVRI_APP_VERSION} -P ${CMAKE_CURRENT_LIST_DIR}/check_windows_resources.cmake)
endif()
