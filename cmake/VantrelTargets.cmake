# Shared settings for every target of our own.

function(vantrel_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(VANTREL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# vantrel_library(NAME SOURCES ... [LINKS ...] [PRIVATE ...])
# A static library whose headers are included by path from the source root.
# LINKS are the libraries its headers need (its users get them too); PRIVATE
# the ones only its sources use.
function(vantrel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PRIVATE" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  vantrel_target_defaults(${name})
  if(ARG_LINKS)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  endif()
  if(ARG_PRIVATE)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE})
  endif()
endfunction()

# vantrel_gtest(NAME SOURCES ... LINKS ...)
# A GoogleTest program run by ctest, labelled "lib" (library tests, also run
# under the sanitizers). Each test gets a fresh XDG and temp folder from the
# shared test main.
# ONE_ENTRY: the whole program is one ctest entry (one process), for programs
# whose fixture is made once per program (a server started on first use);
# otherwise each case runs as its own process.
function(vantrel_gtest name)
  cmake_parse_arguments(ARG "ONE_ENTRY" "" "SOURCES;LINKS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  vantrel_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} vantrel_test_main GTest::gtest GTest::gmock)
  set(labels lib ${ARG_LABELS})
  if(ARG_ONE_ENTRY)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
      LABELS "${labels}" ENVIRONMENT "VANTREL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  else()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES LABELS "${labels}" ENVIRONMENT "VANTREL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()

# vantrel_qttest(NAME SOURCES ... LINKS ...)
# A Qt Test program for widgets, run offscreen and labelled "ui".
function(vantrel_qttest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  vantrel_target_defaults(${name})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} Qt6::Test Qt6::Widgets)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS ui
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VANTREL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
