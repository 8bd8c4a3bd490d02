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

# _vmb_pkg_config_target(target module...): an imported target with what
# pkg-config gives the modules together, from two runs of it (its compile
# flags, its link flags). CMake's pkg_check_modules runs it a dozen times a
# package and looks every library up again: 680 runs, most of the
# configuration's time, and on two busy cores more than a minute of it. The
# include folders are the target's system includes, as an imported
# target's are, so outside headers' warnings never show.
function(_vmb_pkg_config_target target)
  foreach(what cflags libs)
    execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --${what} ${ARGN}
                    OUTPUT_VARIABLE flags ERROR_VARIABLE error RESULT_VARIABLE failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
    if(failed)
      message(FATAL_ERROR "pkg-config --${what} ${ARGN} failed: ${error}")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(${what} ${flags})
  endforeach()
  set(includes)
  set(compile_options)
  foreach(flag ${cflags})
    if(flag MATCHES "^-I(.+)")
      list(APPEND includes ${CMAKE_MATCH_1})
    else()
      list(APPEND compile_options ${flag})
    endif()
  endforeach()
  set(link_dirs)
  set(link_libs)
  set(link_options)
  foreach(flag ${libs})
    if(flag MATCHES "^-L(.+)")
      list(APPEND link_dirs ${CMAKE_MATCH_1})
    elseif(flag MATCHES "^-l.")
      # Kept as -lname: a bare name could be taken for a target of the tree.
      list(APPEND link_libs ${flag})
    else()
      list(APPEND link_options ${flag})
    endif()
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${includes}" INTERFACE_COMPILE_OPTIONS "${compile_options}"
    INTERFACE_LINK_DIRECTORIES "${link_dirs}" INTERFACE_LINK_LIBRARIES "${link_libs}"
    INTERFACE_LINK_OPTIONS "${link_options}")
endfunction()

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
    set(target vmb_sys_pkg_${name})
    _vmb_pkg_config_target(${target} ${modules})
    if(name STREQUAL "raw")
      # libraw's module asks whoever links it for -fopenmp. With clang that
      # loads LLVM's OpenMP runtime beside the GNU one libraw is built with,
      # and libraw's parallel loops then run in LLVM's, which aborted at
      # exit while a decode was still running. libraw brings its own.
      foreach(property INTERFACE_LINK_OPTIONS INTERFACE_LINK_LIBRARIES INTERFACE_COMPILE_OPTIONS)
        get_target_property(value ${target} ${property})
        if(value)
          list(REMOVE_ITEM value -fopenmp)
          set_target_properties(${target} PROPERTIES ${property} "${value}")
        endif()
      endforeach()
    endif()
    add_library(sys::${name} ALIAS ${target})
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
