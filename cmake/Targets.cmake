# Helpers that give every target of ours the same warnings and sanitizers.

add_library(tintaro_options INTERFACE)
target_compile_options(tintaro_options INTERFACE -Wall -Wextra)
if(TINTARO_SANITIZE)
  target_compile_options(tintaro_options INTERFACE -fsanitize=${TINTARO_SANITIZE} -fno-omit-frame-pointer)
  target_link_options(tintaro_options INTERFACE -fsanitize=${TINTARO_SANITIZE})
  # Undefined behaviour fails the program (and so the test) instead of printing and going on.
  if(TINTARO_SANITIZE MATCHES "undefined")
    target_compile_options(tintaro_options INTERFACE -fno-sanitize-recover=undefined)
  endif()
endif()

# The suppressions for third-party findings, as the one environment variable that programs of a
# sanitized build run with (tests and the content build). One variable only: CMake 3.25's
# gtest_discover_tests keeps just the first of a list.
set(TINTARO_SANITIZER_ENV "")
if(TINTARO_SANITIZE MATCHES "thread")
  set(TINTARO_SANITIZER_ENV
      "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/sanitizers/tsan.supp")
elseif(TINTARO_SANITIZE MATCHES "address|leak")
  set(TINTARO_SANITIZER_ENV
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/sanitizers/lsan.supp")
endif()

# tintaro_library(<name> DIR <folder> [DEPS <targets>...] [PRIVATE_DEPS <targets>...])
# A static library of every .cpp directly inside <folder>. Its headers (the .h files directly inside
# <folder>) are included as "<folder>/x.h" relative to src/, and they are the only ones it exports:
# each is linked into include/<name>/ of the build tree, which is the library's one include folder.
# A library sees the headers of what it links (DEPS, passed on to its users; PRIVATE_DEPS, not)
# and nothing else, so an include that skips a layer fails to build.
function(tintaro_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${ARG_DIR}/*.h)
  add_library(${name} STATIC ${sources})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${ARG_DIR})
  set(staged ${PROJECT_BINARY_DIR}/include/${name})
  # Rebuilt at each configure, so a removed header disappears too.
  file(REMOVE_RECURSE ${staged})
  file(MAKE_DIRECTORY ${staged}/${folder})
  foreach(header ${headers})
    get_filename_component(file ${header} NAME)
    file(CREATE_LINK ${header} ${staged}/${folder}/${file} SYMBOLIC)
  endforeach()
  target_include_directories(${name} PUBLIC ${staged})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS} tintaro_options)
endfunction()

# tintaro_test(<name> DIR <folder> DEPS <targets>...)
# One test binary of every *_test.cpp in <folder>, registered with CTest case by case.
function(tintaro_test name)
  # FIXTURES: CTest fixtures every test of the program needs (e.g. the PostgreSQL cluster).
  # EXCLUDE: test files of the folder left out of this build.
  cmake_parse_arguments(ARG "" "DIR" "DEPS;FIXTURES;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*_test.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${ARG_DIR}/${excluded})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} tintaro_test_support tintaro_options)
  set(fixtures)
  if(ARG_FIXTURES)
    set(fixtures FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
  if(TINTARO_SANITIZER_ENV)
    # Sanitized programs run several times slower (a fork copies their shadow memory too).
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 300 ENVIRONMENT "${TINTARO_SANITIZER_ENV}" ${fixtures})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 ${fixtures})
  endif()
endfunction()

# Precompiled headers: the standard library's (and for tests the test framework's), parsed once per
# build and shared by every target of ours, since parsing them is most of a unit's compile time.
# Off by default: the compiler cache cannot store units built with one, so incremental builds
# would lose it. The test command turns it on in the build folders it configures itself (CI).
option(TINTARO_PCH "Precompile the standard library and test framework headers" OFF)
if(TINTARO_PCH)
  # A header is only used by units compiled with the same macros: some libraries' flags define
  # _REENTRANT (a no-op for glibc), so every unit of ours does.
  target_compile_definitions(tintaro_options INTERFACE _REENTRANT)
  # GCC 12 does not keep the standard headers' system status in a precompiled header, so its
  # known false -Warray-bounds, -Wstringop-overflow and -Wstringop-overread on std::string
  # concatenation (inlined from char_traits.h) would show in many units; builds without
  # precompiled headers keep all three.
  target_compile_options(tintaro_options INTERFACE -Wno-array-bounds -Wno-stringop-overflow
                                                   -Wno-stringop-overread)
  set(pch_source ${CMAKE_BINARY_DIR}/pch/pch.cpp)
  file(WRITE ${pch_source} "")
  add_library(tintaro_pch STATIC ${pch_source})
  target_link_libraries(tintaro_pch PRIVATE tintaro_options)
  set(TINTARO_PCH_HEADERS <algorithm> <any> <array> <atomic> <charconv> <chrono> <cmath> <cstddef>
      <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream> <functional> <limits> <map>
      <memory> <mutex> <optional> <random> <set> <sstream> <string> <string_view> <thread>
      <unordered_map> <unordered_set> <utility> <variant> <vector>)
  target_precompile_headers(tintaro_pch PRIVATE ${TINTARO_PCH_HEADERS})
  if(TINTARO_TESTS)
    add_library(tintaro_pch_tests STATIC ${pch_source})
    target_link_libraries(tintaro_pch_tests PRIVATE tintaro_options GTest::gtest GTest::gmock)
    target_precompile_headers(tintaro_pch_tests PRIVATE ${TINTARO_PCH_HEADERS} <gtest/gtest.h>
                              <gmock/gmock.h>)
    # As the tests' units (tests/CMakeLists.txt): a header is only used at the same level.
    if(TINTARO_SANITIZE)
      target_compile_options(tintaro_pch_tests PRIVATE -O0)
    endif()
  endif()
endif()

# tintaro_precompile_headers(<folder>): every C++ library and program of ours under <folder> (those
# that link tintaro_options) uses the shared precompiled headers; those of tests/ the tests' set.
function(tintaro_precompile_headers folder)
  if(NOT TINTARO_PCH)
    return()
  endif()
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(target MATCHES "^tintaro_pch" OR NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT "tintaro_options" IN_LIST links)
      continue()
    endif()
    set(from tintaro_pch)
    get_target_property(source_dir ${target} SOURCE_DIR)
    string(FIND "${source_dir}/" "${PROJECT_SOURCE_DIR}/tests/" in_tests)
    if(TARGET tintaro_pch_tests AND in_tests EQUAL 0)
      set(from tintaro_pch_tests)
    endif()
    target_precompile_headers(${target} REUSE_FROM ${from})
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder IN LISTS subfolders)
    tintaro_precompile_headers(${subfolder})
  endforeach()
endfunction()
