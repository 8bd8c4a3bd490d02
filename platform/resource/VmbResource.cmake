# vmb_resource_library(Name [DIR folder])
# Builds the resource library `Name` (lib<Name>.so in build/bin) from a
# resources folder (default: the calling folder): *.xrc dialogs and menus,
# strings.txt, accelerators.txt, bitmaps/<N>.*, icons/<N>.* and data/<N>.*
# (raw bytes by number); DATA id=file ... adds raw data that the build makes
# (a program the library carries), and the library follows it. The library
# exports VmbGetResources; programs load it by name at run time
# (LoadResourceLibrary). Code that names the library's ids links `Name_ids`
# and includes "res/Name.h" (made from the names the tables give their
# numbers). Callable from every folder added after platform/.
function(vmb_resource_library name)
  cmake_parse_arguments(A "" "DIR" "DATA;DATA_DEPENDS" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  get_filename_component(A_DIR ${A_DIR} ABSOLUTE)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${A_DIR}/*)
  set(blob ${CMAKE_CURRENT_BINARY_DIR}/${name}.vmbres)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}_resources.cpp)
  set(ids_dir ${CMAKE_CURRENT_BINARY_DIR}/${name}_ids)
  set(ids ${ids_dir}/res/${name}.h)
  file(MAKE_DIRECTORY ${ids_dir}/res)
  add_custom_command(
    OUTPUT ${blob} ${source} ${ids}
    COMMAND vmb_rescomp ${blob} ${source} ${ids} ${A_DIR} ${A_DATA}
    DEPENDS vmb_rescomp ${inputs} ${A_DATA_DEPENDS}
    COMMENT "Packing resource library ${name}"
    VERBATIM)
  add_library(${name} SHARED ${source})
  set_source_files_properties(${source} PROPERTIES OBJECT_DEPENDS ${blob})
  set_target_properties(${name} PROPERTIES PREFIX "lib" OUTPUT_NAME ${name})
  add_custom_target(${name}_ids_header DEPENDS ${ids})
  add_library(${name}_ids INTERFACE)
  target_include_directories(${name}_ids INTERFACE ${ids_dir})
  add_dependencies(${name}_ids ${name}_ids_header)
endfunction()
