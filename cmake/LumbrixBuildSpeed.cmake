# What keeps builds fast on a small machine: the compiler cache, shared by
# every build tree and every clone of the repository on the machine, and
# precompiled headers for the test programs and the Qt code.

# ---------------------------------------------------------------- ccache
# base_dir: paths inside the checkout (and a build tree inside it) enter the
# hash relative to the working directory, and the working directory itself is
# not hashed, so a clone in another folder compiles from the cache that earlier
# builds filled. (Debug information of a cached object names the folder of
# the build that compiled it.) The sloppiness is what precompiled headers
# need: the cache cannot see which macros or times the header used.
# CCACHE_DISABLE=1 in the environment still compiles everything afresh.
find_program(LUMBRIX_CCACHE ccache)
if(LUMBRIX_CCACHE)
  set(lumbrix_ccache_base ${CMAKE_SOURCE_DIR})
  cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${CMAKE_BINARY_DIR} NORMALIZE lumbrix_binary_inside)
  if(NOT lumbrix_binary_inside)
    # A build tree elsewhere: the nearest common folder, unless that is "/".
    string(REPLACE "/" ";" lumbrix_parts "${CMAKE_SOURCE_DIR}")
    set(lumbrix_prefix "")
    foreach(part IN LISTS lumbrix_parts)
      if(part STREQUAL "")
        continue()
      endif()
      set(lumbrix_candidate "${lumbrix_prefix}/${part}")
      cmake_path(IS_PREFIX lumbrix_candidate ${CMAKE_BINARY_DIR} NORMALIZE lumbrix_holds)
      if(NOT lumbrix_holds)
        break()
      endif()
      set(lumbrix_prefix "${lumbrix_candidate}")
    endforeach()
    if(NOT lumbrix_prefix STREQUAL "")
      set(lumbrix_ccache_base ${lumbrix_prefix})
    endif()
  endif()
  # One build tree of each kind (sanitizers, ThreadSanitizer, release,
  # benchmarks) takes a few GB in the cache: more than ccache's default 5 GB
  # would drop what the next clone needs, so 20 GB unless the environment says.
  set(lumbrix_ccache_size "")
  if(NOT DEFINED ENV{CCACHE_MAXSIZE})
    set(lumbrix_ccache_size CCACHE_MAXSIZE=20G)
  endif()
  # inode_cache: the hash of an unchanged file is kept by its inode, so the
  # precompiled headers (120-240 MB each) are not read again for every source
  # that uses them (a cache hit took about 2 s, now a quarter of one).
  set(lumbrix_launcher ${CMAKE_COMMAND} -E env
    CCACHE_BASEDIR=${lumbrix_ccache_base}
    CCACHE_NOHASHDIR=1
    CCACHE_INODECACHE=1
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${lumbrix_ccache_size}
    ${LUMBRIX_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${lumbrix_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${lumbrix_launcher})
endif()

# ------------------------------------------------------------ unity builds
# Each target's sources are compiled in batches of eight, one translation unit
# per batch: the standard, Qt and GoogleTest headers are parsed once per batch
# instead of once per file. File-local names therefore have to be unique
# within a target (or live in a namespace of their own). A clean build on two
# cores is the case this is for; LUMBRIX_UNITY=OFF compiles file by file.
#
# The batch sources are written here (lumbrix_apply_unity_batches) rather than
# by CMake's own UNITY_BUILD, which names every file by its absolute path: a
# clone in another folder would then find no batch in the compiler cache. Ours
# include each file by its path relative to the batch source, so a clone whose
# build tree sits the same way relative to its sources compiles the same text.
# A source with options of its own (COMPILE_OPTIONS, COMPILE_DEFINITIONS,
# COMPILE_FLAGS, INCLUDE_DIRECTORIES), without the precompiled header
# (SKIP_PRECOMPILE_HEADERS), generated into the build tree, or marked
# SKIP_UNITY_BUILD_INCLUSION is compiled on its own.
option(LUMBRIX_UNITY "Compile each target's sources in batches (unity build)" OFF)
set(LUMBRIX_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch when LUMBRIX_UNITY is on")
if(LUMBRIX_UNITY)
  # GCC takes a source included into the batch for a header and warns of
  # every class there that holds a type of an unnamed namespace.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
endif()

# Writes <file> only when its text differs, so that an unchanged batch keeps
# its time stamp and a build after a new configure stays a no-op.
function(lumbrix_write_if_different file text)
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${file} "${text}")
endfunction()

# TRUE in <out> when <source> of <target> (an absolute path) may join a batch.
function(lumbrix_unity_candidate target source out)
  set(${out} FALSE PARENT_SCOPE)
  cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${source} NORMALIZE in_build_tree)
  if(CMAKE_BINARY_DIR STREQUAL CMAKE_SOURCE_DIR)
    set(in_build_tree FALSE)
  endif()
  if(in_build_tree OR NOT EXISTS ${source})
    return()
  endif()
  foreach(property SKIP_UNITY_BUILD_INCLUSION SKIP_PRECOMPILE_HEADERS HEADER_FILE_ONLY GENERATED
      COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
    get_source_file_property(value ${source} TARGET_DIRECTORY ${target} ${property})
    if(value AND NOT value STREQUAL "NOTFOUND")
      return()
    endif()
  endforeach()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

# Replaces the sources of every library and program with batches of
# LUMBRIX_UNITY_BATCH_SIZE (in their order, C and C++ apart); called after the
# folders. Batch sources live in <build folder>/unity/<target>_<lang>_<n>.<ext>.
function(lumbrix_apply_unity_batches)
  if(NOT LUMBRIX_UNITY)
    return()
  endif()
  if(NOT LUMBRIX_UNITY_BATCH_SIZE MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "LUMBRIX_UNITY_BATCH_SIZE must be a whole number above 0, not \"${LUMBRIX_UNITY_BATCH_SIZE}\"")
  endif()
  lumbrix_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(binary_dir ${target} BINARY_DIR)
    get_target_property(automoc ${target} AUTOMOC)
    set(kept "")
    set(batched_CXX "")
    set(batched_C "")
    foreach(source IN LISTS sources)
      set(language "")
      if(NOT source MATCHES "^\\$<")
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
        if(path MATCHES "\\.(cpp|cc|cxx|c\\+\\+)$")
          set(language CXX)
        elseif(path MATCHES "\\.c$")
          set(language C)
        endif()
      endif()
      if(language)
        lumbrix_unity_candidate(${target} ${path} candidate)
      endif()
      if(language AND candidate)
        list(APPEND batched_${language} ${path})
      else()
        list(APPEND kept ${source})
      endif()
    endforeach()
    set(dir ${binary_dir}/unity)
    set(written "")
    set(replaced "")
    foreach(language CXX C)
      list(LENGTH batched_${language} count)
      if(count LESS 2)
        list(APPEND kept ${batched_${language}})
        continue()
      endif()
      set(extension cxx)
      if(language STREQUAL "C")
        set(extension c)
      endif()
      file(MAKE_DIRECTORY ${dir})
      file(REAL_PATH ${dir} real_dir)
      set(index 0)
      set(start 0)
      while(start LESS count)
        list(SUBLIST batched_${language} ${start} ${LUMBRIX_UNITY_BATCH_SIZE} batch)
        math(EXPR start "${start} + ${LUMBRIX_UNITY_BATCH_SIZE}")
        set(text "/* Generated by cmake/LumbrixBuildSpeed.cmake: one batch of ${target}. */\n")
        foreach(path IN LISTS batch)
          # Relative to this file, so the text reads alike in every clone;
          # the absolute path where a link in the way would mislead "..".
          cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${dir} OUTPUT_VARIABLE relative)
          file(REAL_PATH ${relative} resolved BASE_DIRECTORY ${real_dir})
          file(REAL_PATH ${path} real_path)
          if(NOT resolved STREQUAL real_path)
            set(relative ${path})
          endif()
          string(APPEND text "#include \"${relative}\"\n")
        endforeach()
        set(file ${dir}/${target}_${language}_${index}.${extension})
        lumbrix_write_if_different(${file} "${text}")
        list(APPEND written ${file})
        list(APPEND replaced ${batch})
        math(EXPR index "${index} + 1")
      endwhile()
    endforeach()
    if(NOT written)
      continue()
    endif()
    file(GLOB stale ${dir}/${target}_C_*.c ${dir}/${target}_CXX_*.cxx)
    list(REMOVE_ITEM stale ${written})
    if(stale)
      file(REMOVE ${stale})
    endif()
    if(automoc)
      # Moc finds the classes it handles in the headers beside the listed
      # sources; the batches name none, so those headers are listed instead.
      foreach(path IN LISTS replaced)
        cmake_path(REMOVE_EXTENSION path LAST_ONLY OUTPUT_VARIABLE base)
        foreach(header ${base}.h ${base}.hh ${base}.hpp ${base}.hxx ${base}_p.h)
          if(EXISTS ${header})
            list(APPEND kept ${header})
          endif()
        endforeach()
      endforeach()
    endif()
    set_property(TARGET ${target} PROPERTY SOURCES ${written} ${kept})
  endforeach()
endfunction()

# ------------------------------------------------------ precompiled headers
# Three headers are compiled once per build tree and reused by every target of
# their kind (a header is only valid for the flags it was made with):
#   lumbrix_pch_test     GoogleTest and the standard library: every test program
#   lumbrix_pch_qt_test  the same with Qt Widgets and Qt Test: test programs that link Qt
#   lumbrix_pch_qt       the standard library and Qt Widgets: the Qt libraries (ui/ folders)
# The core libraries take none: their headers stay lean and they compile fast
# as they are. Every target is matched at the end of the top-level list file
# (lumbrix_apply_precompiled_headers), so new folders need no line of their own.
option(LUMBRIX_PCH "Precompiled headers for the test programs and the Qt code" ON)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # Without it ccache compiles every user of a clang precompiled header afresh.
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
endif()

set(LUMBRIX_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cstdint> <cstring> <deque> <filesystem>
  <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string>
  <thread> <unordered_map> <utility> <vector>)
set(LUMBRIX_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h> <LumbrixTestPaths.h>)
set(LUMBRIX_PCH_QT
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QDockWidget>
  <QFontMetrics> <QKeyEvent> <QLabel> <QLineEdit> <QListWidget> <QMainWindow>
  <QMdiArea> <QMdiSubWindow> <QMenu> <QMenuBar> <QMessageBox> <QPushButton>
  <QScrollBar> <QSplitter> <QStatusBar> <QString> <QTabBar> <QTableWidget>
  <QTimer> <QToolBar> <QToolButton> <QTreeWidget> <QVBoxLayout> <QWidget>)

# Creates the targets that own the headers; called before the folders.
function(lumbrix_precompiled_header_targets)
  if(NOT LUMBRIX_PCH OR CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  set(main ${CMAKE_BINARY_DIR}/generated/pch/lumbrix_pch_main.cpp)
  lumbrix_write_if_different(${main} "int main() { return 0; }\n")
  if(LUMBRIX_TESTS)
    add_executable(lumbrix_pch_test EXCLUDE_FROM_ALL ${main})
    target_link_libraries(lumbrix_pch_test PRIVATE GTest::gtest GTest::gmock)
    target_include_directories(lumbrix_pch_test PRIVATE ${LUMBRIX_CMAKE_INCLUDE_DIR})
    target_precompile_headers(lumbrix_pch_test PRIVATE ${LUMBRIX_PCH_STD} ${LUMBRIX_PCH_GTEST})
  endif()
  if(TARGET Qt6::Widgets)
    add_library(lumbrix_pch_qt OBJECT EXCLUDE_FROM_ALL ${main})
    target_link_libraries(lumbrix_pch_qt PRIVATE Qt6::Widgets)
    target_precompile_headers(lumbrix_pch_qt PRIVATE ${LUMBRIX_PCH_STD} ${LUMBRIX_PCH_QT})
    if(LUMBRIX_TESTS AND TARGET Qt6::Test)
      add_executable(lumbrix_pch_qt_test EXCLUDE_FROM_ALL ${main})
      target_link_libraries(lumbrix_pch_qt_test PRIVATE GTest::gtest GTest::gmock Qt6::Widgets Qt6::Test)
      target_include_directories(lumbrix_pch_qt_test PRIVATE ${LUMBRIX_CMAKE_INCLUDE_DIR})
      target_precompile_headers(lumbrix_pch_qt_test PRIVATE
        ${LUMBRIX_PCH_STD} ${LUMBRIX_PCH_GTEST} ${LUMBRIX_PCH_QT} <QTest> <QSignalSpy>)
    endif()
  endif()
endfunction()

# Sets <out> to TRUE when <target> compiles against Qt (directly or through
# the libraries it links).
function(lumbrix_links_qt target out)
  set(${out} FALSE PARENT_SCOPE)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending item)
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^Qt6::")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(NOT TARGET ${item})
      continue()
    endif()
    get_target_property(imported ${item} IMPORTED)
    if(imported)
      continue()
    endif()
    set(libraries "")
    if(item STREQUAL target)
      get_target_property(libraries ${item} LINK_LIBRARIES)
    else()
      get_target_property(libraries ${item} INTERFACE_LINK_LIBRARIES)
    endif()
    if(libraries)
      foreach(library IN LISTS libraries)
        if(NOT library MATCHES "^\\$<")
          list(APPEND pending ${library})
        endif()
      endforeach()
    endif()
  endwhile()
endfunction()

function(lumbrix_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    lumbrix_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Gives every test program and every Qt library the header of its kind;
# called after the folders. A target with headers of its own keeps them.
# Test programs get the declaration of LumbrixTestPath() either way.
function(lumbrix_apply_precompiled_headers)
  get_property(tests GLOBAL PROPERTY LUMBRIX_TEST_TARGETS)
  lumbrix_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    if(target MATCHES "^lumbrix_pch_")
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    if(NOT target IN_LIST tests AND NOT type MATCHES "^(SHARED|STATIC|OBJECT)_LIBRARY$")
      continue()
    endif()
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    lumbrix_links_qt(${target} qt)
    set(shared "")
    if(own OR reused)
      # Headers of its own.
    elseif(target IN_LIST tests)
      if(qt AND TARGET lumbrix_pch_qt_test)
        set(shared lumbrix_pch_qt_test)
      elseif(NOT qt AND TARGET lumbrix_pch_test)
        set(shared lumbrix_pch_test)
      endif()
    elseif(qt AND TARGET lumbrix_pch_qt)
      set(shared lumbrix_pch_qt)
    endif()
    if(shared)
      target_precompile_headers(${target} REUSE_FROM ${shared})
    elseif(target IN_LIST tests)
      if(own AND NOT CMAKE_DISABLE_PRECOMPILE_HEADERS)
        target_precompile_headers(${target} PRIVATE <LumbrixTestPaths.h>)
      else()
        target_compile_options(${target} PRIVATE
          "SHELL:-include ${LUMBRIX_CMAKE_INCLUDE_DIR}/LumbrixTestPaths.h")
      endif()
    endif()
  endforeach()
endfunction()
