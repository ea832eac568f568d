# Run by a test program's build (cmake -P, see lumbrix_test): lists the
# program's test cases and writes the ctest file that runs them, one ctest
# test per test suite ("Suite" runs "Suite.*"; a suite with parameters keeps
# its full name, "Prefix/Suite"). The suite's test cases run one after the
# other in that process, each with its own HOME (testing/TestMain.cpp), so a
# test pays for one process start per suite instead of one per test case.
#
# Inputs (-D): TEST_EXECUTABLE, TEST_WORKING_DIR, TEST_LABEL, TEST_TIMEOUT
# (seconds a test case may take), CTEST_FILE, TEST_DISCOVERY_TIMEOUT,
# TEST_OWN_PROCESS (comma-separated suites or Suite.Test names whose test
# cases each run in a process of their own: they check what a process does on
# its first use of a process-wide object), SUITE_REGISTRY (a folder of the build tree where each suite name notes its
# program: two programs with a suite of the same name would give ctest two
# tests of one name, and one of them would never run).

cmake_minimum_required(VERSION 3.25)

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${TEST_WORKING_DIR}"
  TIMEOUT ${TEST_DISCOVERY_TIMEOUT}
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR
    "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${listing}\n${listing_errors}")
endif()

# --gtest_list_tests prints a suite as "Name." at the start of a line and its
# cases indented below it; either may carry a "  # TypeParam = ..." or
# "  # GetParam() = ..." comment, which is not part of the name.
# The comments go first: a parameter's text may hold brackets or semicolons,
# which a CMake list would not split at. Names hold neither.
string(REGEX REPLACE "[ \t]+#[^\n]*" "" listing "${listing}")
string(REGEX MATCHALL "(^|\n)  [^\n]+" listed_cases "${listing}")
list(LENGTH listed_cases listed)
string(REGEX REPLACE "[][;]" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "[ \t\r]+$" "" line "${line}")
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^[ \t]")
    if(suite STREQUAL "")
      continue()
    endif()
    string(STRIP "${line}" name)
    math(EXPR count_${suite} "${count_${suite}} + 1")
    list(APPEND tests_${suite} "${name}")
  elseif(line MATCHES "^(.+)\\.$")
    # A suite name may hold '/' (parameters) but none of the filter's own
    # characters.
    set(suite "${CMAKE_MATCH_1}")
    string(MAKE_C_IDENTIFIER "${suite}" key)
    set(suite "${key}")
    # Two names of one key (A/B and A_B) would be run as one suite.
    if(DEFINED name_${suite} AND NOT name_${suite} STREQUAL CMAKE_MATCH_1)
      file(REMOVE "${CTEST_FILE}")
      message(FATAL_ERROR "${TEST_EXECUTABLE}: the suites ${name_${suite}} and ${CMAKE_MATCH_1} differ only in characters a ctest name cannot keep apart: rename one of them.")
    endif()
    set(name_${suite} "${CMAKE_MATCH_1}")
    if(NOT DEFINED count_${suite})
      set(count_${suite} 0)
      list(APPEND suites "${suite}")
    endif()
  endif()
endforeach()

# Every listed test case belongs to one ctest test.
set(counted 0)
foreach(suite IN LISTS suites)
  math(EXPR counted "${counted} + ${count_${suite}}")
endforeach()
if(NOT counted EQUAL listed)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists ${listed} test cases, of which ${counted} were read.")
endif()

string(REPLACE "," ";" own_process "${TEST_OWN_PROCESS}")
set(own_process_found "")

# add_test_run(<ctest name> <filter> <test cases>): one ctest test.
set(script "")
macro(add_test_run run filter cases)
  # Each test case is held to TEST_TIMEOUT by the program itself; the whole
  # run gets the sum, capped so that a run that hangs all the same ends in time.
  math(EXPR total "${TEST_TIMEOUT} * ${cases}")
  math(EXPR cap "${TEST_TIMEOUT} * 2")
  if(cap LESS 900)
    set(cap 900)
  endif()
  if(total GREATER cap)
    set(total ${cap})
  endif()
  string(APPEND script
    "add_test([==[${run}]==] \"${TEST_EXECUTABLE}\" [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${run}]==] PROPERTIES"
    " WORKING_DIRECTORY \"${TEST_WORKING_DIR}\""
    " LABELS \"${TEST_LABEL}\""
    " TIMEOUT ${total}"
    " ENVIRONMENT \"LUMBRIX_TEST_TIMEOUT=${TEST_TIMEOUT}\""
    " SKIP_REGULAR_EXPRESSION [==[lumbrix-test: every test skipped]==])\n")
endmacro()

foreach(suite IN LISTS suites)
  if(count_${suite} EQUAL 0)
    continue()
  endif()
  set(name "${name_${suite}}")
  get_filename_component(program "${TEST_EXECUTABLE}" NAME)
  set(note "${SUITE_REGISTRY}/${suite}")
  if(EXISTS "${note}")
    file(READ "${note}" owner)
    if(NOT owner STREQUAL program)
      file(REMOVE "${CTEST_FILE}")
      message(FATAL_ERROR "Test suite ${name} is in both ${owner} and ${program}: rename one of them (if it moved from one to the other, remove ${note}).")
    endif()
  else()
    file(WRITE "${note}" "${program}")
  endif()
  set(alone "")
  set(shared "")
  foreach(test IN LISTS tests_${suite})
    if("${name}" IN_LIST own_process OR "${name}.${test}" IN_LIST own_process)
      list(APPEND alone "${test}")
      list(APPEND own_process_found "${name}" "${name}.${test}")
    else()
      list(APPEND shared "${test}")
    endif()
  endforeach()
  foreach(test IN LISTS alone)
    add_test_run("${name}.${test}" "${name}.${test}" 1)
  endforeach()
  list(LENGTH shared cases)
  if(cases GREATER 0)
    set(filter "${name}.*")
    if(alone)
      list(TRANSFORM alone PREPEND "${name}.")
      list(JOIN alone ":" excluded)
      string(APPEND filter "-${excluded}")
    endif()
    add_test_run("${name}" "${filter}" ${cases})
  endif()
endforeach()
# A test meant to run alone that matches nothing (renamed, mistyped) would
# silently share a process again.
foreach(entry IN LISTS own_process)
  if(NOT entry STREQUAL "" AND NOT entry IN_LIST own_process_found)
    file(REMOVE "${CTEST_FILE}")
    message(FATAL_ERROR "${TEST_EXECUTABLE}: OWN_PROCESS names ${entry}, which it does not hold.")
  endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
