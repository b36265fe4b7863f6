# The texture benchmarks against ImageMagick (bench/tinctor_bench.sh and
# bench/softd3d_bench.sh): the input generator and the PSNR meter.
if(TARGET softd3d)
  add_executable(texture_make_inputs ${CMAKE_CURRENT_LIST_DIR}/texture_make_inputs.cpp)
  target_link_libraries(texture_make_inputs PRIVATE texconv softd3d imagecodec)
  add_executable(texture_psnr ${CMAKE_CURRENT_LIST_DIR}/texture_psnr.cpp)
  target_link_libraries(texture_psnr PRIVATE texconv softd3d imagecodec)
endif()
# The DXT block encoders side by side (bench/dxt_bench.sh); needs stb_dxt
# from libstb-dev as well.
find_package(PkgConfig REQUIRED)
pkg_check_modules(STB IMPORTED_TARGET stb)
if(TARGET softd3d AND STB_FOUND)
  add_executable(dxt_blocks ${CMAKE_CURRENT_LIST_DIR}/dxt_blocks.cpp)
  target_link_libraries(dxt_blocks PRIVATE texconv softd3d imagecodec libsquish PkgConfig::STB)
endif()
