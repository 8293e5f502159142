# Helpers that give every Orvanta target the same include roots and warnings.

find_package(Threads REQUIRED)

function(orvanta_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ORVANTA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# orvanta_unity_build(<target>)
# Compiles the target's sources eight to a translation unit (a unity build):
# most of a file's compile is the headers it shares with its neighbours. So
# two files of one target never define a name of the same spelling, even in
# an unnamed namespace. GCC's -Wsubobject-linkage is off for these targets: it
# takes a class of one file that holds a type from that file's unnamed
# namespace for a class of a header, which in a unity build it is not.
function(orvanta_unity_build target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# orvanta_test_code(<target>)
# How test programs are compiled. Where the product is optimised with debug
# information (RelWithDebInfo), the tests' own code is compiled with -Og and
# line tables only (-g1): the libraries under test keep their -O2 -g, and
# optimising large test bodies and tables at -O2 with full debug information
# costs most of a build's time. A failing test still shows file and line in a
# backtrace; step through the library, or rebuild the test at -g, to see its
# variables.
# Every test program is position-independent code (-fPIC, as Qt requires)
# and compiled with -pthread (as GLib's flags ask), so that all of them can
# share the one set of precompiled test headers that orvanta_test_support
# builds (a precompiled header is only used with the code-generation options
# and predefined macros it was made with).
# Test programs are unity builds too: a helper two test files need belongs in
# tests/support/ or beside them in a header.
function(orvanta_test_code target)
  target_compile_options(${target} PRIVATE -fPIC -pthread "$<$<CONFIG:RelWithDebInfo>:-Og;-g1>")
  orvanta_unity_build(${target})
endfunction()

# orvanta_library(<name> SOURCES ... [PUBLIC_LINKS ...] [PRIVATE_LINKS ...])
# A static library whose headers are included as "<folder>/<file>.h" from src/.
function(orvanta_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LINKS;PRIVATE_LINKS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    orvanta_unity_build(${name})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
    orvanta_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_LINKS})
  endif()
endfunction()

# orvanta_test(<name> SOURCES ... [LINKS ...] [LABELS <one label>] [SANITIZED])
# A GoogleTest executable registered test by test with CTest. SANITIZED tests
# are also built and run by the asan preset, which defines only those.
function(orvanta_test name)
  cmake_parse_arguments(ARG "SANITIZED" "" "SOURCES;LINKS;LABELS" ${ARGN})
  if(ORVANTA_SANITIZED_TESTS_ONLY AND NOT ARG_SANITIZED)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE orvanta_test_environment ${ARG_LINKS} GTest::gmock GTest::gtest_main)
  orvanta_warnings(${name})
  orvanta_test_code(${name})
  target_precompile_headers(${name} REUSE_FROM orvanta_test_support)
  if(NOT ARG_LABELS)
    set(ARG_LABELS ${name})
  endif()
  if(ARG_SANITIZED)
    add_dependencies(sanitized_tests ${name})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 300
    DISCOVERY_TIMEOUT 60)
endfunction()

# Adds every direct sub-folder of <dir> that has a CMakeLists.txt, in name order.
function(orvanta_add_child_folders dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${dir}/${child} AND EXISTS ${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# orvanta_linux_backend(<name> SOURCES ... [PUBLIC_LINKS ...] [PRIVATE_LINKS ...])
# A library of real Linux backends; the application links every one of them.
function(orvanta_linux_backend name)
  orvanta_library(${name} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY ORVANTA_LINUX_BACKENDS ${name})
endfunction()

# orvanta_wrapped_test(<name> <wrapper> SOURCES ... [LINKS ...] [LABELS <label>] [COST <seconds>])
# A test program run whole by a wrapper script from tests/support/ that starts
# the real services it talks to (a private bus with a keyring daemon, Xvfb
# servers) around it. Not part of the sanitizer build.
function(orvanta_wrapped_test name wrapper)
  cmake_parse_arguments(ARG "" "COST" "SOURCES;LINKS;LABELS" ${ARGN})
  if(ORVANTA_SANITIZED_TESTS_ONLY)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE orvanta_test_environment ${ARG_LINKS} GTest::gtest GTest::gtest_main)
  orvanta_warnings(${name})
  orvanta_test_code(${name})
  target_precompile_headers(${name} REUSE_FROM orvanta_test_support)
  if(NOT ARG_LABELS)
    set(ARG_LABELS ${name})
  endif()
  add_test(NAME ${name}
    COMMAND ${PROJECT_SOURCE_DIR}/tests/support/${wrapper} $<TARGET_FILE:${name}>
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 120)
  # A long program says about how many seconds it runs: ctest starts the
  # costliest tests first, and a fresh checkout has no record of earlier runs.
  if(ARG_COST)
    set_tests_properties(${name} PROPERTIES COST ${ARG_COST})
  endif()
endfunction()

# orvanta_link_qt(<target> <module>...)   e.g. orvanta_link_qt(orvanta_runtime_qt Core)
# The one way a target gets Qt: links the Qt 6 modules and defines
# QT_NO_SIGNALS_SLOTS_KEYWORDS, so `signals`, `slots` and `emit` are not macros
# (GLib and other C headers use them as names). A library passes both on to
# whatever links it; an executable keeps them to itself.
function(orvanta_link_qt target)
  if(NOT ARGN)
    message(FATAL_ERROR "orvanta_link_qt(${target}) names no Qt module")
  endif()
  find_package(Qt6 REQUIRED COMPONENTS ${ARGN})
  get_target_property(type ${target} TYPE)
  set(scope PUBLIC)
  if(type STREQUAL "EXECUTABLE")
    set(scope PRIVATE)
  elseif(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  endif()
  foreach(module IN LISTS ARGN)
    target_link_libraries(${target} ${scope} Qt6::${module})
  endforeach()
  target_compile_definitions(${target} ${scope} QT_NO_SIGNALS_SLOTS_KEYWORDS)
endfunction()
