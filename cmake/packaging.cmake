# Debian package: cpack -G DEB, or the "package" target.
# The package text comes from the AppStream metadata so that software
# centres and apt describe the program in the same words.
file(READ ${PROJECT_SOURCE_DIR}/data/io.github.maskcraft.Maskcraft.metainfo.xml _maskcraft_metainfo)
string(REGEX MATCH "<summary>([^<]*)</summary>" _ "${_maskcraft_metainfo}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "<p>[^<]*</p>" _maskcraft_paragraphs "${_maskcraft_metainfo}")
set(CPACK_PACKAGE_DESCRIPTION "")
foreach(_paragraph IN LISTS _maskcraft_paragraphs)
  string(REGEX REPLACE "</?p>" "" _paragraph "${_paragraph}")
  string(REGEX REPLACE "\n[ \t]+" "\n" _paragraph "${_paragraph}")
  string(STRIP "${_paragraph}" _paragraph)
  if(CPACK_PACKAGE_DESCRIPTION)
    string(APPEND CPACK_PACKAGE_DESCRIPTION "\n\n")
  endif()
  string(APPEND CPACK_PACKAGE_DESCRIPTION "${_paragraph}")
endforeach()

set(CPACK_PACKAGE_NAME maskcraft)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Maskcraft developers")
set(CPACK_PACKAGE_CONTACT "The Maskcraft developers")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_generator.cmake)
set(CPACK_STRIP_FILES ON)
if(UNIX AND NOT APPLE)
  set(CPACK_GENERATOR DEB)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Maskcraft developers")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# Depends is worked out from the binaries by dpkg-shlibdeps (dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(MASKCRAFT_WINDOWS)
  # The report is set in Courier New; Liberation Mono is its metric twin.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)
endif()

# A source package must not sweep up build trees or the repository.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/[.]git/" "^${PROJECT_SOURCE_DIR}/build[^/]*/" "/[.]cache/")

include(CPack)
