# drawl-bench: the plug-in as built and the same code without its frame cache, two renamed
# copies in one program, over one stand-in.
find_package(benchmark REQUIRED)

drawl_renamed_plugin(drawl_plugin_cached_copy PREFIX cached_ DEFINITIONS ${DRAWL_FRAME_CACHE_DEFINITION})
drawl_renamed_plugin(drawl_plugin_nocache_copy PREFIX nocache_ DEFINITIONS DRAWL_FRAME_CACHE=0)

file(GLOB DRAWL_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
add_executable(drawl-bench ${DRAWL_BENCH_SOURCES})
target_include_directories(drawl-bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(drawl-bench PRIVATE drawl_plugin_cached_copy drawl_plugin_nocache_copy drawl_scenario
                      benchmark::benchmark)

# Not a timed test: one small world, briefly, so the benchmark cannot rot.
add_test(NAME bench.smoke COMMAND drawl-bench --worlds=^battle_0064_c1$ --benchmark_min_time=0.001)
