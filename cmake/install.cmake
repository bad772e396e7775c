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

# The directories this install makes, found before anything is installed
# and listed in the manifest after the files (with a trailing "/"), so
# `make uninstall` takes away those it made once they are empty, and no other.
# (The prefix is the install's own: `cmake --install --prefix` may change it.)
if(IS_ABSOLUTE ${unit_dir})
  set(unit_dir_made ${unit_dir})
else()
  set(unit_dir_made \${CMAKE_INSTALL_PREFIX}/${unit_dir})
endif()
install(CODE "
  set(GLIMRA_MADE_DIRS)
  set(dirs \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\"
      \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\" \"${unit_dir_made}\")
  if(NOT CMAKE_INSTALL_COMPONENT OR CMAKE_INSTALL_COMPONENT STREQUAL settings)
    list(APPEND dirs \"${GLIMRA_DEFAULT_DIR}\")
  endif()
  foreach(dir \${dirs})
    while(NOT dir STREQUAL \"/\" AND NOT EXISTS \"\$ENV{DESTDIR}\${dir}\")
      list(APPEND GLIMRA_MADE_DIRS \"\${dir}/\")
      get_filename_component(dir \"\${dir}\" DIRECTORY)
    endwhile()
  endforeach()
  # Those an earlier install made and still there stay listed: this
  # manifest replaces its.
  if(CMAKE_INSTALL_COMPONENT)
    set(earlier \"${PROJECT_BINARY_DIR}/install_manifest_\${CMAKE_INSTALL_COMPONENT}.txt\")
  else()
    set(earlier \"${PROJECT_BINARY_DIR}/install_manifest.txt\")
  endif()
  if(EXISTS \"\${earlier}\")
    file(STRINGS \"\${earlier}\" earlier_lines REGEX \"/$\")
    foreach(dir \${earlier_lines})
      if(IS_DIRECTORY \"\$ENV{DESTDIR}\${dir}\")
        list(APPEND GLIMRA_MADE_DIRS \"\${dir}\")
      endif()
    endforeach()
  endif()
  if(GLIMRA_MADE_DIRS)
    list(REMOVE_DUPLICATES GLIMRA_MADE_DIRS)
  endif()
" ALL_COMPONENTS)

install(TARGETS glimra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET glimra-bbs)
  install(TARGETS glimra-bbs RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

configure_file(packaging/glimra.service.in glimra.service @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/glimra.service packaging/glimra.timer
        DESTINATION ${unit_dir})
# Its own component: it lies outside the prefix, so an install to another
# --prefix (the tests') leaves it out with `--component Unspecified`. The
# sysop edits it: one that differs from the shipped file is kept, and the
# new one goes beside it as glimra.dist (dpkg keeps a conffile its own way).
install(CODE "
  set(shipped \"${PROJECT_SOURCE_DIR}/packaging/default-glimra\")
  set(present \"\$ENV{DESTDIR}${GLIMRA_DEFAULT_FILE}\")
  set(name glimra)
  if(EXISTS \"\${present}\")
    file(SHA256 \"\${present}\" present_sum)
    file(SHA256 \"\${shipped}\" shipped_sum)
    if(NOT present_sum STREQUAL shipped_sum)
      set(name glimra.dist)
      # Still listed: the uninstall then says it keeps it.
      list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"${GLIMRA_DEFAULT_FILE}\")
      message(NOTICE \"Kept your edited ${GLIMRA_DEFAULT_FILE}; the new one is ${GLIMRA_DEFAULT_FILE}.dist: compare them\")
    endif()
  endif()
  file(INSTALL DESTINATION \"${GLIMRA_DEFAULT_DIR}\" TYPE FILE RENAME \"\${name}\" FILES \"\${shipped}\")
" COMPONENT settings)

install(FILES docs/glimra.1 docs/glimra-bbs.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
file(GLOB page_docs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.json ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES README.md docs/GLIMRA.DOC ${page_docs} DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(CODE "list(APPEND CMAKE_INSTALL_MANIFEST_FILES \${GLIMRA_MADE_DIRS})" ALL_COMPONENTS)

# Removes exactly the files the last install listed, under the DESTDIR in
# effect, and the directories it made once they are empty; an edited
# environment file stays.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake ${PROJECT_BINARY_DIR}/install_manifest.txt
  VERBATIM)
