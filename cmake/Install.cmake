# Installing Orvane as a Linux program: `cmake --install build [--prefix P]` and a Debian package
# built by CPack. Included at the end of the top-level CMakeLists.txt, after every target exists.
#
#   <prefix>/bin/orvane                                      the executable (both faces)
#   <prefix>/lib/orvane/orvane-desktop.so                    the desktop face, private to it
#   <prefix>/share/applications/<id>.desktop                 the application menu's entry
#   <prefix>/share/icons/hicolor/{scalable,NxN}/apps/<id>.*  the icon
#   <prefix>/share/metainfo/<id>.metainfo.xml                AppStream metadata for software centres
#   <prefix>/share/man/man1/orvane.1.gz                      the manual page, from the usage table
#   <prefix>/share/doc/orvane/copyright                      copyright and licences (Debian's format)
# and in the Debian package alone, /usr/share/doc/orvane/changelog.Debian.gz and
# /usr/share/lintian/overrides/orvane.
include(GNUInstallDirs)

# One reverse-DNS name, on the domain the build settings already use, ties the menu entry, the
# icon, the metadata and the login item's autostart entry to the running application, which
# hands it to Qt as its desktop file name so docks and task bars match its windows to the entry.
set(ORVANE_APP_ID "example.orvane.Orvane")
# Change with the version in project(): the date and the one line of notes that the metadata,
# the manual page and the Debian changelog give for this release (a new release adds its entry
# above the others in data/metainfo.xml.in and data/changelog.Debian.in).
set(ORVANE_RELEASE_DATE "2026-12-15")
set(ORVANE_RELEASE_NOTE "First release: the orvane command line and the desktop application.")
# Counts Debian packagings of one version: back to 1 with every new version.
set(ORVANE_DEBIAN_REVISION 1)
# Where the project lives on the web (the package's Homepage, the copyright file's Source, the
# metadata's homepage and screenshots) and who answers for the Debian package: build settings, as
# the addresses the application points its users at are (CMakeLists.txt). What the build isn't
# given is left out of everything it installs and packages.
set(ORVANE_HOMEPAGE_URL "" CACHE STRING
    "The project's web page, which serves the repository's docs/ folder (the metadata's screenshots); none: no homepage and no screenshots")
set(ORVANE_MAINTAINER "" CACHE STRING
    "Who answers for the Debian package, as \"Name <address>\"; none: DEBFULLNAME and DEBEMAIL when cpack runs")
include(cmake/Metadata.cmake)
# Folders the install makes are 755 whatever the umask of whoever builds the package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The face sits in a folder of its own rather than the shared library folder: no other program
# links it, and the executable finds it relative to its own resolved path, so an installed tree
# works wherever it is put. Debian keeps such private libraries in /usr/lib/<package>.
set(ORVANE_INSTALL_FACEDIR "lib/orvane")
if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
  message(FATAL_ERROR "CMAKE_INSTALL_BINDIR must be relative to the prefix: the executable finds its desktop face "
                      "from there")
endif()
file(RELATIVE_PATH ORVANE_FACE_FROM_BINDIR "/${CMAKE_INSTALL_BINDIR}" "/${ORVANE_INSTALL_FACEDIR}")
target_compile_definitions(orvane_entry PRIVATE ORVANE_FACE_FROM_BINDIR="${ORVANE_FACE_FROM_BINDIR}")
target_compile_definitions(orvane_ui PRIVATE ORVANE_APP_ID="${ORVANE_APP_ID}")

install(TARGETS orvane RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
if(NOT ORVANE_EAGER_FACE)
  install(TARGETS orvane_face LIBRARY DESTINATION "${ORVANE_INSTALL_FACEDIR}")
endif()

# The icon is the drawing the application bundles: installed as it is, and rendered at the sizes
# desktops look for first.
set(ORVANE_ICON_SVG "${CMAKE_SOURCE_DIR}/src/ui/symbols/orvane.app.svg")
set(ORVANE_ICON_SIZES 16 22 24 32 48 64 128 256 512)
add_executable(orvane_icon_render tools/icon_render.cpp)
target_link_libraries(orvane_icon_render PRIVATE Qt6::Gui Qt6::Svg)
set(ORVANE_ICON_PNGS)
foreach(size ${ORVANE_ICON_SIZES})
  set(png "${CMAKE_BINARY_DIR}/icons/${size}x${size}/apps/${ORVANE_APP_ID}.png")
  list(APPEND ORVANE_ICON_PNGS "${png}")
  install(FILES "${png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
add_custom_command(OUTPUT ${ORVANE_ICON_PNGS}
                   COMMAND orvane_icon_render "${ORVANE_ICON_SVG}" "${CMAKE_BINARY_DIR}/icons" "${ORVANE_APP_ID}"
                           ${ORVANE_ICON_SIZES}
                   DEPENDS orvane_icon_render "${ORVANE_ICON_SVG}"
                   COMMENT "Rendering the application icon")
add_custom_target(orvane_icons ALL DEPENDS ${ORVANE_ICON_PNGS})
# scripts/build.sh builds only the executable; what it builds must be enough to install.
add_dependencies(orvane orvane_icons)
install(FILES "${ORVANE_ICON_SVG}" RENAME "${ORVANE_APP_ID}.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")

configure_file(data/desktop-entry.in "${CMAKE_BINARY_DIR}/${ORVANE_APP_ID}.desktop" @ONLY)
orvane_write_metadata("${CMAKE_BINARY_DIR}/${ORVANE_APP_ID}.metainfo.xml" "${CMAKE_BINARY_DIR}/copyright")
install(FILES "${CMAKE_BINARY_DIR}/${ORVANE_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${CMAKE_BINARY_DIR}/${ORVANE_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

# The manual page is set in roff from the table `orvane help` is printed from (cli/Usage.h), so
# the two never disagree. Building the executable writes it, which keeps building the executable
# alone enough to install. Man pages, like Debian's changelogs, are compressed with gzip -9n (no
# name or time inside, so the same text gives the same bytes).
find_program(ORVANE_GZIP gzip REQUIRED)
add_executable(orvane_manual_page tools/manual_page.cpp)
target_link_libraries(orvane_manual_page PRIVATE orvane_cli)
set(ORVANE_MANUAL "${CMAKE_BINARY_DIR}/man/orvane.1.gz")
add_custom_command(OUTPUT "${ORVANE_MANUAL}"
                   COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/man"
                   COMMAND "${CMAKE_COMMAND}" -E env ASAN_OPTIONS=detect_leaks=0
                           $<TARGET_FILE:orvane_manual_page> "${PROJECT_VERSION}" "${ORVANE_RELEASE_DATE}"
                           "${CMAKE_BINARY_DIR}/man/orvane.1"
                   COMMAND "${ORVANE_GZIP}" -9n -f "${CMAKE_BINARY_DIR}/man/orvane.1"
                   DEPENDS orvane_manual_page
                   COMMENT "Writing the manual page from the usage table" VERBATIM)
add_custom_target(orvane_manual ALL DEPENDS "${ORVANE_MANUAL}")
add_dependencies(orvane orvane_manual)
install(FILES "${ORVANE_MANUAL}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

# Debian's folder of the package's documents is named by the package, whatever the prefix.
set(ORVANE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATADIR}/doc/orvane")
install(FILES "${CMAKE_BINARY_DIR}/copyright" DESTINATION "${ORVANE_INSTALL_DOCDIR}")

# The Debian changelog belongs to the package alone: `cmake --install` leaves out the component
# it is in, and CPack packs it with the rest (below). It is signed by who answers for the package,
# so cpack writes it when it knows who that is (cmake/DebPackage.cmake). Its date is the release
# date in the form Debian's changelogs take (RFC 5322), the version is the package's.
set(ORVANE_DEBIAN_VERSION "${PROJECT_VERSION}-${ORVANE_DEBIAN_REVISION}")
execute_process(COMMAND date --utc --rfc-email --date "${ORVANE_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE ORVANE_RELEASE_TIME OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(ORVANE_DEBIAN_CHANGELOG "${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz")
install(FILES "${ORVANE_DEBIAN_CHANGELOG}" DESTINATION "${ORVANE_INSTALL_DOCDIR}" COMPONENT debian EXCLUDE_FROM_ALL)
# What lintian reports that is wrong for this package, each with its reason.
install(FILES data/lintian-overrides RENAME orvane DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides"
        COMPONENT debian EXCLUDE_FROM_ALL)

# The tests install the build into temporary folders and start what they installed.
if(TARGET install_test)
  target_compile_definitions(install_test PRIVATE ORVANE_APP_ID="${ORVANE_APP_ID}" ORVANE_CMAKE="${CMAKE_COMMAND}"
                             ORVANE_BUILD_DIR="${CMAKE_BINARY_DIR}" ORVANE_FACE_DIR="${ORVANE_INSTALL_FACEDIR}"
                             ORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ORVANE_HARDENED=$<BOOL:${ORVANE_HARDENED}>
                             ORVANE_FORTIFIED=$<BOOL:${ORVANE_FORTIFIED}>
                             ORVANE_HOMEPAGE_URL="${ORVANE_HOMEPAGE_URL}" ORVANE_SUPPORT_ADDRESS="${ORVANE_SUPPORT_ADDRESS}"
                             ORVANE_GUIDES_URL="${ORVANE_GUIDES_URL}")
  add_dependencies(install_test orvane orvane_icons)
endif()

# The Debian package: `cd build && cpack` writes orvane_<version>_<arch>.deb, installing under /usr.
# Its dependencies are what dpkg-shlibdeps finds the executable and the face linked against, and
# the package of libplist, which is opened at run time and so invisible to dpkg-shlibdeps.
get_filename_component(ORVANE_PLIST_FOLDER "${PLIST_SHARED}" DIRECTORY)
execute_process(COMMAND dpkg-query --search "${ORVANE_PLIST_FOLDER}/${ORVANE_PLIST_SONAME}"
                OUTPUT_VARIABLE ORVANE_PLIST_OWNER RESULT_VARIABLE ORVANE_PLIST_UNOWNED ERROR_QUIET)
if(ORVANE_PLIST_UNOWNED EQUAL 0 AND ORVANE_PLIST_OWNER MATCHES "^([^:,]+)")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS ${CMAKE_MATCH_1})
else()
  message(STATUS "No package owns ${ORVANE_PLIST_FOLDER}/${ORVANE_PLIST_SONAME}; the Debian package won't name it")
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR Orvane)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "disk cleanup for software developers")
# Wrapped for an 80-column terminal, where apt show prints it.
set(CPACK_PACKAGE_DESCRIPTION
    "Orvane finds what development tools leave behind (build folders, caches, old
toolchains, images, models), removes only what can be rebuilt or downloaded
again, and tells you how to get each thing back. One program: the orvane
command line, and a desktop application in the menu.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ORVANE_DEBIAN_REVISION})
# One package of every component: the install's, and the files only the Debian package holds.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)
# Control files 644 and root's, as dpkg and lintian expect, whatever the builder's umask.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
if(ORVANE_HOMEPAGE_URL)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ORVANE_HOMEPAGE_URL}")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_SOURCE_DIR}/cmake/DebWithoutLdconfig.cmake")
# Who answers for the package is settled when cpack runs, which then signs the changelog.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_SOURCE_DIR}/cmake/DebPackage.cmake")
set(CPACK_ORVANE_MAINTAINER "${ORVANE_MAINTAINER}")
set(CPACK_ORVANE_CHANGELOG_IN "${CMAKE_SOURCE_DIR}/data/changelog.Debian.in")
set(CPACK_ORVANE_CHANGELOG "${ORVANE_DEBIAN_CHANGELOG}")
set(CPACK_ORVANE_DEBIAN_VERSION "${ORVANE_DEBIAN_VERSION}")
set(CPACK_ORVANE_RELEASE_NOTE "${ORVANE_RELEASE_NOTE}")
set(CPACK_ORVANE_RELEASE_TIME "${ORVANE_RELEASE_TIME}")
set(CPACK_ORVANE_GZIP "${ORVANE_GZIP}")
include(CPack)
