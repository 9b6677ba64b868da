# Read by cpack before it makes the Debian package. A Debian package names who answers for it, and
# its changelog is signed by them: the build's ORVANE_MAINTAINER, else whoever runs cpack, named as
# Debian's own changelog tool (dch) names them: DEBFULLNAME (or NAME) and DEBEMAIL (or EMAIL), and
# for what those leave out, the full name the user database gives the user (else the login) and
# login@host, the host from /etc/mailname or the machine's full name. cpack says when it names
# someone so, and how to name another.
function(orvane_output variable)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE output ERROR_QUIET RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    set(output "")
  endif()
  set(${variable} "${output}" PARENT_SCOPE)
endfunction()

# As dch names the user from the system: the first field of the user database's comment (GECOS),
# else the login; and login@host.
function(orvane_user_from_system name mail)
  orvane_output(login id -un)
  orvane_output(entry getent passwd "${login}")
  string(REPLACE ":" ";" fields "${entry}")
  list(LENGTH fields count)
  set(full "")
  if(count GREATER 4)
    list(GET fields 4 gecos)
    string(REGEX REPLACE ",.*" "" full "${gecos}")
  endif()
  if(full STREQUAL "")
    set(full "${login}")
  endif()
  set(host "")
  if(EXISTS /etc/mailname)
    file(STRINGS /etc/mailname host LIMIT_COUNT 1)
  endif()
  if(host STREQUAL "")
    orvane_output(host hostname --fqdn)
  endif()
  if(host STREQUAL "")
    cmake_host_system_information(RESULT host QUERY HOSTNAME)
  endif()
  set(${name} "${full}" PARENT_SCOPE)
  set(${mail} "${login}@${host}" PARENT_SCOPE)
endfunction()

set(maintainer "${CPACK_ORVANE_MAINTAINER}")
if(maintainer STREQUAL "")
  set(name "$ENV{DEBFULLNAME}")
  if(name STREQUAL "")
    set(name "$ENV{NAME}")
  endif()
  set(mail "$ENV{DEBEMAIL}")
  if(mail STREQUAL "")
    set(mail "$ENV{EMAIL}")
  endif()
  # The address may hold the whole "Name <address>", as dch allows; a name given apart wins.
  if(mail MATCHES "^(.*[^ ]) *<(.*)>$")
    if(name STREQUAL "")
      set(name "${CMAKE_MATCH_1}")
    endif()
    set(mail "${CMAKE_MATCH_2}")
  endif()
  if(name STREQUAL "" OR mail STREQUAL "")
    orvane_user_from_system(system_name system_mail)
    set(from_system "")
    if(name STREQUAL "")
      set(name "${system_name}")
      list(APPEND from_system "the user's name")
    endif()
    if(mail STREQUAL "")
      set(mail "${system_mail}")
      list(APPEND from_system "login@host")
    endif()
    list(JOIN from_system " and " from_system)
    message(NOTICE "cpack: the Debian package names ${name} <${mail}> as who answers for it (${from_system}, "
                   "as dch would); configure the build with -DORVANE_MAINTAINER=\"Name <address>\", or set "
                   "DEBFULLNAME and DEBEMAIL for cpack, to name someone else.")
  endif()
  set(maintainer "${name} <${mail}>")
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
