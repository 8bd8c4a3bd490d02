# The system packages the tree builds on, each looked up once here for every
# folder. A folder links the target sys::<name> (or ZLIB::ZLIB, GIF::GIF)
# and looks nothing up itself; a package that only some builds need (tests,
# benchmarks) is looked up on first use by vmb_system_package(<name>).
#
# A new package is a line in the table below (name, then its pkg-config
# modules) and, when every build needs it, a name in the list under it.

find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(GIF REQUIRED)

set(VMB_SYSTEM_PACKAGES
  "alsa        alsa"
  "blkid       blkid"
  "curl        libcurl"
  "exiv2       exiv2"
  "ffmpeg      libavformat libavcodec libavutil libswscale"
  "gcab        libgcab-1.0"
  "gio         gio-2.0"
  "glib        glib-2.0"
  "gobject     gobject-2.0"
  "gstreamer   gstreamer-1.0"
  "gsl         gsl"
  "jpeg        libjpeg"
  "lcms2       lcms2"
  "libzip      libzip"
  "lnk         liblnk"
  "png         libpng"
  "secret      libsecret-1"
  "poppler_cpp poppler-cpp"
  "raw         libraw"
  "sane        sane-backends"
  "swresample  libswresample"
  "tiff        libtiff-4"
  "turbojpeg   libturbojpeg"
  "x11         x11")

# vmb_system_package(name...): makes sys::<name> for each name, finding the
# package the first time it is asked for.
function(vmb_system_package)
  foreach(name ${ARGN})
    if(TARGET sys::${name})
      continue()
    endif()
    set(modules "")
    foreach(row ${VMB_SYSTEM_PACKAGES})
      string(REGEX REPLACE " +" ";" row "${row}")
      list(POP_FRONT row rowName)
      if(rowName STREQUAL name)
        set(modules ${row})
      endif()
    endforeach()
    if(NOT modules)
      message(FATAL_ERROR "vmb_system_package: no system package named ${name} in cmake/VmbPackages.cmake")
    endif()
    string(TOUPPER "VMB_SYS_${name}" prefix)
    pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET GLOBAL ${modules})
    add_library(sys::${name} ALIAS PkgConfig::${prefix})
  endforeach()
endfunction()

# What every build needs.
vmb_system_package(alsa blkid ffmpeg gio glib gobject gstreamer jpeg lcms2 libzip lnk png poppler_cpp raw sane swresample
                   tiff turbojpeg)
