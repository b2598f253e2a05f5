function(game_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter
                                           -Wno-missing-field-initializers)
  # Optimised across files at the link, GCC 12 inlines std::string's concatenation deep enough
  # to warn of a copy past any object's size on lengths it cannot bound; no such copy exists.
  if(CMAKE_INTERPROCEDURAL_OPTIMIZATION AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_options(${target} PRIVATE -Wno-stringop-overflow)
  endif()
endfunction()
