# How an area of the tree becomes a library, a tool or a test.
#
# Headers are included by their path from the root, but the root is on no include path. Each area
# offers a folder of its own that holds one link, to the area, so a target sees only the headers of
# the areas that it names and a wrong include is a build error.
#
# The functions take these keywords:
#   SOURCES  file patterns, searched recursively (default: every .cpp below the folder)
#   EXCLUDE  a regular expression for paths to leave out
#   USES     libraries that only the sources need
#   EXPORTS  libraries that the headers need too

# The folder of those links. The profiling build (cmake/ProfileGuided.cmake) includes through the
# links of the build that it serves, so that both compile the same paths.
if(NOT TARNWICK_AREAS)
  set(TARNWICK_AREAS ${CMAKE_BINARY_DIR}/areas)
endif()

function(_tarnwick_sources result patterns exclude)
  if(NOT patterns)
    set(patterns *.cpp)
  endif()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${patterns})
  list(FILTER files EXCLUDE REGEX "(^|/)Inputs/")
  if(exclude)
    list(FILTER files EXCLUDE REGEX "${exclude}")
  endif()
  if(NOT files)  # an area of headers alone
    set(files ${CMAKE_BINARY_DIR}/areas/Empty.cpp)
    file(CONFIGURE OUTPUT ${files} CONTENT "")
  endif()
  set(${result} ${files} PARENT_SCOPE)
endfunction()

function(_tarnwick_offer_headers target)
  file(RELATIVE_PATH area ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(MAKE_C_IDENTIFIER ${area} key)
  set(root ${TARNWICK_AREAS}/${key})
  if(TARNWICK_AREAS STREQUAL "${CMAKE_BINARY_DIR}/areas")
    cmake_path(GET area PARENT_PATH parent)
    file(MAKE_DIRECTORY ${root}/${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${area} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# tarnwick_library(name [OBJECT|SHARED] ...): a library, static unless told otherwise.
function(tarnwick_library name)
  cmake_parse_arguments(arg "OBJECT;SHARED" "EXCLUDE" "SOURCES;USES;EXPORTS" ${ARGN})
  _tarnwick_sources(files "${arg_SOURCES}" "${arg_EXCLUDE}")
  set(kind STATIC)
  if(arg_OBJECT)
    set(kind OBJECT)
  elseif(arg_SHARED)
    set(kind SHARED)
  endif()
  add_library(${name} ${kind} ${files})
  _tarnwick_offer_headers(${name})
  target_link_libraries(${name} PUBLIC ${arg_EXPORTS} PRIVATE ${arg_USES})
endfunction()

# tarnwick_program(name FOLDER dir ...): an executable that lands in the given folder.
function(tarnwick_program name)
  cmake_parse_arguments(arg "" "EXCLUDE;FOLDER" "SOURCES;USES" ${ARGN})
  _tarnwick_sources(files "${arg_SOURCES}" "${arg_EXCLUDE}")
  add_executable(${name} ${files})
  _tarnwick_offer_headers(${name})
  target_link_libraries(${name} PRIVATE ${arg_USES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${arg_FOLDER})
endfunction()

# tarnwick_tool(name ...): a command-line tool in build/bin. Loading the shared C++ library takes
# longer than compiling a small source, so an optimized tool is linked statically, with the
# library code that every run executes kept together (LibraryText.ld).
function(tarnwick_tool name)
  tarnwick_program(${name} FOLDER ${TARNWICK_BIN} ${ARGN})
  if(NOT TARNWICK_SANITIZE)
    set(layout ${CMAKE_SOURCE_DIR}/cmake/LibraryText.ld)
    target_link_options(${name} PRIVATE $<$<CONFIG:Release>:-static>
                        "$<$<CONFIG:Release>:LINKER:-T,${layout}>")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${layout})
  endif()
endfunction()

# tarnwick_compiler(name): the back end in this folder, joined to the shared compiler. The link that
# generates its code (ProfileGuided.cmake) gives each function a section, so that the code that a
# compile without optimization runs can lie together (CompilerText.ld), and, the program being
# static, addresses its data and switch tables directly rather than relative to the code.
function(tarnwick_compiler name)
  tarnwick_tool(${name} USES frontend optimizer compiler_host host formats support)
  if(NOT TARNWICK_SANITIZE)
    set(layout ${CMAKE_SOURCE_DIR}/cmake/CompilerText.ld)
    target_link_options(${name} PRIVATE "$<$<CONFIG:Release>:-ffunction-sections;-fno-pie>"
                        "$<$<CONFIG:Release>:LINKER:-T,${layout}>")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${layout})
  endif()
endfunction()

# tarnwick_unit_test(name ...): a GoogleTest program, by default of every *Test.cpp below.
function(tarnwick_unit_test name)
  cmake_parse_arguments(arg "" "EXCLUDE" "SOURCES;USES" ${ARGN})
  if(NOT arg_SOURCES)
    set(arg_SOURCES *Test.cpp)
  endif()
  find_package(GTest REQUIRED)
  tarnwick_program(${name} FOLDER ${CMAKE_BINARY_DIR}/test-bin SOURCES ${arg_SOURCES}
                   EXCLUDE "${arg_EXCLUDE}" USES ${arg_USES} GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()
