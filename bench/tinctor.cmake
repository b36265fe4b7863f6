# tinctor against ImageMagick: the input generator and the PSNR meter
# (bench/tinctor_bench.sh runs them).
if(TARGET softd3d)
  add_executable(tinctor_make_inputs ${CMAKE_CURRENT_LIST_DIR}/tinctor_make_inputs.cpp)
  target_link_libraries(tinctor_make_inputs PRIVATE softd3d)
  add_executable(tinctor_psnr ${CMAKE_CURRENT_LIST_DIR}/tinctor_psnr.cpp)
  target_link_libraries(tinctor_psnr PRIVATE softd3d)
endif()
