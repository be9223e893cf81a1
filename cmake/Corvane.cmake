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

# corvane_tests(<name> DIRS <dir>... LIBS <lib>...)
# One GoogleTest program for all *_test.cpp files under the folders.
# Tests find their fixtures through CORVANE_SOURCE_DIR and write scratch files
# under CORVANE_TEST_TMP.
function(corvane_tests name)
  if(NOT CORVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "DIRS;LIBS;SOURCES" ${ARGN})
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
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/testtmp)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/testtmp
    PROPERTIES TIMEOUT 300)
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
# build made by scripts/fuzz.sh) it links libFuzzer. In the test build it links
# a small driver that runs the target once over each seed file, and its seeds
# (testdata/fuzz/<name>/ beside the target, when present) run as a test, so the
# targets keep compiling and every seed that once found a fault stays mended.
function(corvane_fuzzers)
  cmake_parse_arguments(A "" "" "DIRS;LIBS" ${ARGN})
  if(NOT CORVANE_FUZZ AND NOT CORVANE_TESTS)
    return()
  endif()
  corvane_glob(found DIRS ${A_DIRS} PATTERNS *_fuzz.cpp)
  # Targets write their scratch files there, in the fuzz build too.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/testtmp)
  foreach(src ${found})
    get_filename_component(name ${src} NAME_WE)
    get_filename_component(srcdir ${src} DIRECTORY)
    if(CORVANE_FUZZ)
      add_executable(${name} ${src})
      target_link_options(${name} PRIVATE -fsanitize=fuzzer)
      set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    else()
      add_executable(${name} ${src} ${CMAKE_SOURCE_DIR}/common/testlib/FuzzSeedMain.cpp)
      set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    endif()
    target_link_libraries(${name} PRIVATE ${A_LIBS} Threads::Threads ${CMAKE_DL_LIBS})
    target_compile_definitions(${name} PRIVATE
      CORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      CORVANE_TEST_TMP="${CMAKE_BINARY_DIR}/testtmp")
    # Where scripts/fuzz.sh finds the seeds of this target.
    set(seeds ${srcdir}/testdata/fuzz/${name})
    file(APPEND ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${name} ${seeds}\n")
    if(NOT CORVANE_FUZZ AND CORVANE_TESTS)
      add_test(NAME ${name}_seeds COMMAND ${name} ${seeds})
      set_tests_properties(${name}_seeds PROPERTIES TIMEOUT 300
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/testtmp)
    endif()
  endforeach()
endfunction()
