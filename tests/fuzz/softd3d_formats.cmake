# libFuzzer targets of the PNG, JPEG, PPM, HDR and PFM readers.
if(TARGET softd3d)
  foreach(name fuzz_png fuzz_jpeg fuzz_ppm fuzz_hdr fuzz_pfm)
    add_fuzz_target(${name} softd3d common)
  endforeach()
endif()
