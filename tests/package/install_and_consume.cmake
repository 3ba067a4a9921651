# Installs the library as a Debian package does (prefix /usr, the multiarch
# library folder, staged under DESTDIR), then builds and runs a consumer from
# the staged tree through find_package(pemblor) and through pkg-config alone.
#
# The install tree is configured for the library alone; the library itself is
# the one the suite has just built (the file, its soname link and its
# linker name link), placed where that tree's install step takes it
# from, so the test costs seconds rather than a second build of the models.
#
# Arguments: PROJECT (the library's source folder), SOURCE (this folder),
# BUILD_TYPE, LIBRARY_FILE, SONAME_FILE, LINKER_FILE, WORK (scratch folder),
# CXX, VERSION (the project's version, which <pemblor/version.h> must give).
set(libdir lib/x86_64-linux-gnu)
set(stage ${WORK}/stage)
set(usr ${stage}/usr)
file(REMOVE_RECURSE ${WORK})

execute_process(COMMAND ${CMAKE_COMMAND} -S ${PROJECT} -B ${WORK}/tree -G "Unix Makefiles"
                        -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
                        -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=${libdir}
                        -DPEMBLOR_BUILD_TESTS=OFF -DPEMBLOR_BUILD_EXAMPLES=OFF
                        -DPEMBLOR_BUILD_BENCH=OFF
                COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
file(COPY ${LIBRARY_FILE} ${SONAME_FILE} ${LINKER_FILE} DESTINATION ${WORK}/tree)
set(ENV{DESTDIR} ${stage})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${WORK}/tree COMMAND_ERROR_IS_FATAL ANY
                OUTPUT_QUIET)
unset(ENV{DESTDIR})
foreach(installed ${libdir}/libpemblor.so.1 ${libdir}/pkgconfig/pemblor.pc
                  ${libdir}/cmake/pemblor/pemblorConfig.cmake include/pemblor/CurlClient.h
                  include/pemblor/version.h include/pemblor/model/ModelBase.h)
  if(NOT EXISTS ${usr}/${installed})
    message(FATAL_ERROR "not installed: /usr/${installed}")
  endif()
endforeach()
set(ENV{LD_LIBRARY_PATH} ${usr}/${libdir})

# find_package, as a CMake project of the host finds the package.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/consumer -B ${WORK}/cmake
                        -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${usr}
                COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/cmake COMMAND_ERROR_IS_FATAL ANY
                OUTPUT_QUIET)
# The consumer runs and tells the version of the headers it was built with.
function(run_consumer program)
  execute_process(COMMAND ${program} OUTPUT_VARIABLE said COMMAND_ERROR_IS_FATAL ANY)
  if(NOT said STREQUAL "consumer ok, pemblor ${VERSION}\n")
    message(FATAL_ERROR "${program} said: ${said}")
  endif()
endfunction()
run_consumer(${WORK}/cmake/consumer)

# pkg-config: its flags alone build the consumer. They name the staged tree,
# one include folder, and no definition.
set(ENV{PKG_CONFIG_PATH} ${usr}/${libdir}/pkgconfig)
execute_process(COMMAND pkg-config --cflags --libs pemblor OUTPUT_VARIABLE flags
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(flags UNIX_COMMAND "${flags}")
foreach(flag IN LISTS flags)
  if(flag MATCHES "^-I(.*)")
    file(REAL_PATH ${CMAKE_MATCH_1} folder)
    if(NOT folder STREQUAL "${usr}/include" AND NOT folder MATCHES "^/usr/include")
      message(FATAL_ERROR "pkg-config hands out the include folder ${CMAKE_MATCH_1}")
    endif()
  elseif(flag MATCHES "^-L(.*)")
    file(REAL_PATH ${CMAKE_MATCH_1} folder)
    if(NOT folder STREQUAL "${usr}/${libdir}")
      message(FATAL_ERROR "pkg-config names the library folder ${CMAKE_MATCH_1}")
    endif()
  elseif(flag MATCHES "^-D|boost")
    message(FATAL_ERROR "pkg-config imposes ${flag}")
  endif()
endforeach()
execute_process(COMMAND ${CXX} -std=c++17 ${SOURCE}/consumer/main.cpp ${flags} -o ${WORK}/pc-consumer
                COMMAND_ERROR_IS_FATAL ANY)
run_consumer(${WORK}/pc-consumer)
