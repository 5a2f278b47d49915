# `make package`: a Debian package of the three programs, the assets, a desktop entry, an icon
# and the manual pages. The installed game finds its assets in <prefix>/share/bendshot from its
# own path (platform/Resources), so the package needs nothing of the build tree.
include(GNUInstallDirs)

install(TARGETS bendshot bendshot-tools bendshot-promo-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY "${CMAKE_SOURCE_DIR}/assets/" DESTINATION ${CMAKE_INSTALL_DATADIR}/bendshot)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/bendshot.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/bendshot.svg"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages go compressed, as Debian keeps them.
set(man_pages bendshot.6 bendshot-tools.1 bendshot-promo-server.8)
set(man_outputs)
foreach(page IN LISTS man_pages)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section "${page}")
  set(out "${CMAKE_BINARY_DIR}/man/${page}.gz")
  add_custom_command(OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/man"
    COMMAND gzip -9n -c "${CMAKE_SOURCE_DIR}/packaging/man/${page}" > "${out}"
    DEPENDS "${CMAKE_SOURCE_DIR}/packaging/man/${page}" VERBATIM)
  list(APPEND man_outputs "${out}")
  install(FILES "${out}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_outputs})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bendshot)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Bendshot")
set(CPACK_PACKAGE_CONTACT "Bendshot developers <developers@bendshot.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Bend the ball into the goal and race the opponent through the stages")
set(CPACK_PACKAGE_DESCRIPTION
  "A casual 3D game: drag sideways to bend the ball along a curve into the goal, race a computer\n\
opponent through a chain of stage boards, and spend what you win on characters, balls and chests.\n\
Also holds bendshot-tools (designer and support tools) and bendshot-promo-server (the promo-code service).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The labels' font is opened from the system's fonts, not linked.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
include(CPack)
