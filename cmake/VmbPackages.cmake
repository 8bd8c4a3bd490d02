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
  "avdevice    libavdevice"
  "blkid       blkid"
  "burn        libburn-1"
  "curl        libcurl"
  "deflate     libdeflate"
  "dvdread     dvdread"
  "httplib     cpp-httplib"
  "exiv2       exiv2"
  "ffmpeg      libavformat libavcodec libavutil libswscale"
  "fontconfig  fontconfig"
  "freetype    freetype2"
  "gcab        libgcab-1.0"
  "gtk3        gtk+-3.0"
  "gtkprint    gtk+-unix-print-3.0"
  "gio         gio-2.0"
  "giounix     gio-unix-2.0"
  "gphoto2     libgphoto2"
  "glib        glib-2.0"
  "gobject     gobject-2.0"
  "gstreamer   gstreamer-1.0"
  "gsl         gsl"
  "jpeg        libjpeg"
  "lcms2       lcms2"
  "libzip      libzip"
  "lnk         liblnk"
  "mpeg2       libmpeg2"
  "png         libpng"
  "secret      libsecret-1"
  "poppler_cpp poppler-cpp"
  "raw         libraw"
  "sane        sane-backends"
  "swresample  libswresample"
  "tiff        libtiff-4"
  "udev        libudev"
  "v4l2        libv4l2"
  "turbojpeg   libturbojpeg"
  "udfread     libudfread"
  "x11         x11"
  "xext        xext")

# vmb_system_package(name...): makes sys::<name> for each name, finding the
# package the first time it is asked for.
function(vmb_system_package)
  foreach(name ${ARGN})
    if(TARGET sys::${name})
      continue()
    endif()
    if(name STREQUAL "cups")
      # libcups ships no pkg-config module; CMake's own module finds it.
      find_package(Cups REQUIRED)
      set_target_properties(Cups::Cups PROPERTIES IMPORTED_GLOBAL TRUE)
      add_library(sys::cups ALIAS Cups::Cups)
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
    if(name STREQUAL "raw")
      # libraw's module asks whoever links it for -fopenmp. With clang that
      # loads LLVM's OpenMP runtime beside the GNU one libraw is built with,
      # and libraw's parallel loops then run in LLVM's, which aborted at
      # exit while a decode was still running. libraw brings its own.
      foreach(property INTERFACE_LINK_OPTIONS INTERFACE_LINK_LIBRARIES INTERFACE_COMPILE_OPTIONS)
        get_target_property(value PkgConfig::${prefix} ${property})
        if(value)
          list(REMOVE_ITEM value -fopenmp)
          set_target_properties(PkgConfig::${prefix} PROPERTIES ${property} "${value}")
        endif()
      endforeach()
    endif()
    add_library(sys::${name} ALIAS PkgConfig::${prefix})
  endforeach()
endfunction()

# What every build needs.
vmb_system_package(alsa blkid ffmpeg fontconfig freetype gio glib gobject gphoto2 gstreamer jpeg lcms2 libzip lnk png poppler_cpp raw sane swresample
                   tiff turbojpeg udev)

# OpenCV's core and image processing modules, for the effect engine. The
# distribution's packages of just these two modules bring neither a
# pkg-config file nor a CMake package, so the target is made by hand.
find_path(VMB_OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(VMB_OPENCV_CORE_LIB opencv_core REQUIRED)
find_library(VMB_OPENCV_IMGPROC_LIB opencv_imgproc REQUIRED)
add_library(vmb_sys_opencv INTERFACE)
target_include_directories(vmb_sys_opencv SYSTEM INTERFACE ${VMB_OPENCV_INCLUDE_DIR})
target_link_libraries(vmb_sys_opencv INTERFACE ${VMB_OPENCV_IMGPROC_LIB} ${VMB_OPENCV_CORE_LIB})
add_library(sys::opencv ALIAS vmb_sys_opencv)
