# `make package`: a Debian package of what cmake/install.cmake installs,
# built from a tree configured with CMAKE_INSTALL_PREFIX=/usr and
# GLIMRA_DEBIAN=ON (the Makefile does both).
set(GLIMRA_MAINTAINER "Glimra developers <glimra@example.org>" CACHE STRING
    "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glimra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${GLIMRA_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${GLIMRA_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the libraries the programs link (libc, libstdc++).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "monthly anniversary run of a TriBBS bulletin-board system")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Once a month glimra finds the users of a TriBBS BBS who first called in this
month, lists them in a plain report and a BBS display file, raises their
level and posts each a message from the sysop. It works on the BBS's own DOS
data files, also while the BBS's nodes use them.
.
glimra-bbs makes a sample BBS and shows what a BBS's files hold. A systemd
timer runs glimra on the first of every month once the sysop has set its
directory and user.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/conffiles)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
include(CPack)
