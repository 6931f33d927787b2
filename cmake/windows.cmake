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

add_library(drawl_asi MODULE ${DRAWL_PLUGIN_SOURCES})
set_target_properties(drawl_asi PROPERTIES OUTPUT_NAME drawl PREFIX "" SUFFIX ".asi")
target_include_directories(drawl_asi PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
add_dependencies(drawl_asi scripthook_implib)
# No export table: without --exclude-all-symbols ld would export every global. The COFF
# symbol table stays (no -s), so the stand-in can find the two speech records by name.
target_link_options(drawl_asi PRIVATE ${DRAWL_STATIC_RUNTIME} -Wl,--exclude-all-symbols)
target_link_libraries(drawl_asi PRIVATE ${DRAWL_SCRIPTHOOK_IMPLIB})
target_compile_definitions(drawl_asi PRIVATE ${DRAWL_FRAME_CACHE_DEFINITION})

# The same plug-in without its frame cache, never shipped: the wine tests hold its
# timelines to the shipped one's.
add_library(drawl_nocache_asi MODULE ${DRAWL_PLUGIN_SOURCES})
set_target_properties(drawl_nocache_asi PROPERTIES OUTPUT_NAME drawl-nocache PREFIX "" SUFFIX ".asi"
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
target_include_directories(drawl_nocache_asi PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(drawl_nocache_asi PRIVATE
  $<FILTER:$<TARGET_PROPERTY:drawl_asi,COMPILE_DEFINITIONS>,EXCLUDE,^DRAWL_FRAME_CACHE=> DRAWL_FRAME_CACHE=0)
add_dependencies(drawl_nocache_asi scripthook_implib)
target_link_options(drawl_nocache_asi PRIVATE ${DRAWL_STATIC_RUNTIME} -Wl,--exclude-all-symbols)
target_link_libraries(drawl_nocache_asi PRIVATE ${DRAWL_SCRIPTHOOK_IMPLIB})

# The main job leaves the binary players install in dist/.
set(DRAWL_DIST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/dist CACHE PATH
    "Where drawl.asi and the release zip go (the wine tests run dist/drawl.asi)")
set(DRAWL_DIST_ASI ${DRAWL_DIST_DIR}/drawl.asi)
add_custom_command(
  OUTPUT ${DRAWL_DIST_ASI}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DRAWL_DIST_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:drawl_asi> ${DRAWL_DIST_ASI}
  DEPENDS drawl_asi
  COMMENT "dist/drawl.asi")
add_custom_target(dist_drawl_asi ALL DEPENDS ${DRAWL_DIST_ASI})

# --- The stand-in host as ScriptHookRDR2.dll, and drawl-sim.exe

# nlohmann-json is header-only: take the host's copy, and only it, without the rest of the
# host's include directory.
find_path(DRAWL_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(DRAWL_THIRD_PARTY_INCLUDE ${CMAKE_CURRENT_BINARY_DIR}/third_party)
file(MAKE_DIRECTORY ${DRAWL_THIRD_PARTY_INCLUDE})
file(CREATE_LINK ${DRAWL_NLOHMANN_INCLUDE}/nlohmann ${DRAWL_THIRD_PARTY_INCLUDE}/nlohmann SYMBOLIC)

file(GLOB DRAWL_EMULATOR_SOURCES CONFIGURE_DEPENDS emulator/*.cpp emulator/windows/*.cpp)
add_library(stand_in_host MODULE ${DRAWL_EMULATOR_SOURCES} emulator/windows/ScriptHookRDR2.def)
set_target_properties(stand_in_host PROPERTIES OUTPUT_NAME ScriptHookRDR2 PREFIX "")
target_include_directories(stand_in_host PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_include_directories(stand_in_host SYSTEM PRIVATE ${DRAWL_THIRD_PARTY_INCLUDE})
target_link_options(stand_in_host PRIVATE ${DRAWL_STATIC_RUNTIME})
target_link_libraries(stand_in_host PRIVATE ntdll)

add_executable(drawl-sim sim/main_windows.cpp)
target_link_options(drawl-sim PRIVATE ${DRAWL_STATIC_RUNTIME})
add_dependencies(drawl-sim stand_in_host drawl_asi drawl_nocache_asi)

include(tests/wine/wine_tests.cmake)

include(cmake/release.cmake)
