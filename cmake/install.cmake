# What `make install` and the Debian package put on the machine: both
# programs, both man pages, the systemd service and timer, the environment
# file the service reads, and the documents (README, GLIMRA.DOC, and
# docs/: the JSON Schemas, the reference page). `cmake --install --strip` (what `make install` runs)
# strips the programs; install_manifest.txt in the build directory then lists
# every file, for `make uninstall`.

# GNUInstallDirs turns the prefix into Debian's places: /usr gives /etc, and
# /opt/glimra gives /etc/opt/glimra, as the FHS asks. The environment file is
# installed to the very path the unit names, so the two agree for every
# prefix.
# The unit directory follows the prefix unless given (debian/rules gives
# one); empty is "follow", so a later PREFIX is followed too.
set(GLIMRA_SYSTEMD_UNIT_DIR "" CACHE PATH "Where the systemd service and timer go (default PREFIX/lib/systemd/system)")
set(unit_dir lib/systemd/system)
if(GLIMRA_SYSTEMD_UNIT_DIR)
  set(unit_dir ${GLIMRA_SYSTEMD_UNIT_DIR})
endif()
set(GLIMRA_DEFAULT_DIR ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default)
set(GLIMRA_DEFAULT_FILE ${GLIMRA_DEFAULT_DIR}/glimra)

# The line of a missing GLIMRA.CFG names where its guide is installed.
set_property(SOURCE src/app/settings.cc APPEND PROPERTY
             COMPILE_DEFINITIONS GLIMRA_DOC_DIR="${CMAKE_INSTALL_FULL_DOCDIR}")

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS glimra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET glimra-bbs)
  install(TARGETS glimra-bbs RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

configure_file(packaging/glimra.service.in glimra.service @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/glimra.service packaging/glimra.timer
        DESTINATION ${unit_dir})
# Its own component: it lies outside the prefix, so an install to another
# --prefix (the tests') leaves it out with `--component Unspecified`.
install(FILES packaging/default-glimra DESTINATION ${GLIMRA_DEFAULT_DIR} RENAME glimra
        COMPONENT settings)

install(FILES docs/glimra.1 docs/glimra-bbs.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
file(GLOB page_docs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.json ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES README.md docs/GLIMRA.DOC ${page_docs} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Removes exactly the files the last install listed, under the DESTDIR in
# effect; directories stay, as they may hold other software's files.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake ${PROJECT_BINARY_DIR}/install_manifest.txt
  VERBATIM)
