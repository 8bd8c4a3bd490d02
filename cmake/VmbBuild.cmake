# Build helpers shared by every folder of the project.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # ccache straight, without a wrapper process per compile. Its settings
  # (the sloppiness that lets precompiled headers be cached, the depend mode)
  # come from the environment that scripts/env.sh sets.
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# mold links in a third of the time of the default linker, which matters for
# the many test programs with sanitizers. --no-fork keeps the whole link in
# the process the build waits for (and counts).
find_program(VMB_MOLD mold)
if(VMB_MOLD AND (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR (CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
                 AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12.1)))
  add_link_options(-fuse-ld=mold -Wl,--no-fork)
endif()

# Warnings are shown for the project's own code; they stop the build only
# where asked (the test command does, so CI does). A user's build never fails
# on a warning: a newer compiler or another optimisation level may find new
# ones. Outside headers come in as system includes, so their warnings never
# show.
option(VMB_WERROR "Treat warnings of the project's own code as errors" OFF)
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

# Libraries and test programs are compiled as one unit (a unity build) each:
# one compiler run reads the headers once for all their sources. Sources
# that keep the same name to themselves (in anonymous namespaces or as
# statics), or headers that may not meet in one unit, break that; such a
# target is compiled source by source: give vmb_library or vmb_test the
# NO_UNITY option, or name it here.
set(VMB_NO_UNITY K32VIDEO k32Base k32Base_tests k32Cvt k32File KSSGifsa vmbDesc
    vmb_appcommon vmb_appdialogs Bufwrap Bufwrap_tests)

function(_vmb_unity name)
  if(name IN_LIST VMB_NO_UNITY)
    return()
  endif()
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Inside a unity source every source is an included file, and GCC then
    # takes a test fixture in an anonymous namespace for a header's mistake.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# vmb_unity_groups(NAME GROUP source... [GROUP source...]...)
# A target compiled source by source may still compile sources that keep no
# clashing names as one unit: each GROUP's sources (paths as in the
# folder's SOURCES) become one unit, the sources in no group stay apart.
# With the sanitizers most of a source's compiling is the code made from
# the inline functions of the headers it includes, made once per unit. A
# source that gains a name another of its group has must leave the group.
function(vmb_unity_groups name)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  set(group 0)
  foreach(arg ${ARGN})
    if(arg STREQUAL "GROUP")
      math(EXPR group "${group} + 1")
    else()
      set_source_files_properties(${arg} PROPERTIES UNITY_GROUP "${name}_${group}")
    endif()
  endforeach()
endfunction()

# vmb_library(NAME SHARED|STATIC SOURCES ... [LIBS ...] [PUBLIC_INCLUDE dir] [NO_UNITY] [NUMERIC])
# A library of the project: warnings on, output in build/bin (shared) or build/lib.
# NUMERIC: its work is loops over pixels or samples; the sanitized build
# compiles it with -O1.
function(vmb_library name kind)
  cmake_parse_arguments(A "NO_UNITY;NUMERIC" "" "SOURCES;LIBS;PRIVATE_LIBS;INCLUDE" ${ARGN})
  add_library(${name} ${kind} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE vmb_warnings ${A_PRIVATE_LIBS} PUBLIC ${A_LIBS})
  if(A_NUMERIC AND VMB_SANITIZE)
    # Its tests run its loops over whole pictures or streams, which without
    # optimisation and with the sanitizers took minutes (500 photos through
    # the still encoder: 99 s; at -O1 46 s). The sanitizers check optimised
    # code alike; stepping through it in a debugger is what is lost.
    target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O1>)
  endif()
  if(NOT A_NO_UNITY)
    _vmb_unity(${name})
  endif()
  if(A_INCLUDE)
    target_include_directories(${name} PUBLIC ${A_INCLUDE})
  else()
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
  if(kind STREQUAL "SHARED" OR kind STREQUAL "MODULE")
    set_target_properties(${name} PROPERTIES PREFIX "lib")
  endif()
  set_property(GLOBAL APPEND PROPERTY VMB_LIBRARIES ${name})
endfunction()

# vmb_test_helper(target...)
# Targets that only the tests use although they land in build/bin (fake
# plug-ins, a test resource library, a second process a test starts): they
# are no part of the installed program, and a tree without tests does not
# build them at all.
function(vmb_test_helper)
  foreach(target ${ARGN})
    set_target_properties(${target} PROPERTIES VMB_TEST_HELPER TRUE)
    if(NOT VMB_TESTS)
      set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
    endif()
  endforeach()
endfunction()

# vmb_program_part(target...)
# A target that makes a file of the installed program folder without being
# a program or a library there (a data file the build makes, a help book).
function(vmb_program_part)
  set_target_properties(${ARGN} PROPERTIES VMB_PROGRAM_PART TRUE)
endfunction()

# vmb_plugin(NAME SOURCES ... [LIBS ...] [RESOURCES library [RESOURCE_DIR dir]]
#            [DEPENDS target...] [TEST_FILES file...] [ONE_UNIT] [FOR_TESTS])
# An image plug-in: the module NAME.kpi (target NAME_plugin) in bin/plugin/,
# where the program looks for plug-ins. RESOURCES makes its resource library
# from RESOURCE_DIR (the folder's resources/ by default); DEPENDS are targets
# it needs built beside it. Test programs find plug-ins in the plugin/
# folder beside them: with tests the module and its TEST_FILES (files of
# bin/plugin/ it reads) are copied there. FOR_TESTS makes a plug-in only the
# tests load, built straight into that folder. ONE_UNIT compiles the sources
# as one unit (they must keep no clashing names).
function(vmb_plugin name)
  cmake_parse_arguments(A "ONE_UNIT;FOR_TESTS" "RESOURCES;RESOURCE_DIR" "SOURCES;LIBS;DEPENDS;TEST_FILES" ${ARGN})
  set(target ${name}_plugin)
  set(tests_dir ${CMAKE_BINARY_DIR}/tests/plugin)
  set(dir ${VMB_BIN_DIR}/plugin)
  if(A_FOR_TESTS)
    set(dir ${tests_dir})
  endif()
  add_library(${target} MODULE ${A_SOURCES})
  if(A_ONE_UNIT)
    vmb_unity_groups(${target} GROUP ${A_SOURCES})
  endif()
  target_link_libraries(${target} PRIVATE vmb_warnings ${A_LIBS})
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".kpi" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${dir})
  if(A_RESOURCES)
    if(NOT A_RESOURCE_DIR)
      set(A_RESOURCE_DIR resources)
    endif()
    vmb_resource_library(${A_RESOURCES} DIR ${CMAKE_CURRENT_SOURCE_DIR}/${A_RESOURCE_DIR})
    if(A_FOR_TESTS)
      vmb_test_helper(${A_RESOURCES})
    endif()
    add_dependencies(${target} ${A_RESOURCES})
  endif()
  if(A_DEPENDS)
    add_dependencies(${target} ${A_DEPENDS})
  endif()
  if(VMB_TESTS AND NOT A_FOR_TESTS)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${tests_dir}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}> ${A_TEST_FILES} ${tests_dir}/
      VERBATIM)
  endif()
endfunction()

function(_vmb_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _vmb_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# vmb_whole_program(PROGRAM)
# The installed program is everything that lands in build/bin: programs,
# libraries, resource libraries, plug-ins, and what vmb_program_part names.
# Much of it is loaded or started by name and linked by nothing, so the
# target `vmb_whole_program` depends on all of it and PROGRAM depends on
# that target: building PROGRAM alone (the README's run command) builds a
# whole program folder, with no list kept by hand. Called once all folders
# are added; tests, benchmarks and test helpers stay out.
# The parts' files are written to program-parts.txt for the check that
# every name the program loads or starts is among them.
function(vmb_whole_program program)
  _vmb_targets_below(${CMAKE_SOURCE_DIR} targets)
  set(parts)
  set(files)
  foreach(target ${targets})
    if(target STREQUAL program)
      continue()
    endif()
    get_target_property(helper ${target} VMB_TEST_HELPER)
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    if(helper OR excluded)
      continue()
    endif()
    get_target_property(part ${target} VMB_PROGRAM_PART)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
    elseif(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      get_target_property(dir ${target} LIBRARY_OUTPUT_DIRECTORY)
    elseif(part)
      list(APPEND parts ${target})
      continue()
    else()
      continue()
    endif()
    string(FIND "${dir}/" "${VMB_BIN_DIR}/" at)
    if(part OR at EQUAL 0)
      list(APPEND parts ${target})
      string(APPEND files "$<TARGET_FILE:${target}>\n")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY VMB_PROGRAM_PARTS ${parts})
  add_custom_target(vmb_whole_program)
  add_dependencies(vmb_whole_program ${parts})
  add_dependencies(${program} vmb_whole_program)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/program-parts.txt CONTENT "${files}")
endfunction()

# vmb_link_lines(FILE)
# Writes every target of the tree with what it links, for the layer check
# (scripts/check-layers --links FILE), one line a target, fields apart by
# tabs: name, kind (product, or test for test programs and test helpers),
# its folder relative to the source folder, the targets and libraries it
# links (its own and, for an interface library, what it hands on), and its
# sources. Called once all folders are added.
function(vmb_link_lines file)
  _vmb_targets_below(${CMAKE_SOURCE_DIR} targets)
  set(lines)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    file(RELATIVE_PATH dir ${CMAKE_SOURCE_DIR} ${dir})
    get_target_property(program ${target} VMB_TEST_PROGRAM)
    get_target_property(helper ${target} VMB_TEST_HELPER)
    set(kind product)
    if(program OR helper)
      set(kind test)
    endif()
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
      get_target_property(sources ${target} INTERFACE_SOURCES)
    else()
      get_target_property(links ${target} LINK_LIBRARIES)
      get_target_property(sources ${target} SOURCES)
    endif()
    if(NOT links)
      set(links "")
    endif()
    if(NOT sources)
      set(sources "")
    endif()
    string(APPEND lines "${target}\t${kind}\t${dir}\t${links}\t${sources}\n")
  endforeach()
  file(WRITE ${file}.new "${lines}")
  file(COPY_FILE ${file}.new ${file} ONLY_IF_DIFFERENT)
  file(REMOVE ${file}.new)
endfunction()

# vmb_test(NAME SOURCES ... [LIBS ...] [DEFINES ...] [INCLUDES ...] [DEPENDS ...]
#          [GUI] [TIMEOUT seconds] [SHARDS n] [NO_UNITY] [CASE_BY_CASE]
#          [AT_120_DPI gtest-filter] [WAYLAND gtest-filter]
#          [SCREEN WIDTHxHEIGHTxDEPTH])
# A GoogleTest executable in build/tests. DEFINES and INCLUDES are the
# program's own definitions and include folders (relative ones from the
# calling folder); DEPENDS are targets built before it that it does not link
# (the resource libraries, a second program it runs). Without VMB_TESTS
# none of them is looked at, so they may name test-only targets. Each test case becomes a CTest test
# labelled `unit` (no display: DISPLAY is cleared) or `gui` (run on an Xvfb
# display of its own, started by testing/with-own-display). With
# VMB_TEST_WHOLE_PROGRAMS (what CI runs) the program is one CTest test
# instead, its cases in one process on one display, unless CASE_BY_CASE
# says its cases need a process each. SHARDS splits such a whole program
# into n CTest tests that each run every n-th case (GoogleTest's sharding),
# so that a program that alone takes minutes runs on several cores; the
# whole programs start longest limit first, so the long ones never come last.
# AT_120_DPI runs the cases the filter names once more as one CTest test,
# NAME_120dpi, with the desktop's fonts at 120 dpi instead of 96 (GTK's
# GDK_DPI_SCALE, which scales text only, as a desktop set to 120 dpi does):
# the layout checks, which must find every text in room of its size.
# WAYLAND runs the cases the filter names once more as one CTest test,
# NAME_wayland (labels `gui` and `wayland`), on a Wayland compositor of its
# own (testing/with-own-display with VMB_TEST_WAYLAND=1) through GTK's
# Wayland backend: the cases of windows that place themselves, grab, fill
# the screen or pass data between programs, where Wayland differs.
# SCREEN gives a gui test's own display that size instead of 1600x1200.
#
# What keeps the tests cheap to build: a test program's own code is compiled
# without optimisation (the code under test keeps the build's level; with the
# sanitizers, optimising the test bodies cost three times their compiling),
# its sources are compiled as one unit, and every test program shares one
# precompiled header of GoogleTest (and, for `gui` tests, of wxWidgets) made
# once by testing/ (vmb_test_pch and vmb_test_pch_gui).
function(vmb_test name)
  cmake_parse_arguments(A "GUI;NO_UNITY;CASE_BY_CASE" "TIMEOUT;SHARDS;AT_120_DPI;WAYLAND;SCREEN" "SOURCES;LIBS;DEFINES;INCLUDES;DEPENDS" ${ARGN})
  if(NOT VMB_TESTS)
    # Builds without tests keep the target (folders may add to it) but never
    # build or run it.
    add_executable(${name} EXCLUDE_FROM_ALL ${A_SOURCES})
    set_target_properties(${name} PROPERTIES VMB_TEST_PROGRAM TRUE)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES VMB_TEST_PROGRAM TRUE)
  if(A_GUI)
    target_link_libraries(${name} PRIVATE vmb_warnings vmb_test_flags vmb_testing_gui ${A_LIBS})
    set(pch vmb_test_pch_gui)
  else()
    target_link_libraries(${name} PRIVATE vmb_warnings vmb_test_flags vmb_testing_main ${A_LIBS})
    set(pch vmb_test_pch)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(A_DEFINES)
    target_compile_definitions(${name} PRIVATE ${A_DEFINES})
  endif()
  if(A_INCLUDES)
    target_include_directories(${name} PRIVATE ${A_INCLUDES})
  endif()
  if(A_DEPENDS)
    add_dependencies(${name} ${A_DEPENDS})
  endif()
  if(NOT A_NO_UNITY)
    _vmb_unity(${name})
  endif()
  # The folder may still give the program a precompiled header of its own;
  # the shared one is taken at the end of the configuration when it did not.
  # (A deferred call reads variables when it runs, hence the EVAL.)
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _vmb_test_share_pch [[${name}]] [[${pch}]])")
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  if(A_GUI)
    set(label gui)
    # GTK and fontconfig keep caches for the life of the process; leak
    # reports there are noise, not ours. The toolkit's own settings (the
    # file chooser's, for one) stay in memory instead of the desktop's store.
    set(env "ASAN_OPTIONS=detect_leaks=0" "VMB_TEST_GUI=1" "NO_AT_BRIDGE=1" "GSETTINGS_BACKEND=memory")
    # Every test case runs on its own display: the launcher starts an Xvfb
    # for it (and none for listing the tests).
    set_target_properties(${name} PROPERTIES
      CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/testing/with-own-display)
    if(A_SCREEN)
      # The size of the test's own screen (WIDTHxHEIGHTxDEPTH) when not the
      # launcher's default.
      list(APPEND env "VMB_TEST_SCREEN=${A_SCREEN}")
    endif()
  else()
    set(label unit)
    set(env "DISPLAY=" "WAYLAND_DISPLAY=")
  endif()
  if(A_AT_120_DPI)
    add_test(NAME ${name}_120dpi COMMAND ${name} --gtest_filter=${A_AT_120_DPI}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    math(EXPR dpi_timeout "${A_TIMEOUT} * 4")
    # The cost of its whole program (below): without one, CTest starts it
    # after every other test of a clean tree, and the runs at 120 dpi of
    # whole programs of 45-55 s then made the run's tail, one or two tests
    # at a time.
    set_tests_properties(${name}_120dpi PROPERTIES LABELS ${label} TIMEOUT ${dpi_timeout}
                         COST ${A_TIMEOUT} ENVIRONMENT "${env};GDK_DPI_SCALE=1.25")
  endif()
  if(A_WAYLAND AND A_GUI)
    # The cases in one process, as in CI: its limit covers them all, and the
    # threads' stacks are printed three minutes before it (as below).
    add_test(NAME ${name}_wayland COMMAND ${name} --gtest_filter=${A_WAYLAND}
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    math(EXPR wayland_timeout "${A_TIMEOUT} * 6")
    math(EXPR wayland_stacks "${wayland_timeout} - 180")
    set_tests_properties(${name}_wayland PROPERTIES LABELS "gui;wayland" TIMEOUT ${wayland_timeout}
                         COST ${wayland_timeout}
                         ENVIRONMENT "${env};VMB_TEST_WAYLAND=1;VMB_TEST_STACKS_AFTER=${wayland_stacks}")
  endif()
  if(VMB_TEST_WHOLE_PROGRAMS AND NOT A_CASE_BY_CASE)
    # The launcher of gui programs comes with the target (its emulator).
    # A whole program's limit covers all its cases on a busy machine: the
    # main window's gui program (80 cases) took 340 s case by case on eight
    # cores three times oversubscribed, and CI may have two busy cores. The
    # limit only catches a hang; it never needs to be tight.
    math(EXPR whole_timeout "${A_TIMEOUT} * 10")
    if(A_GUI)
      # The launcher prints the threads' stacks of a program still running
      # three minutes before its limit, and ends it: on a loaded machine gdb
      # took more than the one minute it once had to read a sanitized
      # program, and the limit ended it with nothing printed.
      math(EXPR stacks_after "${whole_timeout} - 180")
      list(APPEND env "VMB_TEST_STACKS_AFTER=${stacks_after}")
    endif()
    # CTest starts the tests of highest cost first when it has no times of
    # an earlier run (a clean tree, as in CI): a program given a longer limit
    # is one of the long ones.
    if(NOT A_SHARDS OR A_SHARDS LESS 2)
      add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(${name} PROPERTIES LABELS ${label} TIMEOUT ${whole_timeout}
                           COST ${A_TIMEOUT} ENVIRONMENT "${env}")
      return()
    endif()
    math(EXPR last "${A_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}_${shard} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(${name}_${shard} PROPERTIES LABELS ${label} TIMEOUT ${whole_timeout}
        COST ${whole_timeout}
        ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
    return()
  endif()
  # The cases are listed when CTest starts (PRE_TEST), one program after the
  # other, each under a time limit. GoogleTest's default of 5 s is too short
  # for a sanitized program on a busy machine: its loading alone took longer
  # there, and one program over the limit stops the whole run. A listing does
  # no work of its own, so a generous limit costs nothing when all is well.
  # A case's limit only catches a hang too: beside a busy loop on every
  # core (a load of 40 on eight cores) single cases of the main window's gui
  # program took up to 155 s of a 120 s limit.
  math(EXPR case_timeout "${A_TIMEOUT} * 3")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 300
    PROPERTIES LABELS ${label} TIMEOUT ${case_timeout})
  # The environment is set by a script of our own that CTest runs after the
  # listing: gtest_discover_tests hands its properties on as single words,
  # so a list of variables reached each case as its first variable only.
  set(env_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(CONFIGURE OUTPUT ${env_script} @ONLY CONTENT
    "foreach(case IN LISTS @name@_TESTS)\n  set_tests_properties(\"\${case}\" PROPERTIES ENVIRONMENT [==[@env@]==])\nendforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_script})
endfunction()

function(_vmb_test_share_pch name pch)
  # Both compilers take the shared header: the test programs are compiled
  # with the options and definitions it was made with (vmb_test_flags). Clang
  # refuses one made at another optimisation level, as code of another
  # position-independence, with other sanitizers or threads, or with a macro
  # of another value; a macro the header never saw is fine.
  if(NOT TARGET ${pch})
    return()
  endif()
  get_target_property(reused ${name} PRECOMPILE_HEADERS_REUSE_FROM)
  if(reused)
    return()
  endif()
  # A header of the program's own that the shared one covers is dropped for
  # the shared one; a program that wants more keeps its own.
  get_target_property(own ${name} PRECOMPILE_HEADERS)
  if(own)
    if(pch STREQUAL "vmb_test_pch_gui")
      get_property(shared GLOBAL PROPERTY VMB_TEST_PCH_GUI_HEADERS)
    else()
      get_property(shared GLOBAL PROPERTY VMB_TEST_PCH_HEADERS)
    endif()
    foreach(header ${own})
      if(NOT header IN_LIST shared)
        return()
      endif()
    endforeach()
    set_property(TARGET ${name} PROPERTY PRECOMPILE_HEADERS)
  endif()
  set_property(TARGET ${name} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM ${pch})
  add_dependencies(${name} ${pch})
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

# One precompiled header of wxWidgets for every library that uses it (links
# vmb_wx itself and is compiled as one unit, or asked for a precompiled
# header), made once by vmb_wx_pch: every such library is compiled
# with the same definitions and options, which the compiler needs to take it
# (position-independent, like every library of the tree). A
# library's own precompiled header gives way to it when the shared one holds
# all of its headers. Settled at the end of the configuration, when every
# folder has said what it wants.
set(VMB_WX_PCH_HEADERS <wx/wx.h> <wx/aui/aui.h> <wx/xrc/xmlres.h> <algorithm> <functional> <map>
    <memory> <string> <string_view> <vector>)
file(WRITE ${CMAKE_BINARY_DIR}/vmb_wx_pch.cpp
     "// Compiled only to make the precompiled header that the libraries share.\n")
add_library(vmb_wx_pch STATIC EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/vmb_wx_pch.cpp)
target_link_libraries(vmb_wx_pch PRIVATE vmb_warnings vmb_wx)
target_precompile_headers(vmb_wx_pch PRIVATE ${VMB_WX_PCH_HEADERS})

function(_vmb_share_wx_pch)
  get_target_property(shared vmb_wx_pch PRECOMPILE_HEADERS)
  get_property(libraries GLOBAL PROPERTY VMB_LIBRARIES)
  foreach(name ${libraries})
    get_target_property(links ${name} LINK_LIBRARIES)
    get_target_property(type ${name} TYPE)
    if(NOT "vmb_wx" IN_LIST links OR type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(reused ${name} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(own ${name} PRECOMPILE_HEADERS)
    get_target_property(unity ${name} UNITY_BUILD)
    # A library compiled source by source takes it only when it asked for a
    # header of its own: its sources without windows would pay for loading it.
    if(reused OR NOT (own OR unity))
      continue()
    endif()
    # Clang refuses a header made with another default visibility.
    get_target_property(visibility ${name} CXX_VISIBILITY_PRESET)
    if(visibility AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      continue()
    endif()
    set(covered TRUE)
    if(own)
      foreach(header ${own})
        if(NOT header IN_LIST shared)
          set(covered FALSE)
        endif()
      endforeach()
    endif()
    if(covered)
      set_property(TARGET ${name} PROPERTY PRECOMPILE_HEADERS)
      set_property(TARGET ${name} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM vmb_wx_pch)
      add_dependencies(${name} vmb_wx_pch)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _vmb_share_wx_pch)
