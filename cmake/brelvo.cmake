# Helpers shared by every module's CMakeLists.txt.

# brelvo_find_modules(<out-var> <src-dir>)
#   The module folders below <src-dir>, relative to it ("base", "platform/net"):
#   each folder holding a CMakeLists.txt, or one level down in a folder that
#   only groups module folders. Anything else stops the configure with a message
#   naming the folder, so a new module is never left out unnoticed.
function(brelvo_find_modules out src)
  set(found)
  file(GLOB tops LIST_DIRECTORIES true RELATIVE ${src} ${src}/*)
  list(SORT tops)
  foreach(t ${tops})
    if(NOT IS_DIRECTORY ${src}/${t})
      continue()
    endif()
    if(EXISTS ${src}/${t}/CMakeLists.txt)
      list(APPEND found ${t})
      continue()
    endif()
    file(GLOB subs LIST_DIRECTORIES true RELATIVE ${src}/${t} ${src}/${t}/*)
    list(SORT subs)
    if(NOT subs)
      message(FATAL_ERROR "src/${t} is empty: remove it, or give it a CMakeLists.txt to make it a module")
    endif()
    foreach(s ${subs})
      if(IS_DIRECTORY ${src}/${t}/${s} AND EXISTS ${src}/${t}/${s}/CMakeLists.txt)
        list(APPEND found ${t}/${s})
      else()
        message(FATAL_ERROR "src/${t}/${s} is not part of a module: src/${t} has no CMakeLists.txt, so each "
                            "entry in it must be a module folder with its own CMakeLists.txt")
      endif()
    endforeach()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# brelvo_library(<name> SOURCES ... [DEPS ...] [QT])
#   One static library per folder under src/. Public headers sit at the
#   folder's top; everything includes them as "<module>/<header>.h" from src/.
function(brelvo_library name)
  cmake_parse_arguments(A "QT" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
  if(A_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets)
  endif()
endfunction()

# brelvo_test(<module> SOURCES ... DEPS ...)
#   One GoogleTest executable per module, labelled with the module's name so
#   that `ctest -L <module>` runs just that module. The platform's test main
#   starts the toolkit offscreen and fails a test on an unanswered modal box.
function(brelvo_test module)
  if(NOT BRELVO_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  set(exe test_${module})
  add_executable(${exe} ${A_SOURCES})
  target_link_libraries(${exe} PRIVATE ${A_DEPS} platform_testing GTest::gtest GTest::gmock)
  target_compile_definitions(${exe} PRIVATE
    BRELVO_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
    BRELVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    BRELVO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${exe}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${module}
               ENVIRONMENT QT_QPA_PLATFORM=offscreen
               TIMEOUT 300)
endfunction()

# brelvo_fuzz(<name> SOURCES ... DEPS ...)
#   A libFuzzer target, built only in the clang fuzz build. scripts/test runs
#   each for a bounded time, seeded from tests/fixtures/fuzz/<name>/ and
#   tests/fixtures/<name>/ when present.
function(brelvo_fuzz name)
  if(NOT BRELVO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(fuzz_${name} ${A_SOURCES})
  target_link_libraries(fuzz_${name} PRIVATE ${A_DEPS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY BRELVO_FUZZ_TARGETS fuzz_${name})
endfunction()

# brelvo_bench(<name> SOURCES ... DEPS ...)
function(brelvo_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${A_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${A_DEPS} benchmark::benchmark)
endfunction()
