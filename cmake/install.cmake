# What `make install` and the Debian package put on the machine: both
# programs, both man pages, the systemd service and timer, and the
# environment file the service reads. `cmake --install --strip` (what
# `make install` runs) strips the programs; install_manifest.txt in the build
# directory then lists every file, for `make uninstall`.

option(GLIMRA_DEBIAN "Install as a Debian package lays it out: man pages and changelog compressed, a copyright file, settings in /etc" OFF)

# Every destination is relative to the prefix, so that `cmake --install
# --prefix` puts nothing outside it; only a Debian package, installed under
# /usr, keeps its settings in /etc. The unit names the program and the
# settings file by the prefix the tree was configured with (`make install`
# configures it with PREFIX).
set(GLIMRA_UNIT_DIR lib/systemd/system)
if(GLIMRA_DEBIAN)
  set(GLIMRA_DEFAULT_DIR /etc/default)
else()
  set(GLIMRA_DEFAULT_DIR ${CMAKE_INSTALL_SYSCONFDIR}/default)
endif()
set(GLIMRA_DEFAULT_FILE ${CMAKE_INSTALL_FULL_SYSCONFDIR}/default/glimra)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS glimra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET glimra-bbs)
  install(TARGETS glimra-bbs RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

configure_file(packaging/glimra.service.in glimra.service @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/glimra.service packaging/glimra.timer
        DESTINATION ${GLIMRA_UNIT_DIR})
install(FILES packaging/default-glimra DESTINATION ${GLIMRA_DEFAULT_DIR} RENAME glimra)

set(man_pages ${PROJECT_SOURCE_DIR}/docs/glimra.1 ${PROJECT_SOURCE_DIR}/docs/glimra-bbs.1)
if(GLIMRA_DEBIAN)
  # Debian's layout: gzip -9n, so the package holds no time stamp.
  find_program(GZIP gzip REQUIRED)
  set(docs_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/glimra)
  set(compressed)
  foreach(source ${man_pages} ${PROJECT_SOURCE_DIR}/packaging/changelog)
    get_filename_component(name ${source} NAME)
    set(target ${PROJECT_BINARY_DIR}/compressed/${name}.gz)
    add_custom_command(OUTPUT ${target} DEPENDS ${source}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/compressed
                       COMMAND ${GZIP} -9nc ${source} > ${target} VERBATIM)
    list(APPEND compressed ${target})
  endforeach()
  add_custom_target(glimra_compressed_docs ALL DEPENDS ${compressed})
  install(FILES ${PROJECT_BINARY_DIR}/compressed/glimra.1.gz
                ${PROJECT_BINARY_DIR}/compressed/glimra-bbs.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/compressed/changelog.gz packaging/copyright
          DESTINATION ${docs_dir})
else()
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# Removes exactly the files the last install listed, under the DESTDIR in
# effect; directories stay, as they may hold other software's files.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake ${PROJECT_BINARY_DIR}/install_manifest.txt
  VERBATIM)
