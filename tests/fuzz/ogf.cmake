# The OGF reader in dump mode and in conversion mode.
if(TARGET ogf)
  add_fuzz_target(fuzz_ogf_reader ogf common)
endif()
