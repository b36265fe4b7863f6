# The glTF reader (tinygltf's parse and everything after it), and the OGF
# writer on what it reads.
if(TARGET gltfreader AND TARGET ogfwriter)
  add_fuzz_target(fuzz_gltf_reader gltfreader ogfwriter ogf common)
endif()
