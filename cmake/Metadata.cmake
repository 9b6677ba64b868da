# The files that tell others about Orvane: the AppStream metadata software centres read, and the
# copyright file in Debian's format. Each names only the addresses the build is given; what it isn't
# given is left out rather than filled with a stand-in.
#
# Included by Install.cmake, which calls orvane_write_metadata(). Also a script, so that a test can
# write them for addresses the build it runs in wasn't given:
#   cmake -DORVANE_OUT=<folder> -DORVANE_APP_ID=… -DPROJECT_VERSION=… -DORVANE_RELEASE_DATE=…
#         -DORVANE_RELEASE_NOTE=… [-DORVANE_HOMEPAGE_URL=…] [-DORVANE_SUPPORT_ADDRESS=…]
#         [-DORVANE_GUIDES_URL=…] -P cmake/Metadata.cmake
# writes <folder>/metadata.xml and <folder>/copyright.

set(ORVANE_METADATA_DATA "${CMAKE_CURRENT_LIST_DIR}/../data")

# Text as it may stand in XML.
function(orvane_xml_text out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Writes the metadata to `metainfo` and the copyright file to `copyright`, from these variables:
#   ORVANE_APP_ID, PROJECT_VERSION, ORVANE_RELEASE_DATE, ORVANE_RELEASE_NOTE  always given
#   ORVANE_HOMEPAGE_URL     the homepage (Source of the copyright file), under which the website
#                           serves the repository's docs/ folder: the metadata's screenshots
#   ORVANE_SUPPORT_ADDRESS  the address users and software centres write to
#   ORVANE_GUIDES_URL       the help page
function(orvane_write_metadata metainfo copyright)
  set(ORVANE_METAINFO_URLS "")
  set(ORVANE_METAINFO_CONTACT "")
  set(ORVANE_METAINFO_SCREENSHOTS "")
  set(ORVANE_COPYRIGHT_FIELDS "")
  if(ORVANE_HOMEPAGE_URL)
    orvane_xml_text(homepage "${ORVANE_HOMEPAGE_URL}")
    string(APPEND ORVANE_METAINFO_URLS "\n  <url type=\"homepage\">${homepage}</url>")
    # Software centres show the screenshots from the web, docs/overview.png being
    # <homepage>overview.png.
    file(READ "${ORVANE_METADATA_DATA}/metainfo-screenshots.xml.in" screenshots)
    set(ORVANE_SCREENSHOTS_URL "${homepage}")
    string(CONFIGURE "${screenshots}" ORVANE_METAINFO_SCREENSHOTS @ONLY)
    string(APPEND ORVANE_COPYRIGHT_FIELDS "Source: ${ORVANE_HOMEPAGE_URL}\n")
  endif()
  if(ORVANE_GUIDES_URL)
    orvane_xml_text(guides "${ORVANE_GUIDES_URL}")
    string(APPEND ORVANE_METAINFO_URLS "\n  <url type=\"help\">${guides}</url>")
  endif()
  if(ORVANE_SUPPORT_ADDRESS)
    orvane_xml_text(contact "${ORVANE_SUPPORT_ADDRESS}")
    set(ORVANE_METAINFO_CONTACT "\n  <update_contact>${contact}</update_contact>")
    string(PREPEND ORVANE_COPYRIGHT_FIELDS "Upstream-Contact: Orvane <${ORVANE_SUPPORT_ADDRESS}>\n")
  endif()
  configure_file("${ORVANE_METADATA_DATA}/metainfo.xml.in" "${metainfo}" @ONLY)
  configure_file("${ORVANE_METADATA_DATA}/copyright.in" "${copyright}" @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  orvane_write_metadata("${ORVANE_OUT}/metadata.xml" "${ORVANE_OUT}/copyright")
endif()
