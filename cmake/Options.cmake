# Language level, warnings, build types and where the products go.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Release, Debug or Checked" FORCE)
endif()
set(CMAKE_CXX_FLAGS_RELEASE "-O2")
set(CMAKE_CXX_FLAGS_DEBUG "-O0 -g")
set(CMAKE_CXX_FLAGS_CHECKED "-O1 -g1")

option(TARNWICK_WERROR "Treat warnings as errors" OFF)
option(TARNWICK_FUZZABLE "Let AFL++ drive the tools" OFF)
set(TARNWICK_SANITIZE "" CACHE STRING "The list for -fsanitize=")

# The fork server comes before the options below: it must not be instrumented itself.
if(TARNWICK_FUZZABLE)
  add_library(fork_server STATIC tests/fuzz/ForkServer.cpp tests/fuzz/ForkServerMain.cpp)
  target_compile_options(fork_server PRIVATE -O2 -fPIC -Wall -Wextra)
  link_libraries(fork_server)
  # Programs only, and not through CMAKE_EXE_LINKER_FLAGS: the checks that configuring compiles
  # would link with it too, and then find no threads for want of a __wrap_main.
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:LINKER:--wrap=main>")
  add_compile_options(-fsanitize-coverage=trace-pc)
endif()

add_compile_options(-Wall -Wextra -Wno-multichar -Wno-missing-field-initializers
                    -fdebug-prefix-map=${CMAKE_BINARY_DIR}=.)
if(TARNWICK_WERROR)
  add_compile_options(-Werror)
endif()
if(TARNWICK_SANITIZE)
  add_compile_options(-fsanitize=${TARNWICK_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${TARNWICK_SANITIZE})
endif()

# With relative paths, checkouts in different folders share one cache.
find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1
                                  ${CCACHE})
endif()

set(TARNWICK_BIN ${CMAKE_BINARY_DIR}/bin)
set(TARNWICK_APPS ${CMAKE_BINARY_DIR}/apps)
