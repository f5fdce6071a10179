# Shared build rules of every deliverable: warnings, tests, fuzz targets.

# Warnings are errors in our own code.
function(kavel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # GCC 12 at -O3 (Release) reports overlapping copies inside libstdc++'s string concatenation
  # ("x" + std::string) that cannot happen (its -Wrestrict false positive, fixed in GCC 13);
  # with -Werror that would stop every Release build, so that one warning is off there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-Wno-restrict>)
  endif()
endfunction()

# kavel_unity(TARGET): the target's sources compile eight to a unit, as the test programs' do:
# the headers they share are read and their templates instantiated once a unit, which is most of
# what compiling a source costs. The names in KAVEL_UNITY_SITES are the ones sources define for
# themselves (the failure site kFail, the log's kModule and kLogPrefix): inside a unit each
# source's own gets a name of that source's. A source that uses such a name from a header (named,
# or brought in with using) compiles alone, and so does one with a #pragma other than `once` or
# `GCC unroll` (a code-generation target reaches the sources after it in a unit). Any other name
# two sources of one unit both define stops the build there ("redefinition"): the sources then
# name their helpers apart, or the library's CMakeLists.txt lets one of them compile alone
# (SKIP_UNITY_BUILD_INCLUSION). A library whose sources mostly share one site of a header names
# it in KAVEL_UNITY_SHARED_SITES before its call: that name keeps its name in the units, and a
# source that defines one of its own compiles alone instead.
set(KAVEL_UNITY_SITES kFail kModule kLogPrefix)
function(kavel_unity target)
  set(renamed ${KAVEL_UNITY_SITES})
  if(KAVEL_UNITY_SHARED_SITES)
    list(REMOVE_ITEM renamed ${KAVEL_UNITY_SHARED_SITES})
  endif()
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    get_source_file_property(generated ${source} GENERATED)
    get_filename_component(path ${source} ABSOLUTE)
    if(NOT source MATCHES "\\.(cpp|cc|cxx)$" OR generated OR NOT EXISTS ${path})
      continue()
    endif()
    file(READ ${path} text)
    string(REGEX MATCH "\n[ \t]*#[ \t]*pragma[ \t]+(GCC[ \t]+[^u]|[^Go])" alone "\n${text}")
    foreach(site ${KAVEL_UNITY_SITES})
      string(REGEX MATCH "${site}[ \t]*[{=]" own "${text}")
      string(REGEX MATCH "[^A-Za-z0-9_]${site}([^A-Za-z0-9_]|$)" used "${text}")
      string(REGEX MATCH "::[ \t]*${site}([^A-Za-z0-9_]|$)" named "${text}")
      if(site IN_LIST renamed)
        if(named OR (used AND NOT own))
          set(alone ON)
        endif()
      elseif(own)
        set(alone ON)
      endif()
    endforeach()
    if(alone)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  set(before "#ifndef KAVEL_UNITY_NAME\n#define KAVEL_UNITY_NAME_(a, b) a##b\n")
  string(APPEND before "#define KAVEL_UNITY_NAME(a, b) KAVEL_UNITY_NAME_(a, b)\n#endif")
  set(after)
  foreach(site ${renamed})
    string(APPEND before "\n#define ${site} KAVEL_UNITY_NAME(${site}_, KAVEL_UNITY_ID)")
    list(APPEND after "#undef ${site}")
  endforeach()
  list(JOIN after "\n" after)
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ON
    UNITY_BUILD_MODE BATCH
    UNITY_BUILD_BATCH_SIZE 8
    UNITY_BUILD_UNIQUE_ID KAVEL_UNITY_ID
    UNITY_BUILD_CODE_BEFORE_INCLUDE "${before}"
    UNITY_BUILD_CODE_AFTER_INCLUDE "${after}")
  # GCC takes the included sources for headers (see kavel_tests).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# kavel_library(NAME SOURCES... [LINK libs...] [PRIVATE_LINK libs...] [C_ENTRY_POINTS names...]
#               [PUBLISHED names...] [INTERFACE_HEADERS dirs...])
# A shared library with public headers in include/ and sources in src/. The sources compile once
# (NAME_objects); the shipped NAME.so exports only what its public headers mark ORVI_EXPORT, and
# the static twin NAME_static, made from the same objects, is what tests, fuzz targets and
# benchmarks link, so that they reach internals without the shipped library exporting them.
# A LINK entry that has a static twin is replaced by that twin in NAME_static. With tests, the
# test NAME_exports lists the dynamic symbols of NAME.so and fails on any that its public headers
# do not declare (C entry points may be named in C_ENTRY_POINTS), test hooks included; PUBLISHED
# names functions of the library's documented interface whose names merely look like test hooks.
# INTERFACE_HEADERS names header folders of another target (a header-only interface target)
# whose classes this library defines and exports; the exports check reads them too.
function(kavel_library name)
  cmake_parse_arguments(ARG "" ""
    "SOURCES;LINK;PRIVATE_LINK;C_ENTRY_POINTS;PUBLISHED;INTERFACE_HEADERS" ${ARGN})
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
  kavel_unity(${name}_objects)

  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>)
  target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE_LINK})
  set_target_properties(${name} PROPERTIES PREFIX "")

  add_library(${name}_static STATIC $<TARGET_OBJECTS:${name}_objects>)
  target_include_directories(${name}_static
    PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>)
  target_link_libraries(${name}_static PUBLIC ${static_link} PRIVATE ${ARG_PRIVATE_LINK})

  if(KAVEL_TESTS)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(check_options)
    foreach(entry ${ARG_PUBLISHED})
      list(APPEND check_options --published=${entry})
    endforeach()
    foreach(dir ${ARG_INTERFACE_HEADERS})
      list(APPEND check_options --headers=${dir})
    endforeach()
    add_test(NAME ${name}_exports
             COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check_exports.py
                     $<TARGET_FILE:${name}> ${CMAKE_CURRENT_SOURCE_DIR}/include
                     ${ARG_C_ENTRY_POINTS} ${check_options})
  endif()
endfunction()

# kavel_core_module(NAME [LINK libs...] [PRIVATE_LINK libs...] [TEST_LINK libs...]
#                   [TEST_INCLUDE dirs...])
# One module of the program's core (app/Core/<Module>/, or a module's Qt side <Module>/qt/): a
# static library from src/**/*.cpp whose public headers are in include/ (what other modules and
# the windows may include) while src/ stays private to it. LINK names what its public headers and
# code use (SDK libraries, other core modules), PRIVATE_LINK what only its sources use. The
# sources compile once (NAME_objects); NAME links the shipped SDK libraries and is what the
# program links, the twin NAME_static links every LINK entry's static twin and is what tests,
# fuzz targets and benchmarks link. The module's tests/*_test.cpp become NAME_tests and its
# fuzz/*_fuzz.cpp its fuzz targets (kavel_tests, kavel_fuzz_targets); TEST_LINK and TEST_INCLUDE
# add what its tests alone need, LABELS and ENVIRONMENT are its tests' (`threads` for a program
# whose tests run threads, QT_QPA_PLATFORM=offscreen for window tests).
function(kavel_core_module name)
  cmake_parse_arguments(ARG "" "" "LINK;PRIVATE_LINK;TEST_LINK;TEST_INCLUDE;LABELS;ENVIRONMENT"
                        ${ARGN})
  # A LINK entry's static twin is looked up when the build is generated, so modules may be
  # added in any order.
  set(static_link)
  foreach(dep ${ARG_LINK})
    list(APPEND static_link $<IF:$<TARGET_EXISTS:${dep}_static>,${dep}_static,${dep}>)
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)

  add_library(${name}_objects OBJECT ${sources})
  target_include_directories(${name}_objects
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name}_objects PRIVATE ${static_link} ${ARG_PRIVATE_LINK})
  kavel_warnings(${name}_objects)
  kavel_unity(${name}_objects)

  add_library(${name} STATIC $<TARGET_OBJECTS:${name}_objects>)
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE_LINK})

  add_library(${name}_static STATIC $<TARGET_OBJECTS:${name}_objects>)
  target_include_directories(${name}_static PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name}_static PUBLIC ${static_link} PRIVATE ${ARG_PRIVATE_LINK})

  kavel_tests(${name} LINK ${ARG_TEST_LINK} INCLUDE ${ARG_TEST_INCLUDE}
              LABELS ${ARG_LABELS} ENVIRONMENT ${ARG_ENVIRONMENT})
  kavel_fuzz_targets(${name})
endfunction()

# What every test program shares, made once: kavel_test_pch, a program of no tests whose
# precompiled GoogleTest header the test programs reuse (it is compiled with their options and
# only the definitions every one of them has, so that each can use it; all test code is
# compiled -fPIC, as Qt asks of the programs that link it, for one header to fit them all),
# and kavel_test_support, the operator new replacement and, under AddressSanitizer, the name of
# the test running when the sanitizer stops the program.
# KAVEL_TEST_COMPILE_OPTIONS are options of the test code alone (the test programs, their shared
# header and support): the asan preset compiles the tests' own code without UBSan's checks, which
# at -O0 over GoogleTest's assertion macros cost about a third of that compile, while the
# libraries, plug-ins and fuzz targets under test keep both sanitizers.
function(kavel_test_common)
  if(TARGET kavel_test_pch)
    return()
  endif()
  add_executable(kavel_test_pch ${PROJECT_SOURCE_DIR}/testing/src/PchDonor.cpp)
  target_link_libraries(kavel_test_pch PRIVATE GTest::gtest GTest::gtest_main)
  target_compile_options(kavel_test_pch PRIVATE -O0 -g1 -fPIC ${KAVEL_TEST_COMPILE_OPTIONS})
  target_precompile_headers(kavel_test_pch PRIVATE <gtest/gtest.h>)
  kavel_warnings(kavel_test_pch)

  set_property(GLOBAL PROPERTY KAVEL_TEST_PROGRAMS)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL kavel_test_qt_pch)

  add_library(kavel_test_support OBJECT ${PROJECT_SOURCE_DIR}/testing/src/OperatorNew.cpp
                                        ${PROJECT_SOURCE_DIR}/testing/src/RunningTest.cpp)
  target_include_directories(kavel_test_support PRIVATE ${PROJECT_SOURCE_DIR}/testing/include)
  target_link_libraries(kavel_test_support PRIVATE GTest::gtest)
  target_compile_options(kavel_test_support PRIVATE -O0 -g1 ${KAVEL_TEST_COMPILE_OPTIONS})
  kavel_warnings(kavel_test_support)
endfunction()

# Whether TARGET compiles with the usage requirements of one of the targets named in the list
# WANTED: what it links, and what those pass on to the targets that link them (their interface,
# less what they pass on for linking only), generator expressions read for the names they hold.
function(kavel_links_reach target wanted out)
  set(seen)
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current IN_LIST wanted)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
      continue()
    endif()
    set(links)
    if(current STREQUAL target)
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    string(REGEX REPLACE "\\$<LINK_ONLY:[^>]*>" "" links "${links}")
    string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)*" names "${links}")
    foreach(name ${names})
      if(name IN_LIST wanted OR (TARGET ${name} AND NOT name IN_LIST seen))
        list(APPEND queue ${name})
      endif()
    endforeach()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Run once the whole tree is configured: the test programs that link Qt Widgets (every window
# test) reuse kavel_test_qt_pch instead, GoogleTest's header with the Qt headers most of them
# read, which otherwise cost each of their units about as much as the rest of its parsing. A
# precompiled header fits only programs with the macros it was made with (the Qt modules'), so
# the others keep GoogleTest's alone. QTest stays out: its header reads the program's own
# folder macros.
function(kavel_test_qt_pch)
  find_package(Qt6 COMPONENTS Widgets QUIET)
  if(NOT TARGET Qt6::Widgets)
    return()
  endif()
  set(widgets Qt6::Widgets Qt::Widgets Qt6::MultimediaWidgets Qt6::PrintSupport)
  get_property(programs GLOBAL PROPERTY KAVEL_TEST_PROGRAMS)
  set(chosen)
  foreach(exe ${programs})
    kavel_links_reach(${exe} "${widgets}" reaches)
    if(reaches)
      list(APPEND chosen ${exe})
    endif()
  endforeach()
  if(NOT chosen)
    return()
  endif()
  add_executable(kavel_test_qt_pch ${PROJECT_SOURCE_DIR}/testing/src/PchDonor.cpp)
  target_link_libraries(kavel_test_qt_pch PRIVATE GTest::gtest GTest::gtest_main Qt6::Widgets)
  target_compile_options(kavel_test_qt_pch PRIVATE -O0 -g1 -fPIC ${KAVEL_TEST_COMPILE_OPTIONS})
  target_precompile_headers(kavel_test_qt_pch PRIVATE
    <gtest/gtest.h>
    <QAbstractButton> <QAction> <QApplication> <QBuffer> <QCheckBox> <QClipboard> <QColor>
    <QComboBox> <QCoreApplication> <QDialog> <QDir> <QDockWidget> <QEvent> <QEventLoop> <QFile>
    <QFileInfo> <QFont> <QGuiApplication> <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QListWidget>
    <QMdiArea> <QMenu> <QMimeData> <QMouseEvent> <QPainter> <QPointer> <QPushButton>
    <QRadioButton> <QRect> <QSettings> <QString> <QStringList> <QTabBar> <QTemporaryDir>
    <QTimer> <QUrl> <QWidget>)
  kavel_warnings(kavel_test_qt_pch)
  foreach(exe ${chosen})
    set_property(TARGET ${exe} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM kavel_test_qt_pch)
    add_dependencies(${exe} kavel_test_qt_pch)
  endforeach()
endfunction()

# kavel_tests(LIB [NAME program] [FOLDER dir] [SHIPPED] [LINK libs...] [INCLUDE dirs...]
#             [ENVIRONMENT k=v] [LABELS labels...])
# One test program for the library, LIB_tests, made of every tests/*_test.cpp beside the caller
# (a library whose tests lie in several folders gets LIB_<folder>_tests for the later ones), or
# of every *_test.cpp in FOLDER, named NAME when given. It links the library's static twin and
# reaches its private headers (src/); with SHIPPED it links the shipped library itself instead,
# as the program does, and sees only its public headers. CTest still sees each
# test on its own (gtest discovery). Test code is compiled without optimisation and with line
# tables only, against GoogleTest's header precompiled once for every program (kavel_test_pch;
# for the programs that link Qt Widgets, with the common Qt headers, kavel_test_qt_pch):
# it is most of what the tree compiles. Every program carries the operator new replacement of
# kavel_test/AllocationFailure.h, compiled once (kavel_test_support). A test file that defines
# main() (one that needs an application object first) replaces gtest's.
# LABELS are CTest labels of every test of the program (`threads` for a program whose tests run
# threads, which the ThreadSanitizer build runs as well).
function(kavel_tests lib)
  if(NOT KAVEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "SHIPPED" "NAME;FOLDER;SHARDS" "LINK;INCLUDE;ENVIRONMENT;LABELS" ${ARGN})
  set(tests_dir ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  if(ARG_FOLDER)
    set(tests_dir ${ARG_FOLDER})
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${tests_dir}/*_test.cpp)
  if(NOT test_sources)
    return()
  endif()
  set(exe ${lib}_tests)
  if(ARG_NAME)
    set(exe ${ARG_NAME})
  elseif(TARGET ${exe})
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(exe ${lib}_${folder}_tests)
  endif()
  kavel_test_common()
  add_executable(${exe} ${test_sources})
  set(lib_under_test ${lib})
  set(private_headers)
  if(NOT ARG_SHIPPED)
    set(private_headers ${CMAKE_CURRENT_SOURCE_DIR}/src)
    if(TARGET ${lib}_static)
      set(lib_under_test ${lib}_static)
    endif()
  endif()
  target_include_directories(${exe} PRIVATE ${private_headers}
                                            ${tests_dir}
                                            ${PROJECT_SOURCE_DIR}/testing/include
                                            ${ARG_INCLUDE})
  target_link_libraries(${exe} PRIVATE ${lib_under_test} ${ARG_LINK} kavel_test_support
                                       GTest::gtest GTest::gtest_main)
  target_compile_definitions(${exe} PRIVATE
    KAVEL_TEST_DATA_DIR="${tests_dir}/data"
    KAVEL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_compile_options(${exe} PRIVATE -O0 -g1 -fPIC ${KAVEL_TEST_COMPILE_OPTIONS})
  # Linked at a fixed address: a position-independent test program has its data relocated at
  # every start, and under AddressSanitizer that data (every global with its descriptor) is tens
  # of megabytes written anew for each of the thousands of test processes.
  target_link_options(${exe} PRIVATE -no-pie)
  target_precompile_headers(${exe} REUSE_FROM kavel_test_pch)
  set_property(GLOBAL APPEND PROPERTY KAVEL_TEST_PROGRAMS ${exe})
  # Test files are compiled eight to a unit: the headers they share are read and their templates
  # instantiated once a unit, which costs a fraction of compiling each file alone. Larger units save
  # nothing overall: sixteen to a unit took about 3 % less processor time in the default build and
  # about 12 % more under AddressSanitizer. Helpers of one test file need names no other file of its
  # program uses, anonymous namespace or not: every program also builds as one unit, so a new file,
  # which moves the units' borders, breaks none.
  set_target_properties(${exe} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # GCC takes the included test files for headers and warns when a test derives from a fixture of
  # an anonymous namespace; no test file is ever included by more than one unit.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${exe} PRIVATE -Wno-subobject-linkage)
  endif()
  kavel_warnings(${exe})
  # An empty ENVIRONMENT would take TIMEOUT as its value and leave the tests without a limit.
  # Discovery passes one ENVIRONMENT entry on to the tests.
  set(discovered_properties TIMEOUT 300)
  if(ARG_ENVIRONMENT)
    list(APPEND discovered_properties ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  if(ARG_LABELS)
    list(APPEND discovered_properties LABELS "${ARG_LABELS}")
  endif()
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST PROPERTIES ${discovered_properties})
  # The whole program once more in one process, in a random order: no test may depend on
  # another having run before it (gtest prints the seed of a failing order).
  # It is among the longest tests: the cost makes a parallel ctest without timings of an earlier
  # run (a fresh build folder, as in CI) start it among the first instead of last, where the
  # other jobs would sit idle waiting for it.
  # With SHARDS N that run is N tests instead, ${exe}_shuffled_1 .. _N, each the program run whole
  # and shuffled over its share of the tests (GoogleTest's sharding: every N-th test in the order
  # of definition), so that a long program's run overlaps the other tests and itself. The names
  # are left in the caller's ${exe}_WHOLE_TESTS.
  set(shards 1)
  if(ARG_SHARDS)
    set(shards ${ARG_SHARDS})
  endif()
  set(whole_tests)
  foreach(shard RANGE 1 ${shards})
    set(test ${exe}_shuffled)
    set(environment ${ARG_ENVIRONMENT})
    if(shards GREATER 1)
      math(EXPR index "${shard} - 1")
      set(test ${exe}_shuffled_${shard})
      list(APPEND environment GTEST_TOTAL_SHARDS=${shards} GTEST_SHARD_INDEX=${index})
    endif()
    list(APPEND whole_tests ${test})
    add_test(NAME ${test} COMMAND ${exe} --gtest_shuffle --gtest_brief=1)
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 900 COST 1000)
    if(ARG_LABELS)
      set_tests_properties(${test} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
  endforeach()
  set(${exe}_WHOLE_TESTS ${whole_tests} PARENT_SCOPE)
endfunction()

# kavel_fuzz(NAME SOURCE CORPUS_DIR LINK libs...)
# A fuzz target is one LLVMFuzzerTestOneInput source. The normal build links it with a replay
# driver that feeds every file of its corpus once, as an ordinary test; with KAVEL_LIBFUZZER
# (clang) it is linked with libFuzzer instead for long runs.
function(kavel_fuzz name source corpus)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LINK})
  # The shared helpers of tests that need no test framework (kavel_test/) are theirs too.
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
                                             ${PROJECT_SOURCE_DIR}/testing/include)
  kavel_warnings(${name})
  if(KAVEL_LIBFUZZER)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    # The replay driver is compiled once for every fuzz target.
    if(NOT TARGET kavel_fuzz_replay)
      add_library(kavel_fuzz_replay OBJECT ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay.cpp)
      kavel_warnings(kavel_fuzz_replay)
    endif()
    target_link_libraries(${name} PRIVATE kavel_fuzz_replay)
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

# kavel_pictures(VAR SET name)
# The pictures of one resource set drawn by the picture generator (engine/qt/pictures) into a Qt
# resource tree under ":/<name>/<type>/<key>.png" ("orvi": the engine's copies, "kavel": the
# program's). VAR receives the generated source to compile into the library or program that
# carries them. Linked as an object, that source registers the pictures when it is loaded; code
# reaching it through a static library calls Q_INIT_RESOURCE(<name>_pictures) so that the linker
# keeps it.
function(kavel_pictures var)
  cmake_parse_arguments(ARG "" "SET" "" ${ARGN})
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/pictures/${ARG_SET})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/qrc_${ARG_SET}_pictures.cpp)
  # PNG data does not shrink further: the pictures are stored as they are. Under the sanitizer
  # presets the generator's own leaks and Qt's unchecked threads do not fail the build.
  add_custom_command(OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=report_bugs=0:exitcode=0
            $<TARGET_FILE:orvi_picture_generator> ${ARG_SET} ${folder}
    COMMAND Qt6::rcc --no-compress --name ${ARG_SET}_pictures --output ${source}
            ${folder}/${ARG_SET}_pictures.qrc
    DEPENDS orvi_picture_generator Qt6::rcc
    COMMENT "Drawing the ${ARG_SET} pictures"
    VERBATIM)
  set_source_files_properties(${source} PROPERTIES
    GENERATED TRUE SKIP_AUTOMOC ON SKIP_AUTOUIC ON SKIP_UNITY_BUILD_INCLUSION ON)
  set(${var} ${source} PARENT_SCOPE)
endfunction()
