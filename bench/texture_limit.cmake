# The texture size-limit benchmark (bench/texture_limit_bench.sh): its input
# generator, which deflates its PNG files with zlib.
if(TARGET imagecodec)
  find_package(ZLIB REQUIRED)
  add_executable(texture_limit_inputs ${CMAKE_CURRENT_LIST_DIR}/texture_limit_inputs.cpp)
  target_link_libraries(texture_limit_inputs PRIVATE imagecodec common ZLIB::ZLIB)
endif()
