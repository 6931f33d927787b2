# Tests of the Windows binaries, run under wine: drawl.asi's own tables, its entry, the symbol
# maps the stand-in reads, and every bundled scenario against the Linux run's timeline.
enable_testing()

set(DRAWL_LINUX_SIM ${CMAKE_CURRENT_SOURCE_DIR}/build/linux/drawl-sim CACHE FILEPATH
    "The Linux drawl-sim whose output the wine runs must match")
set(DRAWL_WINEPREFIX ${CMAKE_CURRENT_BINARY_DIR}/wineprefix)
set(DRAWL_WINE_RUN ${CMAKE_CURRENT_SOURCE_DIR}/tests/wine/wine-run.sh)
set(DRAWL_COMPARE_RUNS ${CMAKE_CURRENT_SOURCE_DIR}/tests/wine/compare-runs.sh)
# As both runners see it from the source directory, and print it.
set(DRAWL_DIST_ASI_RELATIVE dist/drawl.asi)

# What each build imports is listed once, in tests/wine/plugin-imports.txt.
set(DRAWL_PLUGIN_IMPORTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/wine/plugin-imports.txt)
add_test(NAME wine.binary_tables
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/wine/check-binary.sh ${CMAKE_OBJDUMP} ${DRAWL_DIST_ASI}
                 ${DRAWL_PLUGIN_IMPORTS} drawl.asi)

# The Linux build's explanations stay out of what players install.
add_test(NAME wine.no_explain
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/wine/check-no-explain.sh
                 $<TARGET_PROPERTY:drawl_asi,DRAWL_LINK_MAP> ${DRAWL_DIST_ASI} ${CMAKE_CURRENT_SOURCE_DIR})

# The symbol map is written right: drawl-nocache.asi keeps the symbol table to hold it to.
add_test(NAME wine.symbol_map
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/wine/check-symbol-map.sh ${CMAKE_NM} ${CMAKE_OBJDUMP}
                 $<TARGET_FILE:drawl_nocache_asi>)

# The stand-in DLL and drawl-sim.exe each carry their own folders' code only.
add_test(NAME wine.apart
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/wine/check-apart.sh ${CMAKE_NM}
                 $<TARGET_FILE:stand_in_host> $<TARGET_FILE:drawl-sim>)

# The prefix is made once, before any test needs it.
add_test(NAME wine.prefix COMMAND ${DRAWL_WINE_RUN} ${DRAWL_WINEPREFIX} --create)
set_tests_properties(wine.prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 300)

add_test(NAME wine.entry
         COMMAND ${DRAWL_WINE_RUN} ${DRAWL_WINEPREFIX} $<TARGET_FILE:drawl-sim> --plugin ${DRAWL_DIST_ASI_RELATIVE} check-entry
         WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})

# A hundred loads, runs and unloads in one process: no state, handle or memory carried over.
add_test(NAME wine.load_cycles
         COMMAND ${DRAWL_WINE_RUN} ${DRAWL_WINEPREFIX} $<TARGET_FILE:drawl-sim> --plugin ${DRAWL_DIST_ASI_RELATIVE}
                 check-load-cycles scenarios/fight/demo_ambush.json
         WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})

file(GLOB_RECURSE DRAWL_SCENARIOS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scenarios/*.json)
set(DRAWL_COMPARE_ARGS ${CMAKE_CURRENT_SOURCE_DIR} ${DRAWL_LINUX_SIM} ${DRAWL_WINE_RUN} ${DRAWL_WINEPREFIX}
    $<TARGET_FILE:drawl-sim> ${DRAWL_DIST_ASI_RELATIVE})
set(DRAWL_WINE_TESTS wine.entry wine.load_cycles)
foreach(scenario ${DRAWL_SCENARIOS})
  get_filename_component(name ${scenario} NAME_WE)
  add_test(NAME wine.scenario.${name} COMMAND ${DRAWL_COMPARE_RUNS} --must-pass ${DRAWL_COMPARE_ARGS} ${scenario})
  list(APPEND DRAWL_WINE_TESTS wine.scenario.${name})
endforeach()

# The plug-in without its frame cache, under wine, against the Linux build without it, which
# in turn gives the shipped build's output (the cache.scenario tests).
file(RELATIVE_PATH DRAWL_NOCACHE_ASI_RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/drawl-nocache.asi)
foreach(scenario ${DRAWL_SCENARIOS})
  get_filename_component(name ${scenario} NAME_WE)
  add_test(NAME wine.nocache.${name}
           COMMAND ${DRAWL_COMPARE_RUNS} ${CMAKE_CURRENT_SOURCE_DIR} ${DRAWL_LINUX_SIM}-nocache ${DRAWL_WINE_RUN}
                   ${DRAWL_WINEPREFIX} $<TARGET_FILE:drawl-sim> ${DRAWL_NOCACHE_ASI_RELATIVE} ${scenario})
  list(APPEND DRAWL_WINE_TESTS wine.nocache.${name})
endforeach()

# All scenarios in one process: each run loads drawl.asi afresh, so none may inherit
# another's state and the whole output must still match the Linux runner's.
add_test(NAME wine.identity COMMAND ${DRAWL_COMPARE_RUNS} ${DRAWL_COMPARE_ARGS} ${DRAWL_SCENARIOS})
list(APPEND DRAWL_WINE_TESTS wine.identity)

# The wrap table (tests/wrap/rests.tsv) under wine: the same runs, the same output.
add_test(NAME wine.wrap_table
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/wrap/wrap-table.sh wine ${CMAKE_CURRENT_SOURCE_DIR}
                 ${CMAKE_CURRENT_BINARY_DIR}/wrap ${DRAWL_LINUX_SIM} ${DRAWL_WINE_RUN} ${DRAWL_WINEPREFIX}
                 $<TARGET_FILE:drawl-sim> ${DRAWL_DIST_ASI_RELATIVE})
list(APPEND DRAWL_WINE_TESTS wine.wrap_table)

# drawl-sim.exe refuses a plug-in without its symbol map, or with a spoilt one, and says why.
add_test(NAME wine.symbol_map_errors
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/wine/check-map-errors.sh ${CMAKE_CURRENT_SOURCE_DIR}
                 ${DRAWL_WINE_RUN} ${DRAWL_WINEPREFIX} $<TARGET_FILE:drawl-sim> ${DRAWL_DIST_ASI_RELATIVE}
                 scenarios/everyday/quiet_world.json)
list(APPEND DRAWL_WINE_TESTS wine.symbol_map_errors)

# The trace and the picture of a run, with pointers of every kind, as the Linux runner makes them.
add_test(NAME wine.tools
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/wine/compare-tools.sh ${DRAWL_COMPARE_ARGS}
                 scenarios/fight/demo_ambush.json scenarios/gunfire/unseen_fire_line.json)
list(APPEND DRAWL_WINE_TESTS wine.tools)

# The shipped drawl.asi asks the game, call by call, what the pin of the Linux build holds.
add_test(NAME wine.asking_order
         COMMAND ${DRAWL_WINE_RUN} ${DRAWL_WINEPREFIX} $<TARGET_FILE:drawl-sim> --plugin ${DRAWL_DIST_ASI_RELATIVE}
                 asking-order tests/asking_order
         WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
list(APPEND DRAWL_WINE_TESTS wine.asking_order)

# The recording build under wine: a few scenarios, each in a folder of its own, say what they
# say with drawl.asi, and the Linux reader finds the run's lines and calls in each recording.
get_filename_component(DRAWL_LINUX_BUILD ${DRAWL_LINUX_SIM} DIRECTORY)
add_test(NAME wine.recorded_runs
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/record/recorded-runs.sh wine ${CMAKE_CURRENT_SOURCE_DIR}
                 ${CMAKE_CURRENT_BINARY_DIR}/recorded-runs ${DRAWL_LINUX_BUILD}/drawl-record-summary ${DRAWL_WINE_RUN}
                 ${DRAWL_WINEPREFIX} $<TARGET_FILE:drawl-sim> ${DRAWL_DIST_ASI} $<TARGET_FILE:drawl_record_asi>)
list(APPEND DRAWL_WINE_TESTS wine.recorded_runs)

# Bundled scenarios, recorded by drawl-record.asi under wine and by the Linux recording build,
# replay against the shipped drawl.asi under wine and on Linux with the recorded run's lines
# and calls. Each takes a minute of comparing traces, so the first scenario of each folder
# runs here (every one replays on Linux); DRAWL_WINE_REPLAY_ALL=ON runs every bundled one.
option(DRAWL_WINE_REPLAY_ALL "Replay every bundled scenario's recording under wine" OFF)
set(DRAWL_WINE_REPLAYED "")
set(folders_replayed "")
foreach(scenario ${DRAWL_SCENARIOS})
  get_filename_component(folder ${scenario} DIRECTORY)
  if(DRAWL_WINE_REPLAY_ALL OR NOT folder IN_LIST folders_replayed)
    list(APPEND DRAWL_WINE_REPLAYED ${scenario})
    list(APPEND folders_replayed ${folder})
  endif()
endforeach()
foreach(scenario ${DRAWL_WINE_REPLAYED})
  get_filename_component(name ${scenario} NAME_WE)
  add_test(NAME wine.replay.${name}
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/replay/replayed-runs.sh wine ${CMAKE_CURRENT_SOURCE_DIR}
                   ${CMAKE_CURRENT_BINARY_DIR}/replayed-runs ${CMAKE_CURRENT_SOURCE_DIR}/${scenario} ${DRAWL_LINUX_SIM} ${DRAWL_LINUX_BUILD}/drawl-sim-record
                   ${DRAWL_WINE_RUN} ${DRAWL_WINEPREFIX} $<TARGET_FILE:drawl-sim> ${DRAWL_DIST_ASI} $<TARGET_FILE:drawl_record_asi>)
  list(APPEND DRAWL_WINE_TESTS wine.replay.${name})
endforeach()

# The load cycles of the recording build in one process, in a folder of their own: every
# recording reads to its end, and no handle or memory is left behind.
add_test(NAME wine.record_load_cycles
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/record/record-load-cycles.sh ${CMAKE_CURRENT_SOURCE_DIR}
                 ${CMAKE_CURRENT_BINARY_DIR}/record-load-cycles ${DRAWL_LINUX_BUILD}/drawl-record-summary
                 ${DRAWL_WINE_RUN} ${DRAWL_WINEPREFIX} $<TARGET_FILE:drawl-sim> $<TARGET_FILE:drawl_record_asi>)
list(APPEND DRAWL_WINE_TESTS wine.record_load_cycles)

# The recording build's tables: the shipped build's imports and the recorder's.
add_test(NAME wine.record_binary_tables
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/wine/check-binary.sh ${CMAKE_OBJDUMP} $<TARGET_FILE:drawl_record_asi>
                 ${DRAWL_PLUGIN_IMPORTS} drawl.asi drawl-record.asi)

set_tests_properties(${DRAWL_WINE_TESTS} PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 300)
