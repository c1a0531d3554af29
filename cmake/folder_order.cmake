# The order of the game folders, checked as a whole.

# Fails the configure when a game folder can reach itself again through the folders it
# sees: the compiler refuses an include a layer does not see, and this refuses a circle in
# what the layers see. Called once every game folder is declared.
function(ambrel_check_folder_order)
  get_property(targets GLOBAL PROPERTY AMBREL_GAME_LIBRARIES)
  foreach(start IN LISTS targets)
    string(REGEX REPLACE "^ambrel_" "" home ${start})
    set(frontier ${home})
    set(seen "")
    while(frontier)
      list(POP_FRONT frontier folder)
      get_property(sees GLOBAL PROPERTY AMBREL_SEES_ambrel_${folder})
      foreach(next IN LISTS sees)
        if(next STREQUAL folder)
          continue()
        endif()
        if(next STREQUAL home)
          message(FATAL_ERROR "layers: ${home}/ reaches ${folder}/, which sees ${home}/ back")
        endif()
        if(NOT next IN_LIST seen)
          list(APPEND seen ${next})
          list(APPEND frontier ${next})
        endif()
      endforeach()
    endwhile()
  endforeach()
endfunction()
