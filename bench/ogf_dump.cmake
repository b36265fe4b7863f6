# The dump of a large model: the model generator (also used to time the
# writers), the dump as it ships, and the same dump with its vertex lines
# formatted by printf.
add_executable(ogf_make_bench_model ${CMAKE_CURRENT_LIST_DIR}/ogf_make_bench_model.cpp)
target_link_libraries(ogf_make_bench_model PRIVATE common)

add_executable(ogf_dump_fast ${CMAKE_CURRENT_LIST_DIR}/ogf_dump_main.cpp)
target_link_libraries(ogf_dump_fast PRIVATE ogf)

get_target_property(ogf_sources ogf SOURCES)
list(TRANSFORM ogf_sources PREPEND ${PROJECT_SOURCE_DIR}/ogf/)
add_library(ogf_printf_baseline STATIC ${ogf_sources})
target_compile_definitions(ogf_printf_baseline PRIVATE OGF_PRINTF_BASELINE)
component_headers(ogf_printf_baseline ogf)
target_link_libraries(ogf_printf_baseline PUBLIC common PRIVATE platform)
add_executable(ogf_dump_printf ${CMAKE_CURRENT_LIST_DIR}/ogf_dump_main.cpp)
target_link_libraries(ogf_dump_printf PRIVATE ogf_printf_baseline)
