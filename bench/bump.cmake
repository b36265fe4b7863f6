# The bump pair benchmark (bench/bump_bench.sh): the input generator.
if(TARGET bumpmap)
  add_executable(bump_make_inputs ${CMAKE_CURRENT_LIST_DIR}/bump_make_inputs.cpp)
  target_link_libraries(bump_make_inputs PRIVATE bumpmap imagecodec common)
endif()
