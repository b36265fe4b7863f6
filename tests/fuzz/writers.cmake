# The whole conversion of both model tools, and the writers' number format.
add_fuzz_target(fuzz_writers ogf xwriter povwriter gltfwriter common test_support fuzz_harnesses)
add_fuzz_target(fuzz_fixed6 common)
