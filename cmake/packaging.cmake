# What `cmake --install` puts in place and what CPack packs: on Linux a .deb
# and a .tar.gz (the programs, the desktop entry, the AppStream metainfo, the
# icons, the man pages, the copyright and the changelog); on Windows a .zip
# (qelvo.exe, the licence and a short read-me). Included at the end of the top
# CMakeLists.txt, after every front end, so that a program is packed when its
# target exists. scripts/package.sh makes the packages.
include(GNUInstallDirs)

set(QELVO_APP_ID io.github.qelvo.Qelvo)
set(QELVO_HOMEPAGE https://github.com/qelvo/qelvo)
set(QELVO_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

set(CPACK_PACKAGE_NAME qelvo)
set(CPACK_PACKAGE_VENDOR "the Qelvo authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_HOMEPAGE_URL ${QELVO_HOMEPAGE})
set(CPACK_PACKAGE_CONTACT "the Qelvo authors <qelvo@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rewrite the order of files and folders on FAT and exFAT drives")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  # The zip: one folder with the stripped program, the licence and the read-me.
  if(TARGET qelvo)
    install(TARGETS qelvo RUNTIME DESTINATION .)
  endif()
  configure_file(${QELVO_PACKAGING_DIR}/windows/README-windows.txt ${CMAKE_BINARY_DIR}/README-windows.txt @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/README-windows.txt DESTINATION .)
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME qelvo-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  include(CPack)
  return()
endif()

# ---- the programs
set(QELVO_PROGRAMS qelvo-script)
if(TARGET qelvo)
  list(PREPEND QELVO_PROGRAMS qelvo)
endif()
if(TARGET qelvo-sort)
  list(APPEND QELVO_PROGRAMS qelvo-sort)
endif()
install(TARGETS ${QELVO_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (CPack's) also drops the compilers' notes, as dh_strip does.
if(CMAKE_OBJCOPY)
  foreach(program IN LISTS QELVO_PROGRAMS)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\")
endif()")
  endforeach()
endif()

# ---- desktop entry, metainfo and icons (the window's own: only with qelvo)
if(TARGET qelvo)
  install(FILES ${QELVO_PACKAGING_DIR}/linux/${QELVO_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # The metainfo names every program the package installs.
  set(QELVO_PROVIDED_BINARIES)
  foreach(program IN LISTS QELVO_PROGRAMS)
    string(APPEND QELVO_PROVIDED_BINARIES "    <binary>${program}</binary>\n")
  endforeach()
  configure_file(${QELVO_PACKAGING_DIR}/linux/${QELVO_APP_ID}.metainfo.xml.in
                 ${CMAKE_BINARY_DIR}/${QELVO_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/${QELVO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(DIRECTORY ${QELVO_PACKAGING_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
  install(FILES ${CMAKE_SOURCE_DIR}/frontends/qt/icon.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${QELVO_APP_ID}.svg)
endif()

# ---- man pages, compressed as Debian wants them (gzip -n: the same bytes each build)
set(QELVO_MAN_PAGES)
foreach(program IN LISTS QELVO_PROGRAMS)
  # A program may bring its page in packaging/man or in its own front end's folder.
  foreach(candidate ${QELVO_PACKAGING_DIR}/man/${program}.1 ${CMAKE_SOURCE_DIR}/frontends/sort/${program}.1)
    if(EXISTS ${candidate})
      # The page's version line comes from project(VERSION).
      configure_file(${candidate} ${CMAKE_BINARY_DIR}/man/${program}.1 @ONLY)
      set(page ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
      add_custom_command(OUTPUT ${page}
        COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/man/${program}.1 > ${page}
        DEPENDS ${candidate} VERBATIM)
      list(APPEND QELVO_MAN_PAGES ${page})
      break()
    endif()
  endforeach()
endforeach()

# ---- the copyright (DEP-5) and the changelog, in the package's doc folder:
# CHANGELOG.md written as a Debian changelog, the form a native package's
# changelog.gz has (without Python the package goes without it)
set(QELVO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/qelvo)
set(QELVO_CHANGELOG)
find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  set(QELVO_CHANGELOG ${CMAKE_BINARY_DIR}/doc/changelog.gz)
  add_custom_command(OUTPUT ${QELVO_CHANGELOG}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
    COMMAND ${Python3_EXECUTABLE} ${QELVO_PACKAGING_DIR}/linux/debian-changelog.py
            ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CPACK_PACKAGE_CONTACT} ${CMAKE_BINARY_DIR}/doc/changelog
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/doc/changelog
    DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${QELVO_PACKAGING_DIR}/linux/debian-changelog.py VERBATIM)
else()
  message(STATUS "Python 3 not found: the packages go without their changelog")
endif()
add_custom_target(qelvo_release_files ALL DEPENDS ${QELVO_MAN_PAGES} ${QELVO_CHANGELOG})
install(FILES ${QELVO_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${QELVO_PACKAGING_DIR}/linux/copyright ${QELVO_CHANGELOG} DESTINATION ${QELVO_DOC_DIR})

# ---- CPack: the .deb and the .tar.gz
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGE_DESCRIPTION "Qelvo edits the order in which the entries of FAT and exFAT directories are
stored: the order in which car stereos, MP3 players and other devices that
read a medium in directory order meet its files. It loads a drive or folder,
moves entries up and down or sorts them (by name, by the ID3 tags' year or
track number, by time, by a playlist, at random) and writes the order to
disk. An interrupted save is put right at the next load.

This package holds the Qt window (qelvo) and the same program driven by a
script (qelvo-script).")
if(TARGET qelvo-sort)
  string(APPEND CPACK_PACKAGE_DESCRIPTION " It also holds qelvo-sort, the command-line front end.")
endif()
set(CPACK_PACKAGE_FILE_NAME qelvo-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window needs a platform plugin (xcb, wayland) that no library links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, xdg-utils, fonts-noto-cjk | fonts-ipafont-gothic")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "exfatprogs, dosfstools")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
