# Read by cpack before it makes the Debian package. A Debian package names who answers for it, and
# its changelog is signed by them: the build's ORVANE_MAINTAINER, else whoever runs cpack, named by
# DEBFULLNAME and DEBEMAIL as Debian's own tools take them. Without either there is no package,
# rather than one that names a stand-in.
set(maintainer "${CPACK_ORVANE_MAINTAINER}")
if(maintainer STREQUAL "" AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  # DEBEMAIL may hold the whole "Name <address>", as dch allows.
  if("$ENV{DEBEMAIL}" MATCHES "<.*>")
    set(maintainer "$ENV{DEBEMAIL}")
  elseif(NOT "$ENV{DEBFULLNAME}" STREQUAL "")
    set(maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  endif()
endif()
if(maintainer STREQUAL "")
  message(FATAL_ERROR "The Debian package names who answers for it: configure the build with "
                      "-DORVANE_MAINTAINER=\"Name <address>\", or set DEBFULLNAME and DEBEMAIL for cpack.")
endif()
set(CPACK_PACKAGE_CONTACT "${maintainer}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${maintainer}")

# The changelog as the package holds it, compressed with gzip -9n as Debian's changelogs are (no
# name or time inside, so the same text gives the same bytes).
set(ORVANE_MAINTAINER "${maintainer}")
set(ORVANE_DEBIAN_VERSION "${CPACK_ORVANE_DEBIAN_VERSION}")
set(ORVANE_RELEASE_NOTE "${CPACK_ORVANE_RELEASE_NOTE}")
set(ORVANE_RELEASE_TIME "${CPACK_ORVANE_RELEASE_TIME}")
get_filename_component(folder "${CPACK_ORVANE_CHANGELOG}" DIRECTORY)
configure_file("${CPACK_ORVANE_CHANGELOG_IN}" "${folder}/changelog.Debian" @ONLY)
execute_process(COMMAND "${CPACK_ORVANE_GZIP}" -9n -c "${folder}/changelog.Debian" OUTPUT_FILE "${CPACK_ORVANE_CHANGELOG}"
                COMMAND_ERROR_IS_FATAL ANY)
