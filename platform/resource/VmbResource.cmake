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
  set_property(GLOBAL APPEND PROPERTY VMB_RESOURCE_LIBRARIES ${name})
endfunction()

# vmb_test_every_resource_library(TEST)
# Once all folders are added, the test program TEST depends on every
# resource library the program ships (those of tests left out) and gets
# their names as VMB_RESOURCE_LIBRARIES ("A|B|..."), so that it can load
# each by name.
function(vmb_test_every_resource_library test)
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _vmb_test_every_resource_library [[${test}]])")
endfunction()

function(_vmb_test_every_resource_library test)
  get_property(all GLOBAL PROPERTY VMB_RESOURCE_LIBRARIES)
  set(shipped)
  foreach(lib ${all})
    get_target_property(helper ${lib} VMB_TEST_HELPER)
    if(NOT helper)
      list(APPEND shipped ${lib})
    endif()
  endforeach()
  list(JOIN shipped "|" names)
  target_compile_definitions(${test} PRIVATE VMB_RESOURCE_LIBRARIES="${names}")
  if(shipped)
    add_dependencies(${test} ${shipped})
  endif()
endfunction()
