# Build helpers shared by every folder of the project.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Precompiled headers need these sloppiness settings to be cached at all.
  set(_vmb_launcher ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${_vmb_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_vmb_launcher})
endif()

# Warnings are errors for the project's own code. Outside headers come in
# as system includes, so their warnings never stop the build.
option(VMB_WERROR "Treat warnings of the project's own code as errors" ON)
add_library(vmb_warnings INTERFACE)
target_compile_options(vmb_warnings INTERFACE
  -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(VMB_WERROR)
  target_compile_options(vmb_warnings INTERFACE -Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 at -O3 reports overlapping copies and overflows inside the
  # standard library's own inline code (its bugs 105329 and 106199); those
  # warnings stay warnings there instead of stopping release builds. The
  # sanitizer build catches real overflows.
  target_compile_options(vmb_warnings INTERFACE -Wno-restrict -Wno-error=stringop-overflow
                         -Wno-error=array-bounds -Wno-error=stringop-overread)
endif()

if(VMB_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(VMB_FUZZ)
  # Fuzz builds use clang: every library is instrumented for coverage.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Adds the folders below LAYER that hold a CMakeLists.txt, in name order.
# A folder without one (such as libs/metadata) only groups its subfolders.
function(vmb_add_layer layer)
  set(bindir ${CMAKE_BINARY_DIR}/${layer})
  if(layer STREQUAL "bench")
    # Benchmark programs land in build/bench/ under their folder's own name,
    # so the folders' build trees must live elsewhere.
    set(bindir ${CMAKE_BINARY_DIR}/bench-build)
  endif()
  _vmb_add_tree(${CMAKE_SOURCE_DIR}/${layer} ${bindir})
endfunction()

function(_vmb_add_tree dir bindir)
  if(NOT IS_DIRECTORY ${dir})
    return()
  endif()
  if(EXISTS ${dir}/CMakeLists.txt)
    add_subdirectory(${dir} ${bindir})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${dir}/${child} AND NOT child MATCHES "^(tests|include|src|data|\\..*)$")
      _vmb_add_tree(${dir}/${child} ${bindir}/${child})
    endif()
  endforeach()
endfunction()

# vmb_library(NAME SHARED|STATIC SOURCES ... [LIBS ...] [PUBLIC_INCLUDE dir])
# A library of the project: warnings on, output in build/bin (shared) or build/lib.
function(vmb_library name kind)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;PRIVATE_LIBS;INCLUDE" ${ARGN})
  add_library(${name} ${kind} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE vmb_warnings ${A_PRIVATE_LIBS} PUBLIC ${A_LIBS})
  if(A_INCLUDE)
    target_include_directories(${name} PUBLIC ${A_INCLUDE})
  else()
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
  if(kind STREQUAL "SHARED" OR kind STREQUAL "MODULE")
    set_target_properties(${name} PROPERTIES PREFIX "lib")
  endif()
endfunction()

# vmb_test(NAME SOURCES ... [LIBS ...] [GUI])
# A GoogleTest executable in build/tests. Each test case becomes a CTest test
# labelled `unit` (no display: DISPLAY is cleared) or `gui` (run under Xvfb).
function(vmb_test name)
  cmake_parse_arguments(A "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT VMB_TESTS)
    # Builds without tests keep the target (folders may add to it) but never
    # build or run it.
    add_executable(${name} EXCLUDE_FROM_ALL ${A_SOURCES})
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  if(A_GUI)
    target_link_libraries(${name} PRIVATE vmb_warnings vmb_testing_gui ${A_LIBS})
  else()
    target_link_libraries(${name} PRIVATE vmb_warnings vmb_testing_main ${A_LIBS})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  if(A_GUI)
    set(label gui)
    # GTK and fontconfig keep caches for the life of the process; leak
    # reports there are noise, not ours.
    set(env "ASAN_OPTIONS=detect_leaks=0" "VMB_TEST_GUI=1" "NO_AT_BRIDGE=1")
  else()
    set(label unit)
    set(env "DISPLAY=" "WAYLAND_DISPLAY=")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${label} TIMEOUT ${A_TIMEOUT} ENVIRONMENT "${env}")
endfunction()

# vmb_bench(NAME SOURCES ... [LIBS ...]): a Google Benchmark program in build/bench.
function(vmb_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE vmb_warnings benchmark::benchmark ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# vmb_fuzz(NAME SOURCES ... [LIBS ...]): a libFuzzer target in build/fuzz.
function(vmb_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# wxWidgets 3.2 (GTK 3) as one interface target, its headers as system
# includes so that their warnings never stop our build.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base adv xrc html aui)
add_library(vmb_wx INTERFACE)
target_include_directories(vmb_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(vmb_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(vmb_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(vmb_wx INTERFACE ${wxWidgets_LIBRARIES})
