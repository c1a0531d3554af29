cmake_minimum_required(VERSION 3.25)
# Run with cmake -P: declares game folders the way their lists do and checks the order.
# CASE=circle: resolution sees services, which sees resolution back (must be refused);
# CASE=line: the same folders pointing one way (must pass).
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/folder_order.cmake)

function(declare target)
  set_property(GLOBAL PROPERTY AMBREL_SEES_${target} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY AMBREL_GAME_LIBRARIES ${target})
endfunction()

declare(ambrel_board board)
if(CASE STREQUAL "circle")
  declare(ambrel_resolution board resolution services)
else()
  declare(ambrel_resolution board resolution)
endif()
declare(ambrel_pieces board resolution pieces)
declare(ambrel_services board resolution services)
ambrel_check_folder_order()
message(STATUS "folder order: one way")
