# Copies of the plug-in built from its own sources with other compile definitions, for the
# programs that compare builds (the frame cache on and off, say).

# drawl_plugin_library(NAME [LIKE target] [DEFINITIONS def...]): the plug-in as a static
# library, with the compile definitions of the LIKE target but for its DRAWL_FRAME_CACHE (so a
# copy without the cache stays the same code however the original is built), then DEFINITIONS.
function(drawl_plugin_library name)
  cmake_parse_arguments(PARSE_ARGV 1 copy "" "LIKE" "DEFINITIONS")
  add_library(${name} STATIC ${DRAWL_PLUGIN_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(copy_LIKE)
    target_compile_definitions(${name}
      PRIVATE $<FILTER:$<TARGET_PROPERTY:${copy_LIKE},COMPILE_DEFINITIONS>,EXCLUDE,^DRAWL_FRAME_CACHE=>
      INTERFACE $<FILTER:$<TARGET_PROPERTY:${copy_LIKE},INTERFACE_COMPILE_DEFINITIONS>,EXCLUDE,^DRAWL_FRAME_CACHE=>)
  endif()
  target_compile_definitions(${name} PUBLIC ${copy_DEFINITIONS})
endfunction()

# drawl_renamed_plugin(NAME PREFIX prefix [DEFINITIONS def...]): the plug-in as a static
# library in which every global symbol it defines carries PREFIX (drawlEntry becomes
# <prefix>drawlEntry, speechRequest <prefix>speechRequest), so several copies link into one
# program. What it imports (the host's functions, GetTickCount, rand) keeps its name, so all
# copies talk to the same stand-in. Built without the developer's explain hooks; the library
# before renaming is the target NAME_unrenamed, for compile options of its own (a fuzzer's
# instrumentation, say). Link NAME and declare what you use under its new name: the entry
# extern "C", as the plug-in defines it, and a variable of the global namespace as a plain
# extern, since such names are not mangled (extern SpeechRequest <prefix>speechRequest;).
function(drawl_renamed_plugin name)
  cmake_parse_arguments(PARSE_ARGV 1 copy "" "PREFIX" "DEFINITIONS")
  if(NOT copy_PREFIX)
    message(FATAL_ERROR "drawl_renamed_plugin(${name}) needs a PREFIX")
  endif()
  drawl_plugin_library(${name}_unrenamed DEFINITIONS ${copy_DEFINITIONS})
  target_compile_options(${name}_unrenamed PRIVATE -UDRAWL_EXPLAIN)
  set(renamed ${CMAKE_CURRENT_BINARY_DIR}/lib${name}.a)
  add_custom_command(
    OUTPUT ${renamed}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DOBJCOPY=${CMAKE_OBJCOPY} -DPREFIX=${copy_PREFIX}
            -DINPUT=$<TARGET_FILE:${name}_unrenamed> -DOUTPUT=${renamed}
            -P ${PROJECT_SOURCE_DIR}/cmake/rename_symbols.cmake
    DEPENDS ${name}_unrenamed ${PROJECT_SOURCE_DIR}/cmake/rename_symbols.cmake
    COMMENT "Plug-in copy ${name}: global symbols prefixed with ${copy_PREFIX}")
  add_custom_target(${name}_rename DEPENDS ${renamed})
  add_library(${name} INTERFACE)
  add_dependencies(${name} ${name}_rename)
  target_link_libraries(${name} INTERFACE ${renamed})
  target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
endfunction()
