# Debian packages: cpack -G DEB, or the "package" target. One package per
# install component: maskcraft (the desktop program) and maskcraft-report
# (the companion, without Qt, for servers and scripts).
# The desktop package's text comes from the AppStream metadata so that
# software centres and apt describe the program in the same words.
file(READ ${MASKCRAFT_METAINFO_FILE} _maskcraft_metainfo)
string(REGEX MATCH "<summary>([^<]*)</summary>" _ "${_maskcraft_metainfo}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "<p>[^<]*</p>" _maskcraft_paragraphs "${_maskcraft_metainfo}")
set(_maskcraft_description)
foreach(_paragraph IN LISTS _maskcraft_paragraphs)
  string(REGEX REPLACE "</?p>" "" _paragraph "${_paragraph}")
  string(REGEX REPLACE "\n[ \t]+" "\n" _paragraph "${_paragraph}")
  string(STRIP "${_paragraph}" _paragraph)
  list(APPEND _maskcraft_description "${_paragraph}")
endforeach()
list(JOIN _maskcraft_description "\n\n" _maskcraft_description)
# A Debian description is the synopsis line, then the long text.
set(CPACK_DEBIAN_MASKCRAFT_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${_maskcraft_description}")
set(CPACK_PACKAGE_DESCRIPTION "${_maskcraft_description}")
set(CPACK_DEBIAN_MASKCRAFT-REPORT_DESCRIPTION "Print classful IPv4 subnet plans for scripts
maskcraft-report prints the subnet plan of a classful IPv4 network: the
address class, the subnet mask, the increment and the first and last host
address of every subnet, as text or as JSON. It gives the same report as the
Maskcraft desktop program, and needs neither a display nor Qt.")

set(CPACK_PACKAGE_NAME maskcraft)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Maskcraft developers")
set(MASKCRAFT_MAINTAINER "Maskcraft Developers <maskcraft@example.org>" CACHE STRING
  "Maintainer of the Debian packages, as \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT "${MASKCRAFT_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_generator.cmake)
set(CPACK_STRIP_FILES ON)
if(UNIX AND NOT APPLE)
  set(CPACK_GENERATOR DEB)
endif()

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_COMPONENTS_ALL maskcraft-report)
set(CPACK_DEBIAN_MASKCRAFT-REPORT_PACKAGE_NAME maskcraft-report)
if(MASKCRAFT_WINDOWS)
  list(APPEND CPACK_COMPONENTS_ALL maskcraft)
  set(CPACK_DEBIAN_MASKCRAFT_PACKAGE_NAME maskcraft)
  # The report is set in Courier New; Liberation Mono is its metric twin.
  set(CPACK_DEBIAN_MASKCRAFT_PACKAGE_RECOMMENDS fonts-liberation)
  # The window does not start the companion, so neither package needs the other.
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MASKCRAFT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# Depends is worked out from the binaries by dpkg-shlibdeps (dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# A source package must not sweep up build trees or the repository.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/[.]git/" "^${PROJECT_SOURCE_DIR}/build[^/]*/" "/[.]cache/")

include(CPack)
