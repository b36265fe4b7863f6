# libFuzzer targets of the image format readers.
if(TARGET imagecodec)
  foreach(name fuzz_bmp fuzz_tga fuzz_dds fuzz_png fuzz_jpeg fuzz_ppm fuzz_hdr fuzz_pfm)
    add_fuzz_target(${name} imagecodec fuzz_harnesses)
  endforeach()
endif()
