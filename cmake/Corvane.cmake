# Build helpers shared by every folder.
#
# Sources are found by pattern so that adding a file to a folder needs no edit
# of the build: every *.cpp / *.c under the given folders is a source, except
# *_test.cpp (tests), *_fuzz.cpp (fuzz targets), anything under a testdata/,
# testlib/ or bench/ folder, and anything under a sub-folder that has a
# CMakeLists.txt of its own (it builds its own target).

# True in out when the file lies below a sub-folder of the current folder that
# has its own CMakeLists.txt.
function(corvane_in_own_subproject file out)
  set(result FALSE)
  set(path ${file})
  cmake_path(NORMAL_PATH path)
  get_filename_component(dir ${path} DIRECTORY)
  while(NOT dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    string(LENGTH "${dir}" len)
    string(LENGTH "${CMAKE_CURRENT_SOURCE_DIR}" base)
    if(len LESS_EQUAL base)
      break()
    endif()
    if(EXISTS ${dir}/CMakeLists.txt)
      set(result TRUE)
      break()
    endif()
    get_filename_component(dir ${dir} DIRECTORY)
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The files matching the patterns below the folders (relative to the current
# one), without those of sub-folders that build their own targets.
function(corvane_glob out)
  cmake_parse_arguments(A "" "" "DIRS;PATTERNS" ${ARGN})
  set(found)
  foreach(dir ${A_DIRS})
    set(globs)
    foreach(pattern ${A_PATTERNS})
      list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${pattern})
    endforeach()
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${globs})
    foreach(f ${files})
      corvane_in_own_subproject(${f} own)
      if(NOT own)
        list(APPEND found ${f})
      endif()
    endforeach()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(corvane_collect_sources out)
  corvane_glob(srcs DIRS ${ARGN} PATTERNS *.cpp *.c)
  set(found)
  foreach(s ${srcs})
    if(NOT s MATCHES "_test\\.cpp$" AND NOT s MATCHES "_fuzz\\.cpp$" AND NOT s MATCHES "/testdata/" AND NOT s MATCHES "/testlib/"
       AND NOT s MATCHES "/bench/")
      list(APPEND found ${s})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(corvane_collect_tests out)
  corvane_glob(found DIRS ${ARGN} PATTERNS *_test.cpp)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# corvane_static_library(<name> DIRS <dir>... [LIBS <lib>...] [INCLUDES <dir>...])
# A static, position-independent library compiled into the deliverables that use it.
function(corvane_static_library name)
  cmake_parse_arguments(A "" "" "DIRS;LIBS;INCLUDES" ${ARGN})
  corvane_collect_sources(srcs ${A_DIRS})
  if(NOT srcs)
    # A folder that has no code yet still gives a (empty) library to link.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "namespace { [[maybe_unused]] int corvane_empty_library; }\n")
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${A_INCLUDES})
  target_link_libraries(${name} PUBLIC ${A_LIBS} Threads::Threads ${CMAKE_DL_LIBS})
endfunction()

# corvane_tests(<name> DIRS <dir>... LIBS <lib>... [SOURCES <file>...] [SHARDS <n>])
# One GoogleTest program for all *_test.cpp files under the folders, run by
# CTest whole, in one process and in shuffled order, so that a test that only
# passes alone or in one order fails the run. SHARDS splits a long program
# into n CTest tests (GoogleTest's own sharding), each still one process.
# Tests find their fixtures through CORVANE_SOURCE_DIR and write scratch files
# under CORVANE_TEST_TMP.
function(corvane_tests name)
  if(NOT CORVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "SHARDS" "DIRS;LIBS;SOURCES" ${ARGN})
  corvane_collect_tests(tests ${A_DIRS})
  if(NOT tests)
    return()
  endif()
  add_executable(${name} ${tests} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main Threads::Threads ${CMAKE_DL_LIBS})
  target_compile_definitions(${name} PRIVATE
    CORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    CORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}"
    CORVANE_LIB_DIR="${CORVANE_LIB_DIR}"
    CORVANE_TEST_TMP="${CMAKE_BINARY_DIR}/testtmp")
  corvane_test_code(${name} GTEST)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/testtmp)
  corvane_add_gtest(${name} ${name} SHARDS ${A_SHARDS})
endfunction()

# corvane_test_code(<target> [GTEST])
# Test programs are compiled for speed of building: their own code is not
# optimised (the code under test keeps the build's flags), and the GoogleTest
# programs share one precompiled copy of the framework's headers.
function(corvane_test_code target)
  cmake_parse_arguments(A "GTEST" "" "" ${ARGN})
  if(CORVANE_TEST_OPT)
    target_compile_options(${target} PRIVATE ${CORVANE_TEST_OPT})
  endif()
  if(CORVANE_PCH AND A_GTEST)
    corvane_test_pch_owner()
    target_precompile_headers(${target} REUSE_FROM corvane_testpch)
  endif()
endfunction()

# The target that compiles the test programs' precompiled header, once. It is
# compiled as they are (a program, with the test code's flags) and defines no
# macro of its own, so that every test program can use it: the compiler takes
# a precompiled header only where the flags and the macros it saw agree.
function(corvane_test_pch_owner)
  if(TARGET corvane_testpch)
    return()
  endif()
  set(stub ${CMAKE_BINARY_DIR}/corvane_testpch.cpp)
  file(WRITE ${stub} "int main() { return 0; }\n")
  add_executable(corvane_testpch ${stub})
  # Only its precompiled header is used: the program stays out of bin/.
  set_target_properties(corvane_testpch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pch)
  target_link_libraries(corvane_testpch PRIVATE GTest::gtest Threads::Threads)
  if(CORVANE_TEST_OPT)
    target_compile_options(corvane_testpch PRIVATE ${CORVANE_TEST_OPT})
  endif()
  target_precompile_headers(corvane_testpch PRIVATE
    <gtest/gtest.h> <string> <vector> <map> <memory> <filesystem> <fstream> <thread>)
endfunction()

# corvane_add_gtest(<test name> <program target> [SHARDS <n>] [ARGS <arg>...])
# Registers a GoogleTest program with CTest as one test (or n shards), run in
# shuffled order in the test scratch folder.
function(corvane_add_gtest test target)
  cmake_parse_arguments(A "" "SHARDS" "ARGS" ${ARGN})
  if(NOT A_SHARDS)
    set(A_SHARDS 1)
  endif()
  set(run $<TARGET_FILE:${target}> --gtest_shuffle --gtest_color=no ${A_ARGS})
  if(A_SHARDS EQUAL 1)
    add_test(NAME ${test} COMMAND ${run})
    set_tests_properties(${test} PROPERTIES TIMEOUT 900 WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/testtmp)
  else()
    math(EXPR last "${A_SHARDS} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${test}_${i} COMMAND ${run})
      set_tests_properties(${test}_${i} PROPERTIES TIMEOUT 900 WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/testtmp
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${i}")
    endforeach()
  endif()
endfunction()

# corvane_add_subdirs()
# Adds every direct sub-folder of the current folder that has a CMakeLists.txt,
# in name order, so that a new sub-folder needs no edit of its parent.
function(corvane_add_subdirs)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# corvane_fuzzers(DIRS <dir>... LIBS <lib>...)
# Every *_fuzz.cpp under the folders is a libFuzzer target named by its file's
# base name (it defines LLVMFuzzerTestOneInput). With CORVANE_FUZZ (a clang
# build made by scripts/fuzz.sh) each target is a program that links
# libFuzzer. In the test build the targets of one folder are linked into one
# program, each under a name of its own, with a small driver that runs a
# target once over each seed file; every target's seeds (testdata/fuzz/<name>/
# beside it) run as the test <name>_seeds, so the targets keep compiling and
# every seed that once found a fault stays mended.
function(corvane_fuzzers)
  cmake_parse_arguments(A "" "" "DIRS;LIBS" ${ARGN})
  if(NOT CORVANE_FUZZ AND NOT CORVANE_TESTS)
    return()
  endif()
  corvane_glob(found DIRS ${A_DIRS} PATTERNS *_fuzz.cpp)
  if(NOT found)
    return()
  endif()
  # Targets write their scratch files there, in the fuzz build too.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/testtmp)
  set(defs CORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" CORVANE_TEST_TMP="${CMAKE_BINARY_DIR}/testtmp")
  if(CORVANE_FUZZ)
    foreach(src ${found})
      get_filename_component(name ${src} NAME_WE)
      get_filename_component(srcdir ${src} DIRECTORY)
      add_executable(${name} ${src})
      target_link_options(${name} PRIVATE -fsanitize=fuzzer)
      set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
      target_link_libraries(${name} PRIVATE ${A_LIBS} Threads::Threads ${CMAKE_DL_LIBS})
      target_compile_definitions(${name} PRIVATE ${defs})
      # Where scripts/fuzz.sh finds the seeds of this target.
      file(APPEND ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${name} ${srcdir}/testdata/fuzz/${name}\n")
    endforeach()
    return()
  endif()
  # The seed runner of this folder: one program, the targets renamed apart.
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(MAKE_C_IDENTIFIER "${rel}" ident)
  set(runner fuzzseeds_${ident})
  set(table ${CMAKE_CURRENT_BINARY_DIR}/${runner}_table.cpp)
  set(decls "")
  set(rows "")
  foreach(src ${found})
    get_filename_component(name ${src} NAME_WE)
    set_source_files_properties(${src} PROPERTIES COMPILE_DEFINITIONS
      "LLVMFuzzerTestOneInput=CorvaneFuzz_${name};LLVMFuzzerInitialize=CorvaneFuzzInit_${name}")
    string(APPEND decls "extern \"C\" int CorvaneFuzz_${name}(const uint8_t*, size_t);\n")
    string(APPEND decls "extern \"C\" __attribute__((weak)) int CorvaneFuzzInit_${name}(int*, char***);\n")
    string(APPEND rows "    {\"${name}\", CorvaneFuzz_${name}, CorvaneFuzzInit_${name}},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${table} CONTENT
"// The fuzz targets of one folder, by name, for the seed runner.\n#include \"common/testlib/FuzzSeedTable.h\"\n${decls}\nconst FuzzSeedTarget gFuzzSeedTargets[] = {\n${rows}    {nullptr, nullptr, nullptr},\n};\n")
  add_executable(${runner} ${found} ${table})
  target_link_libraries(${runner} PRIVATE corvane_fuzzseedmain ${A_LIBS} Threads::Threads ${CMAKE_DL_LIBS})
  target_compile_definitions(${runner} PRIVATE ${defs})
  target_include_directories(${runner} PRIVATE ${CMAKE_SOURCE_DIR})
  set_target_properties(${runner} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  corvane_test_code(${runner})
  foreach(src ${found})
    get_filename_component(name ${src} NAME_WE)
    get_filename_component(srcdir ${src} DIRECTORY)
    add_test(NAME ${name}_seeds COMMAND ${runner} ${name} ${srcdir}/testdata/fuzz/${name})
    set_tests_properties(${name}_seeds PROPERTIES TIMEOUT 600
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/testtmp)
  endforeach()
endfunction()

# corvane_product_pch()
# The project's own code parses the same standard headers in nearly every
# file; each deliverable's code uses one precompiled copy of them instead
# (one for libraries, one for programs, as the two are compiled with other
# flags). Called once all folders are added. A target or a source with
# compile options of its own keeps parsing the headers itself (the compiler
# would refuse the precompiled copy), and so does the test code, which has
# its own. The compiler checks that the macros the headers test are the same.
function(corvane_product_pch)
  if(NOT CORVANE_PCH OR CORVANE_FUZZ)
    return()
  endif()
  set(headers <algorithm> <atomic> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
    <map> <memory> <mutex> <string> <vector>)
  set(cxx_headers)
  foreach(h ${headers})
    list(APPEND cxx_headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
  endforeach()
  set(stub ${CMAKE_BINARY_DIR}/corvane_pch.cpp)
  file(WRITE ${stub} "int main() { return 0; }\n")
  add_library(corvane_pch_lib OBJECT ${stub})
  set_target_properties(corvane_pch_lib PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_precompile_headers(corvane_pch_lib PRIVATE ${cxx_headers})
  add_executable(corvane_pch_exe ${stub})
  set_target_properties(corvane_pch_exe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pch)
  target_precompile_headers(corvane_pch_exe PRIVATE ${cxx_headers})
  corvane_product_pch_targets()
endfunction()

# corvane_all_targets(<out>): every target that the folders of the build define.
function(corvane_all_targets out)
  set(found)
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND found ${targets})
    list(APPEND dirs ${subdirs})
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(corvane_product_pch_targets)
  corvane_all_targets(targets)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(t MATCHES "^corvane_pch_")
      continue()
    elseif(type STREQUAL "EXECUTABLE")
      set(owner corvane_pch_exe)
    elseif(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      set(owner corvane_pch_lib)
    else()
      continue()
    endif()
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    get_target_property(reuse ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    # Every target starts with the options of the whole build; only more of its own count.
    get_target_property(options ${t} COMPILE_OPTIONS)
    get_directory_property(common DIRECTORY ${CMAKE_SOURCE_DIR} COMPILE_OPTIONS)
    if(own OR reuse OR NOT "${options}" STREQUAL "${common}")
      continue()
    endif()
    get_target_property(srcdir ${t} SOURCE_DIR)
    get_target_property(sources ${t} SOURCES)
    set(cxx FALSE)
    foreach(s ${sources})
      if(s MATCHES "^\\$<")
        continue()
      endif()
      get_source_file_property(srcoptions ${s} DIRECTORY ${srcdir} COMPILE_OPTIONS)
      if(srcoptions)
        set_source_files_properties(${s} DIRECTORY ${srcdir} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      elseif(s MATCHES "\\.(cpp|cc|cxx)$")
        set(cxx TRUE)
      endif()
    endforeach()
    if(cxx)
      target_precompile_headers(${t} REUSE_FROM ${owner})
    endif()
  endforeach()
endfunction()
