# Read by cpack once per generator. The /usr prefix belongs to the Debian
# package only; set for all, it would also nest the source archive in usr/.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
# Each Debian package's description starts with its own synopsis. CPack's
# Debian generator puts the project's summary in front of it unless that
# summary is CPack's default.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEB_COMPONENT_INSTALL)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY}")
endif()
