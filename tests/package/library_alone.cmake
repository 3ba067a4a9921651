# The library builds without the rest of the project: configured alone it
# defines only the library's targets and is a release build; an example-only
# build brings the fake file service the example runs against, but no tests;
# added to another project with add_subdirectory it defines only the library
# (its options default to off there), leaves the parent's build type alone,
# compiles without -Werror, can leave its install rules out, and a source of
# the parent compiles against pemblor::pemblor.
#
# Arguments: PROJECT (the library's source folder), SOURCE (this folder),
# WORK (scratch folder), CXX.
file(REMOVE_RECURSE ${WORK})

# The targets that a configured tree defines, and its build type.
function(configure_tree name source)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${source} -B ${WORK}/${name} -G "Unix Makefiles"
                          -DCMAKE_CXX_COMPILER=${CXX} ${ARGN}
                  COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/${name} --target help
                  OUTPUT_VARIABLE help COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "\\.\\.\\. [A-Za-z0-9_]+\n" lines "${help}")
  set(targets)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^\\.\\.\\. ([A-Za-z0-9_]+)\n$" "\\1" target "${line}")
    if(NOT target MATCHES "^(all|clean|depend|edit_cache|install|rebuild_cache|list_install_components|test)$")
      list(APPEND targets ${target})
    endif()
  endforeach()
  list(SORT targets)
  set(${name}_targets "${targets}" PARENT_SCOPE)
  file(STRINGS ${WORK}/${name}/CMakeCache.txt type REGEX "^CMAKE_BUILD_TYPE:")
  set(${name}_type "${type}" PARENT_SCOPE)
endfunction()

function(expect what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(FATAL_ERROR "${what}: \"${actual}\", expected \"${expected}\"")
  endif()
endfunction()

configure_tree(alone ${PROJECT} -DPEMBLOR_BUILD_TESTS=OFF -DPEMBLOR_BUILD_EXAMPLES=OFF
               -DPEMBLOR_BUILD_BENCH=OFF)
expect("library alone, targets" "${alone_targets}" "pemblor;pemblor_objects")
expect("library alone, build type" "${alone_type}" "CMAKE_BUILD_TYPE:STRING=Release")

configure_tree(example ${PROJECT} -DPEMBLOR_BUILD_TESTS=OFF -DPEMBLOR_BUILD_EXAMPLES=ON
               -DCMAKE_BUILD_TYPE=Debug)
expect("example without tests, targets" "${example_targets}"
       "backup_flow;pemblor;pemblor_objects;pemblor_test_support")
expect("example without tests, build type" "${example_type}" "CMAKE_BUILD_TYPE:STRING=Debug")

configure_tree(parent ${SOURCE}/consumer -DPEMBLOR_SUBPROJECT=${PROJECT})
expect("subproject, targets" "${parent_targets}" "consumer;pemblor;pemblor_objects")
expect("subproject, parent's build type" "${parent_type}" "CMAKE_BUILD_TYPE:STRING=")
# The parent's own source against the library's build-tree interface.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/parent --target main.o
                COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)

# `at` is what string(FIND) gave; `expected` TRUE or FALSE.
function(expect_found what at expected)
  if(at EQUAL -1)
    set(found FALSE)
  else()
    set(found TRUE)
  endif()
  expect("${what}" ${found} ${expected})
endfunction()

# Warnings are errors only where pemblor is the top-level project.
function(expect_werror what tree expected)
  file(READ ${tree}/CMakeFiles/pemblor_objects.dir/flags.make flags)
  string(FIND "${flags}" "-Werror" at)
  expect_found("${what}, -Werror in ${tree}" ${at} ${expected})
endfunction()
expect_werror("library alone" ${WORK}/alone TRUE)
expect_werror("subproject" ${WORK}/parent/pemblor FALSE)

# A parent may leave pemblor out of its install; by default it is installed.
function(expect_install what tree expected)
  file(READ ${tree}/cmake_install.cmake rules)
  string(FIND "${rules}" "libpemblor" at)
  expect_found("${what}, install rules for pemblor in ${tree}" ${at} ${expected})
endfunction()
expect_install("subproject" ${WORK}/parent/pemblor TRUE)
configure_tree(parent_without_install ${SOURCE}/consumer -DPEMBLOR_SUBPROJECT=${PROJECT}
               -DPEMBLOR_INSTALL=OFF)
expect_install("subproject without install" ${WORK}/parent_without_install/pemblor FALSE)
