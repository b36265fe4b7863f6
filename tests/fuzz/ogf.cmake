# The OGF reader in dump mode and in conversion mode.
add_fuzz_target(fuzz_ogf_reader ogf common test_support fuzz_harnesses)
