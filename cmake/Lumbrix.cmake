# Helpers shared by every folder.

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
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/lumbrix_${name}_empty.cpp "")
    set(ARG_SOURCES ${CMAKE_CURRENT_BINARY_DIR}/lumbrix_${name}_empty.cpp)
  endif()
  add_library(lumbrix_${name} SHARED ${ARG_SOURCES})
  target_include_directories(lumbrix_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(lumbrix_${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  set_property(GLOBAL APPEND PROPERTY LUMBRIX_LIBRARIES lumbrix_${name})
endfunction()

# lumbrix_test(<name> LABEL <label> [SOURCES ...] [LIBS ...] [TIMEOUT s])
# A GoogleTest program; without SOURCES it takes every *.cpp of the folder.
# Every test case runs in its own process with its own temporary HOME and
# XDG folders (testing/TestMain.cpp). Fixtures: tests/data/, visible to the
# code as LUMBRIX_TEST_DATA_DIR.
function(lumbrix_test name)
  if(NOT LUMBRIX_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT ARG_SOURCES)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} lumbrix_testmain GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    LUMBRIX_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT})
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
