# The release date comes from the newest entry of the changelog, and a
# version bump without its entry stops the configuration here. Sets
# MASKCRAFT_RELEASE_DATE.

# Stops unless the newest entry of FILE is about this version: its first
# line must match PATTERN, as in EXAMPLE. Returns the first group matched.
function(maskcraft_check_changelog file pattern example out)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(STRINGS ${file} head LIMIT_COUNT 1)
  if(NOT head MATCHES "${pattern}")
    message(FATAL_ERROR "${file} starts with \"${head}\"; add an entry \"${example}\" at its top")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
string(REPLACE "." "\\." _maskcraft_version ${PROJECT_VERSION})
maskcraft_check_changelog(${PROJECT_SOURCE_DIR}/data/changelog
  "^Maskcraft ${_maskcraft_version} \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$"
  "Maskcraft ${PROJECT_VERSION} (YYYY-MM-DD)" MASKCRAFT_RELEASE_DATE)
# The Debian source package packs this version, whatever its revision.
if(EXISTS ${PROJECT_SOURCE_DIR}/debian/changelog)
  maskcraft_check_changelog(${PROJECT_SOURCE_DIR}/debian/changelog "^maskcraft \\(${_maskcraft_version}-[^)]+\\) "
    "maskcraft (${PROJECT_VERSION}-1) unstable; urgency=medium" _)
endif()
