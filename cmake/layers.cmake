# The layers of the code as the compiler sees them.
#
# Every target gets an include root of its own: a folder of links to exactly the source
# folders it may include, so "board/hex.h" resolves only where board/ is allowed, and
# "platform/sdl/sdl_platform.h" resolves nowhere in game code. Game targets also see a
# folder of stand-in SDL, SQLite and fontconfig headers that stop the build, placed before
# the system folders, so <sqlite3.h> is refused there too.

set(AMBREL_LAYERS_DIR ${CMAKE_BINARY_DIR}/layers)

# Warnings for one of our targets; errors too when AMBREL_WERROR is on (CI).
# -Wrestrict is left out: GCC 12 reports "literal" + std::string as an overlapping copy in
# optimised builds (GCC bug 105329), in code that is correct.
set(AMBREL_WARNINGS -Wall -Wextra -Wpedantic -Wshadow $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>
  $<$<BOOL:${AMBREL_WERROR}>:-Werror>)
function(ambrel_warnings target)
  target_compile_options(${target} PRIVATE ${AMBREL_WARNINGS})
endfunction()

# ambrel_include_root(<name> <folder or file>...): makes layers/<name> with links to them.
function(ambrel_include_root name)
  set(dir ${AMBREL_LAYERS_DIR}/${name})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  foreach(entry IN LISTS ARGN)
    # Whole folders only: a single file let through is how a circle between two folders
    # creeps back in, one "shared value type" at a time.
    if(NOT IS_DIRECTORY ${AMBREL_ROOT}/${entry})
      message(FATAL_ERROR "layer ${name}: ${entry} is not a folder; a layer sees whole folders")
    endif()
    get_filename_component(parent ${dir}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${AMBREL_ROOT}/${entry} ${dir}/${entry} SYMBOLIC)
  endforeach()
endfunction()

# The stand-in headers: one for every header of the platform libraries game code must not use.
function(ambrel_make_refused_headers)
  set(dir ${AMBREL_LAYERS_DIR}/refused)
  file(REMOVE_RECURSE ${dir})
  find_path(AMBREL_SDL2_DIR SDL.h PATH_SUFFIXES SDL2)
  set(headers sqlite3.h sqlite3ext.h fontconfig/fontconfig.h SDL.h SDL2/SDL.h)
  if(AMBREL_SDL2_DIR)
    file(GLOB sdl RELATIVE ${AMBREL_SDL2_DIR} ${AMBREL_SDL2_DIR}/*.h)
    foreach(h IN LISTS sdl)
      list(APPEND headers ${h} SDL2/${h})
    endforeach()
  endif()
  foreach(h IN LISTS headers)
    file(WRITE ${dir}/${h} "#error \"${h} is a platform header: game code reaches the platform through engine/ only\"\n")
  endforeach()
endfunction()
ambrel_make_refused_headers()

# ambrel_layer_includes(<target> <layer name> SEES <folder>...): the target compiles with
# the include root of that layer (made once per layer name).
function(ambrel_layer_includes target layer)
  cmake_parse_arguments(A "GAME" "" "SEES" ${ARGN})
  get_property(made GLOBAL PROPERTY AMBREL_ROOT_${layer})
  if(NOT made)
    ambrel_include_root(${layer} ${A_SEES})
    set_property(GLOBAL PROPERTY AMBREL_ROOT_${layer} TRUE)
  endif()
  target_include_directories(${target} PRIVATE ${AMBREL_LAYERS_DIR}/${layer})
  if(A_GAME)
    target_include_directories(${target} BEFORE PRIVATE ${AMBREL_LAYERS_DIR}/refused)
  endif()
endfunction()

# ambrel_game_library(<target> SOURCES <file>... SEES <folder>... [LINKS <target>...]):
# one game folder's library. It sees engine/ and the folders listed (itself and those
# below it), nothing of the platform.
function(ambrel_game_library target)
  cmake_parse_arguments(A "" "" "SOURCES;SEES;LINKS" ${ARGN})
  if(A_SOURCES)
    add_library(${target} STATIC ${A_SOURCES})
    ambrel_warnings(${target})
    ambrel_layer_includes(${target} ${target} GAME SEES ${A_SEES})
    target_link_libraries(${target} PRIVATE ambrel_engine ${A_LINKS})
  else()
    # A folder whose code has not come yet: an empty layer others can already link.
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ambrel_engine ${A_LINKS})
    ambrel_include_root(${target} ${A_SEES})
  endif()
  set_property(GLOBAL PROPERTY AMBREL_SEES_${target} ${A_SEES})
  set_property(GLOBAL APPEND PROPERTY AMBREL_GAME_LIBRARIES ${target})
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/folder_order.cmake)
