# Shared build rules of every deliverable: warnings, tests, fuzz targets.

# Warnings are errors in our own code.
function(kavel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# kavel_library(NAME SOURCES... [LINK libs...] [PRIVATE_LINK libs...])
# A shared library with public headers in include/ and sources in src/. The sources compile once
# (NAME_objects); the shipped NAME.so exports only what its public headers mark ORVI_EXPORT, and
# the static twin NAME_static, made from the same objects, is what tests, fuzz targets and
# benchmarks link, so that they reach internals without the shipped library exporting them.
# A LINK entry that has a static twin is replaced by that twin in NAME_static.
function(kavel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;PRIVATE_LINK" ${ARGN})
  set(static_link)
  foreach(dep ${ARG_LINK})
    if(TARGET ${dep}_static)
      list(APPEND static_link ${dep}_static)
    else()
      list(APPEND static_link ${dep})
    endif()
  endforeach()

  add_library(${name}_objects OBJECT ${ARG_SOURCES})
  target_include_directories(${name}_objects
    PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  # Only the usage requirements (include folders, definitions) matter for compiling.
  target_link_libraries(${name}_objects PRIVATE ${static_link} ${ARG_PRIVATE_LINK})
  kavel_warnings(${name}_objects)

  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>)
  target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE_LINK})
  set_target_properties(${name} PROPERTIES PREFIX "")

  add_library(${name}_static STATIC $<TARGET_OBJECTS:${name}_objects>)
  target_include_directories(${name}_static
    PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>)
  target_link_libraries(${name}_static PUBLIC ${static_link} PRIVATE ${ARG_PRIVATE_LINK})
endfunction()

# kavel_tests(LIB [LINK libs...] [ENVIRONMENT k=v...])
# One test program per tests/*_test.cpp file beside the library, each linked with the library.
# The tests reach the library's private headers too (src/).
function(kavel_tests lib)
  if(NOT KAVEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LINK;ENVIRONMENT" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  foreach(src ${test_sources})
    get_filename_component(stem ${src} NAME_WE)
    set(exe ${lib}_${stem})
    add_executable(${exe} ${src})
    target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
                                              ${CMAKE_CURRENT_SOURCE_DIR}/tests
                                              ${PROJECT_SOURCE_DIR}/testing/include)
    set(lib_under_test ${lib})
    if(TARGET ${lib}_static)
      set(lib_under_test ${lib}_static)
    endif()
    target_link_libraries(${exe} PRIVATE ${lib_under_test} ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${exe} PRIVATE
      KAVEL_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
      KAVEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
    kavel_warnings(${exe})
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}" TIMEOUT 300)
  endforeach()
endfunction()

# kavel_fuzz(NAME SOURCE CORPUS_DIR LINK libs...)
# A fuzz target is one LLVMFuzzerTestOneInput source. The normal build links it with a replay
# driver that feeds every file of its corpus once, as an ordinary test; with KAVEL_LIBFUZZER
# (clang) it is linked with libFuzzer instead for long runs.
function(kavel_fuzz name source corpus)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  kavel_warnings(${name})
  if(KAVEL_LIBFUZZER)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay.cpp)
    if(KAVEL_TESTS)
      add_test(NAME ${name}_replay COMMAND ${name} ${corpus})
      set_tests_properties(${name}_replay PROPERTIES TIMEOUT 300)
    endif()
  endif()
endfunction()

# kavel_fuzz_targets(LIB): every fuzz/NAME_fuzz.cpp beside the library becomes the fuzz target
# LIB_NAME_fuzz with the corpus folder fuzz/corpus/NAME.
function(kavel_fuzz_targets lib)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*_fuzz.cpp)
  foreach(src ${fuzz_sources})
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" name ${stem})
    set(lib_under_test ${lib})
    if(TARGET ${lib}_static)
      set(lib_under_test ${lib}_static)
    endif()
    kavel_fuzz(${lib}_${stem} ${src} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name}
               LINK ${lib_under_test} ${ARG_LINK})
  endforeach()
endfunction()
