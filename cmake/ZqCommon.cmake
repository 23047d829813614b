# Common compile settings for every target of the project.
function(zq_settings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ZQ_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(ZQ_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# A libFuzzer build instruments every target for coverage and runs under AddressSanitizer and
# UndefinedBehaviorSanitizer (undefined behaviour stops the run, so the fuzzer keeps the input); only
# the fuzz targets link the fuzzer's main.
if(ZQ_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# zq_library(name [QT] DEPS ...): a static library from every .cpp of the calling folder.
function(zq_library name)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PUBLIC Qt6::Widgets)
  endif()
  zq_settings(${name})
endfunction()

# zq_test(name LABEL label [QT] [SHARDS n] DEPS ...): one GoogleTest executable from every .cpp of
# the folder. With SHARDS, ctest runs it as n tests name_1of<n>.., each a share of its cases
# (GoogleTest's own sharding), so that no single run of a long executable nears the time-out on a
# loaded machine.
find_package(GTest QUIET)
function(zq_test name)
  cmake_parse_arguments(ARG "QT" "LABEL;SHARDS" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    # GUI tests act as the operator does, with QTest's key and mouse events.
    target_link_libraries(${name} PRIVATE Qt6::Widgets Qt6::Test)
  endif()
  zq_settings(${name})
  set(env "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;ZQ_TEST_SRC=${CMAKE_CURRENT_SOURCE_DIR}")
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" ENVIRONMENT "${env}" TIMEOUT 600)
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(i RANGE ${last})
    math(EXPR n "${i} + 1")
    set(test ${name}_${n}of${ARG_SHARDS})
    add_test(NAME ${test} COMMAND ${name})
    set_tests_properties(${test} PROPERTIES LABELS "${ARG_LABEL}"
      ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${i}" TIMEOUT 600)
  endforeach()
endfunction()
