# The compilers of a release build are optimized by a profile of their own work.
#
# A second build, build/profile, makes the compilers with counters. scripts/train-profile.py runs
# them on generated C and C++ and on tests/programs, and puts the counts beside the objects of this
# build. GCC then inlines and lays out the code of everything that the compilers link by those
# counts, at -O3, and links each compiler as one whole program. Objects of the same libraries keep
# their machine code beside it, so that the other tools and the tests link them as usual.
#
# The profile is taken when the build has none, when the training or this file changes, and on
# `make profile`; the objects depend on its stamp, so a new profile rebuilds them. Between two
# profiles the sources move on: a function that has changed since keeps no counts and is optimized
# as without a profile, and a new file has none. A stale profile costs speed, never correctness.
#
# The counts name each function by the path of its file, so both builds compile the same paths:
# the second build includes through the areas of this one, and ccache keeps absolute paths for
# these objects. It still caches them, keyed by the counts as well.

# Only a release build, and never one with sanitizers or the fuzzer's coverage.
set(_profile_possible OFF)
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT TARNWICK_SANITIZE AND NOT TARNWICK_FUZZABLE)
  set(_profile_possible ON)
endif()
option(TARNWICK_PROFILE_GUIDED "Optimize the compilers by a profile of their work (Release only)"
       ${_profile_possible})
# "generate" in build/profile, which makes the compilers that take the profile. Not forced, so that
# build/profile stays what it is when its own build configures it again.
set(TARNWICK_PROFILE_PHASE "" CACHE STRING "\"generate\" in the build that takes the profile")
mark_as_advanced(TARNWICK_PROFILE_PHASE)

set(TARNWICK_PROFILING OFF)
if(TARNWICK_PROFILE_GUIDED AND _profile_possible)
  set(TARNWICK_PROFILING ON)
endif()

# Only the compilers are linked as whole programs; every other link takes the machine code.
if(TARNWICK_PROFILING AND NOT TARNWICK_PROFILE_PHASE STREQUAL "generate")
  add_link_options("$<$<NOT:$<BOOL:$<TARGET_PROPERTY:TARNWICK_WHOLE_PROGRAM>>>:-fno-lto>")
endif()

# The libraries of ours that a target links, itself included, in the order first met.
function(_tarnwick_link_closure result)
  set(closure)
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending target)
    if(NOT TARGET ${target} OR target IN_LIST closure)
      continue()
    endif()
    get_target_property(imported ${target} IMPORTED)
    get_target_property(type ${target} TYPE)
    if(imported OR type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    list(APPEND closure ${target})
    get_target_property(links ${target} LINK_LIBRARIES)
    if(links)
      list(APPEND pending ${links})
    endif()
  endwhile()
  set(${result} ${closure} PARENT_SCOPE)
endfunction()

# The training, in build/profile, whose stamp the optimized objects depend on.
function(_tarnwick_profile_training stamp compilers)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(profile ${CMAKE_BINARY_DIR}/profile)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${profile} -G ${CMAKE_GENERATOR}
            -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
            -DCMAKE_BUILD_TYPE=Release -DTARNWICK_PROFILE_PHASE=generate
            -DTARNWICK_AREAS=${TARNWICK_AREAS} --log-level=WARNING
    COMMAND ${CMAKE_COMMAND} --build ${profile} --target ${compilers}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/train-profile.py ${profile}
            --into ${CMAKE_BINARY_DIR}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/train-profile.py ${CMAKE_SOURCE_DIR}/bench/ordinary.py
            ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMENT "Profiling the compilers at work"
    VERBATIM)
  add_custom_target(compiler-profile DEPENDS ${stamp})
endfunction()

# tarnwick_profile_guided(compilers...): optimizes the compilers and all they link by the profile.
function(tarnwick_profile_guided)
  if(NOT TARNWICK_PROFILING)
    return()
  endif()
  _tarnwick_link_closure(closure ${ARGN})
  set(stamp ${CMAKE_BINARY_DIR}/profile/trained.stamp)
  if(TARNWICK_PROFILE_PHASE STREQUAL "generate")
    # The training runs several compilers at once, which all add to the same counts.
    set(compile_options -O3 -fprofile-generate -fprofile-reproducible=parallel-runs)
    set(link_options -fprofile-generate)
  else()
    # A stale profile is expected: GCC drops the counts of what changed and carries on. Without
    # -fprofile-correction it would warn of a changed function that unchanged ones call, and stop at
    # counts that no longer add up. What the training never ran is optimized as without a profile,
    # not for size, since no training reaches every path that users take. At -O3, GCC 12 warns of
    # overlapping copies in std::string's operator+, wrongly.
    set(compile_options -O3 -fprofile-use -fprofile-correction -fprofile-partial-training
                        -Wno-missing-profile -Wno-coverage-mismatch -flto=auto -ffat-lto-objects
                        -Wno-restrict)
    set(link_options -O3 -flto=auto)
    _tarnwick_profile_training(${stamp} "${ARGN}")
  endif()
  set(launcher)
  if(CCACHE)
    set(launcher env CCACHE_BASEDIR= CCACHE_NOHASHDIR=1 ${CCACHE})
  endif()
  foreach(target ${closure})
    target_compile_options(${target} PRIVATE ${compile_options})
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${launcher}")
    if(TARNWICK_PROFILE_PHASE STREQUAL "generate")
      continue()
    endif()
    add_dependencies(${target} compiler-profile)
    get_target_property(folder ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    list(TRANSFORM sources PREPEND ${folder}/ REGEX "^[^/]")
    set_property(SOURCE ${sources} TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS
                 ${stamp})
  endforeach()
  foreach(compiler ${ARGN})
    target_link_options(${compiler} PRIVATE ${link_options})
    set_target_properties(${compiler} PROPERTIES TARNWICK_WHOLE_PROGRAM ON)
  endforeach()
endfunction()
