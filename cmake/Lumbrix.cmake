# Helpers shared by every folder.

set(LUMBRIX_CMAKE_INCLUDE_DIR ${CMAKE_CURRENT_LIST_DIR}/include)
set(LUMBRIX_ADD_TESTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/LumbrixAddTests.cmake)

# lumbrix_library(<name> [SOURCES ...] [LIBS ...] [PRIVATE_LIBS ...])
# A core library: shared, named lumbrix_<name>, its folder on the include
# path. Without SOURCES it takes every *.cpp of the folder.
function(lumbrix_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT ARG_SOURCES)
    # A folder whose first code has not arrived yet.
    lumbrix_write_if_different(${CMAKE_CURRENT_BINARY_DIR}/lumbrix_${name}_empty.cpp "")
    set(ARG_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/lumbrix_${name}_empty.cpp)
  endif()
  add_library(lumbrix_${name} SHARED ${ARG_SOURCES})
  target_include_directories(lumbrix_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(lumbrix_${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  set_property(GLOBAL APPEND PROPERTY LUMBRIX_LIBRARIES lumbrix_${name})
endfunction()

# lumbrix_test(<name> LABEL <label> [SOURCES ...] [LIBS ...] [TIMEOUT s]
#              [OWN_PROCESS <Suite or Suite.Test> ...])
# A GoogleTest program; without SOURCES it takes every *.cpp of the folder.
# ctest runs the test cases of one suite in one process, each with its own
# temporary HOME and XDG folders and held to TIMEOUT seconds
# (testing/TestMain.cpp). OWN_PROCESS names the suites and test cases that
# check what a process does on its first use of a process-wide object (a
# global read once, a folder made once a process): each runs alone.
# Fixtures: tests/data/, visible to the code as LUMBRIX_TEST_DATA_DIR.
function(lumbrix_test name)
  if(NOT LUMBRIX_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS;OWN_PROCESS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT ARG_SOURCES)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  if(LUMBRIX_TSAN)
    # ThreadSanitizer runs code several times slower.
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 3")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} lumbrix_testmain GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    LUMBRIX_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  # The program lists its tests once it is built; ctest then runs the tests of
  # each suite in one process (cmake/LumbrixAddTests.cmake).
  list(JOIN ARG_OWN_PROCESS "," own_process)
  set(ctest_tests_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_tests.cmake")
  set(ctest_include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  add_custom_command(TARGET ${name} POST_BUILD
    BYPRODUCTS "${ctest_tests_file}"
    COMMAND "${CMAKE_COMMAND}"
            -D "TEST_EXECUTABLE=$<TARGET_FILE:${name}>"
            -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
            -D "TEST_LABEL=${ARG_LABEL}"
            -D "TEST_TIMEOUT=${ARG_TIMEOUT}"
            -D "TEST_OWN_PROCESS=${own_process}"
            -D "TEST_DISCOVERY_TIMEOUT=60"
            -D "CTEST_FILE=${ctest_tests_file}"
            -D "SUITE_REGISTRY=${CMAKE_BINARY_DIR}/test-suites"
            -P "${LUMBRIX_ADD_TESTS_SCRIPT}"
    VERBATIM)
  # A change of the script lists the tests again.
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS "${LUMBRIX_ADD_TESTS_SCRIPT}")
  file(WRITE "${ctest_include_file}"
    "if(EXISTS \"${ctest_tests_file}\")\n"
    "  include(\"${ctest_tests_file}\")\n"
    "else()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${ctest_include_file}")
  set_property(GLOBAL APPEND PROPERTY LUMBRIX_TEST_TARGETS ${name})
  set_property(GLOBAL APPEND PROPERTY LUMBRIX_TEST_TARGETS_${ARG_LABEL} ${name})
  # The folder may still add path definitions after this call: they are moved
  # out of the compile commands once the folder is done.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL lumbrix_test_paths [[${name}]])")
endfunction()

# lumbrix_test_paths(<test target>)
# Moves the path definitions of a test program (NAME="/absolute/path" or a
# $<TARGET_FILE:...> of the build) out of its compile commands: NAME becomes
# LumbrixTestPath("NAME") (cmake/include/LumbrixTestPaths.h) and the paths go
# into one generated source of the program. A clone in another folder then
# compiles the same commands and the compiler cache serves its test sources.
# A source that pastes NAME into a string literal (NAME "/file") gets the
# literal path itself, found when the build is configured: only such sources
# then differ between checkouts.
function(lumbrix_test_paths name)
  get_target_property(definitions ${name} COMPILE_DEFINITIONS)
  if(NOT definitions)
    return()
  endif()
  set(kept "")
  set(table "")
  set(moved "")
  foreach(definition IN LISTS definitions)
    if(definition MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=\"(/[^\"]*|\\$<[^\"]*)\"$")
      list(APPEND kept "${CMAKE_MATCH_1}=LumbrixTestPath(\"${CMAKE_MATCH_1}\")")
      list(APPEND moved "${CMAKE_MATCH_1}")
      set(value_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
      string(APPEND table
        "    if (std::strcmp(name, \"${CMAKE_MATCH_1}\") == 0)\n"
        "        return \"${CMAKE_MATCH_2}\";\n")
    else()
      list(APPEND kept "${definition}")
    endif()
  endforeach()
  if(NOT moved)
    return()
  endif()
  set_property(TARGET ${name} PROPERTY COMPILE_DEFINITIONS "${kept}")
  get_target_property(sources ${name} SOURCES)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS ${source} OR IS_DIRECTORY ${source})
      continue()
    endif()
    file(READ ${source} text)
    foreach(macro IN LISTS moved)
      if(text MATCHES "${macro}[ \t]*\"")
        set_property(SOURCE ${source} APPEND PROPERTY COMPILE_OPTIONS
          "-U${macro}" "-D${macro}=\"${value_${macro}}\"")
      endif()
    endforeach()
  endforeach()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}_paths.cpp)
  file(GENERATE OUTPUT ${source} CONTENT
"// Generated by cmake/Lumbrix.cmake: the paths ${name} was built with.
#include <cstring>

#include \"LumbrixTestPaths.h\"

const char* LumbrixTestPath(const char* name) {
${table}    return \"\";
}
")
  target_sources(${name} PRIVATE ${source})
  set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  # The declaration comes with the precompiled header of test programs
  # (cmake/LumbrixBuildSpeed.cmake), or is included first without one.
  target_include_directories(${name} PRIVATE ${LUMBRIX_CMAKE_INCLUDE_DIR})
endfunction()

# lumbrix_fuzzer(<name> SOURCES ... LIBS ...): a libFuzzer target, built by ./fuzz.sh.
function(lumbrix_fuzzer name)
  if(NOT LUMBRIX_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()
