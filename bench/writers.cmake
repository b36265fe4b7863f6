# The .x and POV-Ray writers against the same conversions written with
# fprintf: vortig_fprintf and vortan_fprintf share the reader and the driver
# with vortig and vortan and differ only in their writer.
add_library(writers_fprintf STATIC ${CMAKE_CURRENT_LIST_DIR}/writers_fprintf.cpp)
component_headers(writers_fprintf bench)
target_link_libraries(writers_fprintf PUBLIC ogf)

add_executable(vortig_fprintf ${CMAKE_CURRENT_LIST_DIR}/writers_fprintf_main.cpp)
target_link_libraries(vortig_fprintf PRIVATE writers_fprintf ogf)
add_executable(vortan_fprintf ${CMAKE_CURRENT_LIST_DIR}/writers_fprintf_main.cpp)
target_compile_definitions(vortan_fprintf PRIVATE WRITERS_POV)
target_link_libraries(vortan_fprintf PRIVATE writers_fprintf ogf)
