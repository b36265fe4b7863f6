# libFuzzer target of the DXT encoder.
if(TARGET softd3d)
  add_fuzz_target(fuzz_dxt softd3d)
endif()
