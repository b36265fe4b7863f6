# libFuzzer targets of the BMP, TGA and DDS readers.
if(TARGET softd3d)
  foreach(name fuzz_bmp fuzz_tga fuzz_dds)
    add_fuzz_target(${name} softd3d common)
  endforeach()
endif()
