# Read by cpack once per generator. The /usr prefix belongs to the Debian
# package only; set for all, it would also nest the source archive in usr/.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
