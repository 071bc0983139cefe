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

# tintaro_library(<name> DIR <folder> [DEPS <targets>...])
# A static library of every .cpp directly inside <folder>; headers are included as "<folder>/x.h"
# relative to src/.
function(tintaro_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE tintaro_options)
endfunction()

# tintaro_test(<name> DIR <folder> DEPS <targets>...)
# One test binary of every *_test.cpp in <folder>, registered with CTest case by case.
function(tintaro_test name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} tintaro_test_support tintaro_options)
  if(TINTARO_SANITIZER_ENV)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 120 ENVIRONMENT "${TINTARO_SANITIZER_ENV}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
  endif()
endfunction()
