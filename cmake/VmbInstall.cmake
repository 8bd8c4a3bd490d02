# Installing the program (cmake --install) and packaging it for Debian
# (cpack -G DEB), as a desktop program is installed:
#   bin/VMB                      a link to lib/vmb/VMB
#   lib/vmb/                     the program folder: programs, libraries,
#                                resource libraries, plugin/, helper programs
#   share/vmb/                   help books (help/) and data (Kavlo.dat/,
#                                Calendar.dat)
#   share/applications, share/icons/hicolor, share/metainfo, share/man/man1
#                                the desktop's files (app/vmb)
#   share/doc/vmb/               copyright and changelog
#   share/lintian/overrides/vmb  what lintian lets pass, with the reasons
# The program finds everything relative to its own folder (the link is
# resolved: /proc/self/exe names lib/vmb/VMB), so any prefix works. Each
# program and library finds the libraries beside it through a RUNPATH of
# $ORIGIN (a plug-in's reaches up from plugin/).

# vmb_install_program(PROGRAM): installs PROGRAM and the parts of the
# program folder that vmb_whole_program gathered; the files that the
# folders make (help books, data, the desktop's files) are installed where
# they are made.
function(vmb_install_program program)
  get_property(parts GLOBAL PROPERTY VMB_PROGRAM_PARTS)
  foreach(target ${program} ${parts})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
    elseif(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      get_target_property(dir ${target} LIBRARY_OUTPUT_DIRECTORY)
    else()
      continue()
    endif()
    file(RELATIVE_PATH sub ${VMB_BIN_DIR} ${dir})
    set(destination ${VMB_INSTALL_PROGRAM_DIR})
    if(sub)
      string(APPEND destination /${sub})
      # $ORIGIN is the subfolder: the libraries are as many folders up.
      get_target_property(rpath ${target} INSTALL_RPATH)
      if(rpath STREQUAL "$ORIGIN")
        string(REGEX REPLACE "[^/]+" ".." up "${sub}")
        set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${up}")
      endif()
    endif()
    if(NOT type STREQUAL "EXECUTABLE")
      # A library that calls nothing of the C library itself (a resource
      # library, a thin wrapper) still names it, as Debian asks of every
      # shared object that needs any library.
      target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed,-lc,--pop-state")
    endif()
    install(TARGETS ${target} RUNTIME DESTINATION ${destination} LIBRARY DESTINATION ${destination})
  endforeach()
  # The program on the PATH.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install)
  file(CREATE_LINK ../${VMB_INSTALL_PROGRAM_DIR}/${program} ${CMAKE_BINARY_DIR}/install/${program} SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/install/${program} DESTINATION bin)
  # The package's own documents.
  configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/copyright ${CMAKE_BINARY_DIR}/install/copyright @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog ${CMAKE_BINARY_DIR}/install/changelog @ONLY)
  execute_process(COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/install/changelog)
  install(FILES ${CMAKE_BINARY_DIR}/install/copyright ${CMAKE_BINARY_DIR}/install/changelog.gz
          DESTINATION share/doc/vmb)
  # What lintian is told to let pass, each with its reason.
  install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/lintian-overrides DESTINATION share/lintian/overrides
          RENAME vmb)
endfunction()

# Installing installs what was built: building PROGRAM builds the whole
# program folder, and a tree with tests is not built whole first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The Debian package: cpack -G DEB in the build folder, after a build of
# PROGRAM. Its dependencies come from dpkg-shlibdeps; binaries are stripped.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vmb)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VMB maintainers")
set(CPACK_PACKAGE_CONTACT "VMB maintainers <vmb-maintainers@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "photo browser and organiser")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Browses folders of pictures as thumbnails, shows them in a viewer, full\nscreen and in slideshows, keeps descriptions, ranks and EXIF data, finds\npictures by date, renames, resizes, converts, corrects and prints them,\nmakes web albums and slideshow discs, and takes pictures from cameras,\nmemory cards and scanners.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the optional features run: the desktop's opener and mail composer,
# GStreamer's plug-ins for the sound and video the program plays and
# records, and the scanner buttons' daemon.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "xdg-utils, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-libav, gstreamer1.0-x, scanbd")
# Our own maintainer scripts: CPack would otherwise write ones that run
# ldconfig, which libraries found through their RUNPATH do not need.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_SOURCE_DIR}/cmake/debian/postinst;${CMAKE_SOURCE_DIR}/cmake/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
