# The Windows side: drawl.asi as players install it, the stand-in host built as a
# ScriptHookRDR2.dll of its own, drawl-sim.exe, and the tests that run them under wine.

# Every binary carries its runtime, so neither a player nor wine needs MinGW's DLLs.
set(DRAWL_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)

# --- drawl.asi

# The import library for the host's decorated names, made from our own .def.
set(DRAWL_SCRIPTHOOK_DEF ${CMAKE_CURRENT_SOURCE_DIR}/host/scripthook.def)
set(DRAWL_SCRIPTHOOK_IMPLIB ${CMAKE_CURRENT_BINARY_DIR}/libscripthook.a)
# Named relative to the build folder: dlltool turns the name into symbols of drawl.asi.
add_custom_command(
  OUTPUT ${DRAWL_SCRIPTHOOK_IMPLIB}
  COMMAND ${CMAKE_DLLTOOL} -m i386:x86-64 -d ${DRAWL_SCRIPTHOOK_DEF} -l libscripthook.a
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  DEPENDS ${DRAWL_SCRIPTHOOK_DEF}
  COMMENT "Import library for ScriptHookRDR2.dll")
add_custom_target(scripthook_implib DEPENDS ${DRAWL_SCRIPTHOOK_IMPLIB})

# drawl_symbol_map(TARGET): links the plug-in DLL TARGET with a link map (TARGET.link.map in
# the build folder, its path in the target's property DRAWL_LINK_MAP) and writes from it,
# beside the DLL, its symbol map DLL.map: the RVA of every global in its static storage.
# There the stand-in finds the cells a trace names, so the DLL itself needs no symbol
# table. Never shipped.
set(DRAWL_SYMBOL_MAP_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/cmake/symbol_map.cmake)
function(drawl_symbol_map target)
  set(link_map ${CMAKE_CURRENT_BINARY_DIR}/${target}.link.map)
  set_target_properties(${target} PROPERTIES DRAWL_LINK_MAP ${link_map})
  target_link_options(${target} PRIVATE -Wl,-Map=${link_map})
  # A changed script relinks, so the map is written afresh.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${DRAWL_SYMBOL_MAP_SCRIPT})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DLINK_MAP=${link_map} -DDLL=$<TARGET_FILE_NAME:${target}>
            -DOUTPUT=$<TARGET_FILE:${target}>.map -P ${DRAWL_SYMBOL_MAP_SCRIPT}
    COMMENT "Symbol map of $<TARGET_FILE_NAME:${target}>"
    VERBATIM)
endfunction()

add_library(drawl_asi MODULE ${DRAWL_PLUGIN_SOURCES})
set_target_properties(drawl_asi PROPERTIES OUTPUT_NAME drawl PREFIX "" SUFFIX ".asi")
target_include_directories(drawl_asi PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
add_dependencies(drawl_asi scripthook_implib)
# No export table: without --exclude-all-symbols ld would export every global. No symbol
# table either (cmake/release.cmake): the stand-in reads the symbol map instead.
target_link_options(drawl_asi PRIVATE ${DRAWL_STATIC_RUNTIME} -Wl,--exclude-all-symbols)
target_link_libraries(drawl_asi PRIVATE ${DRAWL_SCRIPTHOOK_IMPLIB})
target_compile_definitions(drawl_asi PRIVATE ${DRAWL_FRAME_CACHE_DEFINITION})
drawl_symbol_map(drawl_asi)

# The same plug-in without its frame cache, never shipped: the wine tests hold its
# timelines to the shipped one's. It keeps its symbol table, and a test holds its symbol map
# to it.
add_library(drawl_nocache_asi MODULE ${DRAWL_PLUGIN_SOURCES})
set_target_properties(drawl_nocache_asi PROPERTIES OUTPUT_NAME drawl-nocache PREFIX "" SUFFIX ".asi"
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
target_include_directories(drawl_nocache_asi PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(drawl_nocache_asi PRIVATE
  $<FILTER:$<TARGET_PROPERTY:drawl_asi,COMPILE_DEFINITIONS>,EXCLUDE,^DRAWL_FRAME_CACHE=> DRAWL_FRAME_CACHE=0)
add_dependencies(drawl_nocache_asi scripthook_implib)
target_link_options(drawl_nocache_asi PRIVATE ${DRAWL_STATIC_RUNTIME} -Wl,--exclude-all-symbols)
target_link_libraries(drawl_nocache_asi PRIVATE ${DRAWL_SCRIPTHOOK_IMPLIB})
drawl_symbol_map(drawl_nocache_asi)

# The recording build: the same plug-in with the recorder in its seam and zlib inside, writing
# what the game answered it beside the game. drawl.asi carries none of it.
add_library(drawl_record_asi MODULE ${DRAWL_PLUGIN_SOURCES} ${DRAWL_RECORDER_SOURCES} ${DRAWL_STATE_SOURCES})
set_target_properties(drawl_record_asi PROPERTIES OUTPUT_NAME drawl-record PREFIX "" SUFFIX ".asi"
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
target_include_directories(drawl_record_asi PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(drawl_record_asi PRIVATE ${DRAWL_FRAME_CACHE_DEFINITION} DRAWL_RECORD=1)
add_dependencies(drawl_record_asi scripthook_implib)
target_link_options(drawl_record_asi PRIVATE ${DRAWL_STATIC_RUNTIME} -Wl,--exclude-all-symbols)
target_link_libraries(drawl_record_asi PRIVATE ${DRAWL_SCRIPTHOOK_IMPLIB} drawl_record_format)
drawl_symbol_map(drawl_record_asi)

# The main job leaves the binary players install in dist/, and beside it the symbol map
# drawl-sim.exe reads when it hosts dist/drawl.asi (never in the zip).
set(DRAWL_DIST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/dist CACHE PATH
    "Where drawl.asi and the release zip go (the wine tests run dist/drawl.asi)")
set(DRAWL_DIST_ASI ${DRAWL_DIST_DIR}/drawl.asi)
add_custom_command(
  OUTPUT ${DRAWL_DIST_ASI} ${DRAWL_DIST_ASI}.map
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DRAWL_DIST_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:drawl_asi> ${DRAWL_DIST_ASI}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:drawl_asi>.map ${DRAWL_DIST_ASI}.map
  DEPENDS drawl_asi
  COMMENT "dist/drawl.asi and its symbol map")
add_custom_target(dist_drawl_asi ALL DEPENDS ${DRAWL_DIST_ASI} ${DRAWL_DIST_ASI}.map)

# --- The stand-in host as ScriptHookRDR2.dll, and drawl-sim.exe

# nlohmann-json is header-only: take the host's copy, and only it, without the rest of the
# host's include directory.
find_path(DRAWL_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(DRAWL_THIRD_PARTY_INCLUDE ${CMAKE_CURRENT_BINARY_DIR}/third_party)
file(MAKE_DIRECTORY ${DRAWL_THIRD_PARTY_INCLUDE})
file(CREATE_LINK ${DRAWL_NLOHMANN_INCLUDE}/nlohmann ${DRAWL_THIRD_PARTY_INCLUDE}/nlohmann SYMBOLIC)

# The DLL carries the stand-in alone; the scenario format and the tools are drawl-sim.exe's.
file(GLOB DRAWL_STAND_IN_SOURCES CONFIGURE_DEPENDS emulator/*.cpp)
file(GLOB DRAWL_STAND_IN_WINDOWS_SOURCES CONFIGURE_DEPENDS emulator/windows/*.cpp)
add_library(stand_in_host MODULE ${DRAWL_STAND_IN_SOURCES} ${DRAWL_STAND_IN_WINDOWS_SOURCES}
                                 emulator/windows/ScriptHookRDR2.def)
set_target_properties(stand_in_host PROPERTIES OUTPUT_NAME ScriptHookRDR2 PREFIX "")
target_include_directories(stand_in_host PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_options(stand_in_host PRIVATE ${DRAWL_STATIC_RUNTIME})
target_link_libraries(stand_in_host PRIVATE ntdll)

# The world and the line catalogue the scenario format builds with; the linker takes only
# those from the stand-in's sources (wine.apart shows the program holds no stand-in).
add_library(drawl_stand_in_parts STATIC ${DRAWL_STAND_IN_SOURCES})
target_include_directories(drawl_stand_in_parts PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB DRAWL_SCENARIO_SOURCES CONFIGURE_DEPENDS scenario/*.cpp)
file(GLOB DRAWL_TOOLS_SOURCES CONFIGURE_DEPENDS sim/*.cpp)
list(FILTER DRAWL_TOOLS_SOURCES EXCLUDE REGEX "/sim/main(_windows)?\\.cpp$")
add_executable(drawl-sim sim/main_windows.cpp ${DRAWL_TOOLS_SOURCES} ${DRAWL_SCENARIO_SOURCES})
target_include_directories(drawl-sim SYSTEM PRIVATE ${DRAWL_THIRD_PARTY_INCLUDE})
target_link_libraries(drawl-sim PRIVATE drawl_stand_in_parts drawl_record_format)
target_link_options(drawl-sim PRIVATE ${DRAWL_STATIC_RUNTIME})
add_dependencies(drawl-sim stand_in_host drawl_asi drawl_nocache_asi drawl_record_asi)

include(tests/wine/wine_tests.cmake)

include(cmake/release.cmake)
