# The system tests: Python unittest modules in system/, registered by a suite NAME each, and each
# TestCase class in one a CTest test of its own, NAME.CLASS, labelled NAME. One class runs alone
# with `ctest -R '^edges\.JobControl$'`, a suite's classes together with `ctest -L '^edges$'`.
#
# The classes are read from the module each time CTest starts, as gtest_discover_tests reads a
# GoogleTest program's cases before its tests run, so there is no list of them to keep: a class
# added to a module is a test on the next run, with nothing to configure or build first.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(bigcalc_system_tests_template [==[
execute_process(COMMAND "@python@" list_classes.py "@module@" WORKING_DIRECTORY "@folder@"
                OUTPUT_VARIABLE classes RESULT_VARIABLE failed)
if(failed)
  # The module whole, which fails as its import did and shows why.
  add_test("@name@" "@python@" -m unittest -v "@module@")
  set_tests_properties("@name@" PROPERTIES @properties@)
else()
  string(REGEX MATCHALL "[^\n]+" classes "${classes}")
  foreach(class IN LISTS classes)
    add_test("@name@.${class}" "@python@" -m unittest -v "@module@.${class}")
    set_tests_properties("@name@.${class}" PROPERTIES @properties@)
  endforeach()
endif()
]==])

# bigcalc_add_system_tests(NAME MODULE [ENVIRONMENT VAR=VALUE...] [PROPERTIES PROP VALUE...])
# gives each test of MODULE's classes the environment (generator expressions allowed) and the
# test properties (TIMEOUT, RESOURCE_LOCK, FIXTURES_REQUIRED, each with a single value).
function(bigcalc_add_system_tests name module)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "ENVIRONMENT;PROPERTIES")
  # Python by its path: as a target, CMake would run it under a cross build's emulator.
  set(python ${Python3_EXECUTABLE})
  set(folder ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/system)
  set(properties "WORKING_DIRECTORY [=[${folder}]=] LABELS [=[${name}]=]")
  if(arg_ENVIRONMENT)
    string(APPEND properties " ENVIRONMENT [=[${arg_ENVIRONMENT}]=]")
  endif()
  foreach(item IN LISTS arg_PROPERTIES)
    string(APPEND properties " [=[${item}]=]")
  endforeach()
  string(CONFIGURE "${bigcalc_system_tests_template}" script @ONLY)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/system_tests/${name}.cmake)
  file(GENERATE OUTPUT ${file} CONTENT "${script}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
