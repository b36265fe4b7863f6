# The dump of a large model: the model generator (also used to time the
# writers), the dump as it ships (ogf_dump_fast), and the same reader with
# its vertex lines printed by printf (ogf_dump_printf: the ogf library's
# sources with bench/ogf_vertex_lines_printf.cpp in place of vertex_dump.cpp).
# With --gamedata it writes the game folder of the gamedata benchmark, with
# textures and bump pairs through the codecs and the bump map encoder.
add_executable(ogf_make_bench_model ${CMAKE_CURRENT_LIST_DIR}/ogf_make_bench_model.cpp)
target_link_libraries(ogf_make_bench_model PRIVATE common ogf bumpmap imagecodec)

add_executable(ogf_dump_fast ${CMAKE_CURRENT_LIST_DIR}/ogf_dump_main.cpp)
target_link_libraries(ogf_dump_fast PRIVATE ogf)

get_target_property(ogf_sources ogf SOURCES)
list(REMOVE_ITEM ogf_sources vertex_dump.cpp)
list(TRANSFORM ogf_sources PREPEND ${PROJECT_SOURCE_DIR}/ogf/)
add_library(ogf_printf_baseline STATIC ${ogf_sources} ${CMAKE_CURRENT_LIST_DIR}/ogf_vertex_lines_printf.cpp)
component_headers(ogf_printf_baseline ogf)
target_link_libraries(ogf_printf_baseline PUBLIC common PRIVATE platform)
add_executable(ogf_dump_printf ${CMAKE_CURRENT_LIST_DIR}/ogf_dump_main.cpp)
target_link_libraries(ogf_dump_printf PRIVATE ogf_printf_baseline)
