# The whole conversion of both model tools, and the writers' number format.
if(TARGET ogf AND TARGET xwriter AND TARGET povwriter)
  add_fuzz_target(fuzz_writers ogf xwriter povwriter common)
endif()
add_fuzz_target(fuzz_fixed6 common)
