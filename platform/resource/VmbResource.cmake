# vmb_resource_library(Name [DIR folder])
# Builds the resource library `Name` (lib<Name>.so in build/bin) from a
# resources folder (default: the calling folder): *.xrc dialogs and menus,
# strings.txt, accelerators.txt, bitmaps/<N>.*, icons/<N>.* and data/<N>.*
# (raw bytes by number); DATA id=file ... adds raw data that the build makes
# (a program the library carries), and the library follows it. The library
# exports VmbGetResources; programs load it by name at run time
# (LoadResourceLibrary). Callable from every folder added after platform/.
function(vmb_resource_library name)
  cmake_parse_arguments(A "" "DIR" "DATA;DATA_DEPENDS" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  get_filename_component(A_DIR ${A_DIR} ABSOLUTE)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${A_DIR}/*)
  set(blob ${CMAKE_CURRENT_BINARY_DIR}/${name}.vmbres)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}_resources.cpp)
  add_custom_command(
    OUTPUT ${blob} ${source}
    COMMAND vmb_rescomp ${blob} ${source} ${A_DIR} ${A_DATA}
    DEPENDS vmb_rescomp ${inputs} ${A_DATA_DEPENDS}
    COMMENT "Packing resource library ${name}"
    VERBATIM)
  add_library(${name} SHARED ${source})
  set_source_files_properties(${source} PROPERTIES OBJECT_DEPENDS ${blob})
  set_target_properties(${name} PROPERTIES PREFIX "lib" OUTPUT_NAME ${name})
endfunction()
