# The level benchmark's generator: a level the size of a large map, laid
# out by the test level builder (tests/support/level_builder.h).
add_executable(level_make_bench ${CMAKE_CURRENT_LIST_DIR}/level_make_bench.cpp)
component_headers(level_make_bench tests/support FILES level_builder.h chunk_builder.h byte_builder.h)
target_link_libraries(level_make_bench PRIVATE level ogf common)
