# The texture size-limit benchmark (bench/texture_limit_bench.sh): its input
# generator. zlib comes with the platform's libraries.
if(TARGET softd3d)
  add_executable(texture_limit_inputs ${CMAKE_CURRENT_LIST_DIR}/texture_limit_inputs.cpp)
  target_link_libraries(texture_limit_inputs PRIVATE softd3d)
endif()
