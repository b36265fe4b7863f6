# The record that the game folder conversion keeps in OUT, read from bytes.
if(TARGET gamedata)
  add_fuzz_target(fuzz_conversion_record gamedata gltfwriter bumpmap common)
endif()
