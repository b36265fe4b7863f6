# The texture platform against ImageMagick: the input generator and the PSNR
# meter (bench/softd3d_bench.sh runs them with tinctor and convert).
if(TARGET softd3d)
  add_executable(softd3d_make_inputs ${CMAKE_CURRENT_LIST_DIR}/softd3d_make_inputs.cpp)
  target_link_libraries(softd3d_make_inputs PRIVATE softd3d)
  add_executable(softd3d_psnr ${CMAKE_CURRENT_LIST_DIR}/softd3d_psnr.cpp)
  target_link_libraries(softd3d_psnr PRIVATE softd3d)
endif()
