# What `cmake --install` puts under a prefix (Linux): the executable in bin/, its modules in
# lib/tovri/ (where the executable looks for them), the desktop entry and the icons in the hicolor
# theme. scripts/release packs this layout into the update archive and the .deb.
if(WIN32)
  return()
endif()

include(GNUInstallDirs)
install(TARGETS tovri RUNTIME DESTINATION bin)
# The loader looks in ../lib/tovri/ whatever the distribution's library folder is called.
install(TARGETS tovri_shell_gtk tovri_desktop_x11 tovri_updater_module LIBRARY DESTINATION lib/tovri)
install(TARGETS tovri_page_channel LIBRARY DESTINATION lib/tovri/tovri-web-extension)

set(TOVRI_DESKTOP_EXEC tovri)
configure_file(${CMAKE_SOURCE_DIR}/packaging/linux/com.vandelcraftery.tovri.desktop.in
  ${CMAKE_BINARY_DIR}/packaging/com.vandelcraftery.tovri.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/com.vandelcraftery.tovri.desktop
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)

foreach(size 16 24 32 48 64 256)
  install(FILES ${CMAKE_SOURCE_DIR}/icons/group/${size}x${size}.png
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
    RENAME com.vandelcraftery.tovri.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/icons/128x128.png
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/128x128/apps
  RENAME com.vandelcraftery.tovri.png)
