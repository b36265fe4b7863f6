# The level reader: over `level`, level.geom and level.geomx with the scene
# on what it reads; and over level.cform, level.details and .dm files.
if(TARGET levelgltf)
  add_fuzz_target(fuzz_level_reader levelgltf level gltfwriter common)
  add_fuzz_target(fuzz_level_files levelgltf level gltfwriter ogf common model_test_support)
endif()
