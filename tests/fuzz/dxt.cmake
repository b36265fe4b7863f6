# libFuzzer target of the DXT encoder.
if(TARGET imagecodec)
  add_fuzz_target(fuzz_dxt imagecodec libsquish)
endif()
